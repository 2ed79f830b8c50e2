/*
 * Builds records from images. record16 draws the image onto a zeroed RGB16 canvas of the rounded
 * width and writes a plain header followed by the rows bottom-up as little-endian words.
 * compressRecord16 takes such a record and raw-deflates its pixels. It writes a compressed header
 * and a block head carrying the CRC-32 of the uncompressed pixels. The fits functions tell whether
 * an image can take each layout.
 */
#include "library/recordencoder.h"

#include "library/checksum.h"
#include "library/imagelimits.h"
#include "library/wilformat.h"

#include <QPainter>
#include <QtEndian>
#include <zlib.h>

using wilformat::PlainHeader;

namespace recordencoder {

bool fitsRecord16(const QImage &graphic)
{
    // The header keeps width and height as 16-bit values.
    return wilformat::roundedWidth(graphic.width()) <= 0xFFFF && graphic.height() <= 0xFFFF;
}

QByteArray record16(const QImage &graphic, qint16 px, qint16 py)
{
    const qint64 w4 = wilformat::roundedWidth(graphic.width());
    const int h = graphic.height();
    QImage work(int(w4), h, QImage::Format_RGB16);
    // A canvas that could not be allocated yields an empty record.
    if (work.isNull())
        return {};
    // The padding columns past the image's width stay 0.
    work.fill(0);
    {
        QPainter p(&work);
        p.drawImage(0, 0, graphic);
    }
    const PlainHeader header{quint16(w4), quint16(h), px, py};
    const qint64 rowBytes = w4 * 2;
    QByteArray out(header.recordSize(2), Qt::Uninitialized);
    char *d = out.data();
    header.write(d);
    for (int row = 0; row < h; ++row) {
        // Record row 0 is the image's last scanline: the rows are stored bottom-up.
        const auto *src = reinterpret_cast<const quint16 *>(work.constScanLine(h - 1 - row));
        char *dst = d + header.size() + row * rowBytes;
        for (qint64 i = 0; i < w4; ++i)
            qToLittleEndian<quint16>(src[i], dst + 2 * i);
    }
    return out;
}

bool fitsCompressed16(const QImage &graphic)
{
    return !imagelimits::isTooLarge(wilformat::roundedWidth(graphic.width()), graphic.height());
}

QByteArray compressed16(const QImage &graphic, qint16 px, qint16 py)
{
    if (!fitsCompressed16(graphic))
        return {};
    return compressRecord16(record16(graphic, px, py));
}

QByteArray compressRecord16(const QByteArray &record)
{
    using wilformat::CompressedHeader;
    using wilformat::PixelBlockHead;
    const auto plain = PlainHeader::read(record.constData(), record.size());
    // Only a valid plain 16-bit record of exactly its computed size is accepted.
    if (!plain || !plain->isValid() || record.size() != plain->recordSize(2) ||
        imagelimits::isTooLarge(plain->width, plain->height))
        return {};
    const char *pixels = record.constData() + plain->size();
    const qint64 pixelBytes = record.size() - plain->size();

    z_stream z{};
    // Level 6: on sprites level 9 saves about a thousandth of the bytes and takes five times as
    // long, which an import of thousands of pictures would feel.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound leaves room for a single Z_FINISH call to finish; any other result than
    // Z_STREAM_END gives an empty array.
    const qint64 bound = qint64(deflateBound(&z, uLong(pixelBytes)));
    QByteArray out(CompressedHeader::kPayloadAt + bound, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(pixels));
    z.avail_in = uInt(pixelBytes);
    z.next_out = reinterpret_cast<Bytef *>(out.data() + CompressedHeader::kPayloadAt);
    z.avail_out = uInt(bound);
    const int rc = deflate(&z, Z_FINISH);
    const qint64 deflated = qint64(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return {};

    // The block length counts the block head plus the deflated bytes.
    const qint64 blockLength = PixelBlockHead::kSize + deflated;
    out.resize(CompressedHeader::kPayloadAt + deflated);
    CompressedHeader header;
    header.width = qint16(plain->width);
    header.height = qint16(plain->height);
    header.px = plain->px;
    header.py = plain->py;
    header.blockLength = quint32(blockLength);
    header.write(out.data());
    PixelBlockHead head;
    head.method = PixelBlockHead::kDeflate;
    // The CRC is taken over the uncompressed pixels, which is what checkPixelBlock compares
    // against its inflated output.
    head.crc = checksum::crc32Of(checksum::crc32Start(), pixels, pixelBytes);
    head.write(out.data() + CompressedHeader::kSize);
    return out;
}

} // namespace recordencoder

QByteArray emptyRecordBytes()
{
    return wilformat::EmptyRecord::bytes();
}
