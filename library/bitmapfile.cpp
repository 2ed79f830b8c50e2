/*
 * Builds 16-bit RGB565 bitmap files from images. InitBitmapHeader16 fills the parts of the 66-byte
 * header that never change: the signature, the pixel offset 66, the 40-byte info header, one
 * plane, 16 bits, compression 3 (bit fields) and the three colour masks. encodeBitmap16 calls it
 * first and then fills the file size, width, height and image size before copying the rows in.
 */
#include "library/bitmapfile.h"

#include <QtEndian>
#include <algorithm>

void InitBitmapHeader16(quint8 header[66])
{
    std::fill(header, header + 66, 0);
    auto put = [header](int at, quint32 v) { qToLittleEndian<quint32>(v, header + at); };
    header[0] = 'B';
    header[1] = 'M';
    put(10, 66);
    put(14, 40);
    qToLittleEndian<quint16>(1, header + 26);
    qToLittleEndian<quint16>(16, header + 28);
    put(30, 3);
    put(54, 0xF800);
    put(58, 0x07E0);
    put(62, 0x001F);
}

QByteArray encodeBitmap16(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    const QImage img = image.convertToFormat(QImage::Format_RGB16);
    // Each row is padded up to a multiple of 4 bytes: a width of 5 gives 10 bytes, which rounds to
    // 12.
    const qint64 rowBytes = (qint64(img.width()) * 2 + 3) / 4 * 4;
    const qint64 imageSize = rowBytes * img.height();
    QByteArray out(66 + imageSize, '\0');
    auto *header = reinterpret_cast<quint8 *>(out.data());
    InitBitmapHeader16(header);
    qToLittleEndian<quint32>(quint32(out.size()), header + 2);
    qToLittleEndian<qint32>(img.width(), header + 18);
    qToLittleEndian<qint32>(img.height(), header + 22);
    qToLittleEndian<quint32>(quint32(imageSize), header + 34);
    for (int row = 0; row < img.height(); ++row) {
        // Bitmap rows run bottom first, so output row 0 takes the image's last scanline.
        const auto *src =
            reinterpret_cast<const quint16 *>(img.constScanLine(img.height() - 1 - row));
        char *dst = out.data() + 66 + row * rowBytes;
        for (int x = 0; x < img.width(); ++x)
            qToLittleEndian<quint16>(src[x], dst + 2 * x);
    }
    return out;
}
