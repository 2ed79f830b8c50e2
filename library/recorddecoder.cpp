#include "library/recorddecoder.h"

#include "library/fileio.h"
#include "library/positionalread.h"
#include "library/recordinspect.h"
#include "library/wilformat.h"

#include <QtEndian>

using wilformat::RunLengthHeader;

RecordInfo inspectRecordAt(QFileDevice &file, qint64 offset, qint64 end, int offSet)
{
    char h[recordinspect::kHeaderBytes] = {};
    const qint64 length = qMin<qint64>(end - offset, recordinspect::kHeaderBytes);
    if (offset < 0 || end - offset < wilformat::PlainHeader::kSize ||
        !readBytesAt(file, offset, h, length)) {
        RecordInfo info;
        info.offset = offset;
        return info;
    }
    return recordinspect::inspect(h, length, offset, end, offSet);
}

RecordInfo inspectRunLengthAt(QFileDevice &file, qint64 offset, qint64 fileSize)
{
    char h[RunLengthHeader::kSize];
    const bool read = offset > 0 && offset + RunLengthHeader::kSize <= fileSize &&
                      readBytesAt(file, offset, h, RunLengthHeader::kSize);
    return recordinspect::inspectRunLength(h, read ? RunLengthHeader::kSize : 0, offset, fileSize);
}

bool RecordDecoder::decodeAt(QFileDevice &file, qint64 offset, qint64 end, int offSet,
                             const Palette &palette, QImage &bitmap, RecordInfo &info)
{
    if (offset < 0 || end - offset < wilformat::PlainHeader::kSize)
        return false;
    if (!m_source.prefetch(file, offset, end))
        return false;
    info = recordinspect::inspect(m_source.prefetched(), m_source.prefetchedSize(), offset, end,
                                  offSet);
    if (info.kind == RecordInfo::Invalid)
        return false;
    try {
        return decodeValid(info, palette, bitmap);
    } catch (const std::bad_alloc &) {
        return false; // too little memory for a large image: keep the previous picture
    }
}

bool RecordDecoder::decodeValid(const RecordInfo &info, const Palette &palette, QImage &bitmap)
{
    if (!isStructurallyDecodable(info))
        return false;
    if (info.width != 0 && info.height != 0) {
        switch (info.kind) {
        case RecordInfo::Compressed:
            return m_compressed.decode(m_source, info, bitmap);
        case RecordInfo::Uncompressed16:
            return decodeUncompressed16(info, bitmap);
        case RecordInfo::Uncompressed8:
            return decodeUncompressed8(info, palette, bitmap);
        default:
            break;
        }
    }
    // An image without pixels.
    bitmap = QImage();
    return true;
}

bool RecordDecoder::decodeUncompressed16(const RecordInfo &info, QImage &bitmap)
{
    const int w = info.width, h = info.height;
    QImage image(w, h, QImage::Format_RGB16);
    if (image.isNull())
        return false;
    const qint64 rowBytes = qint64(w) * 2;
    const qint64 pixelsAt = wilformat::PlainHeader::kSize;
    RecordSource::Reader rows(m_source, info, pixelsAt, pixelsAt + rowBytes * h);
    for (int y = h - 1; y >= 0; --y)
        if (rows.take(reinterpret_cast<char *>(image.scanLine(y)), rowBytes) != rowBytes)
            return false;
    bitmap = std::move(image);
    return true;
}

bool RecordDecoder::decodeUncompressed8(const RecordInfo &info, const Palette &palette,
                                        QImage &bitmap)
{
    const int w = info.width, h = info.height;
    const qint64 header = info.size - qint64(w) * h;
    QImage image(w, h, QImage::Format_RGB16);
    if (image.isNull())
        return false;
    RecordSource::Reader indices(m_source, info, header, info.size);
    m_row.resize(w);
    const auto *src = reinterpret_cast<const quint8 *>(m_row.constData());
    quint16 lut[256];
    for (int i = 0; i < 256; ++i) {
        const quint8 *e = palette.data() + 4 * i;
        lut[i] = quint16(((e[2] >> 3) << 11) | ((e[1] >> 2) << 5) | (e[0] >> 3));
    }
    for (int y = h - 1; y >= 0; --y) {
        if (indices.take(m_row.data(), w) != w)
            return false;
        auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = lut[src[x]];
    }
    bitmap = std::move(image);
    return true;
}

bool RecordDecoder::decodeRunLengthAt(QFileDevice &file, qint64 offset, qint64 fileSize,
                                      QImage &bitmap, RecordInfo &info)
{
    info = inspectRunLengthAt(file, offset, fileSize);
    if (info.kind == RecordInfo::EmptyRecord) {
        bitmap = QImage();
        return true;
    }
    if (info.kind != RecordInfo::RunLength)
        return false;
    return decodeRunLength(file, info, bitmap);
}

bool RecordDecoder::decodeRunLength(QFileDevice &file, const RecordInfo &info, QImage &bitmap)
{
    const int w = info.width, h = info.height;
    // Each of the height + 1 rows is a length word and at most 65535 more: words beyond that
    // can never be reached, and are not read.
    const qint64 words =
        qMin<qint64>((info.size - RunLengthHeader::kSize) / 2, qint64(h + 1) * 65536);
    m_words.resize(words * 2);
    if (!fileio::readAt(file, info.offset + RunLengthHeader::kSize, m_words.data(), m_words.size()))
        return false;
    QImage image(w, h, QImage::Format_RGB16);
    if (w > 0 && h > 0) {
        if (image.isNull())
            return false;
        image.fill(0);
    }
    const char *data = m_words.constData();
    auto word = [data](qint64 i) { return qFromLittleEndian<quint16>(data + 2 * i); };
    qint64 pos = 0;
    for (int r = 0; r <= h && pos < words; ++r) {
        const qint64 length = word(pos);
        const qint64 codesEnd = qMin(pos + length, words); // the length-th word closes the row
        qint64 p = pos + 1;
        qint64 x = 0;
        auto *line = r >= 1 && w > 0 ? reinterpret_cast<quint16 *>(image.scanLine(r - 1)) : nullptr;
        while (p < codesEnd) {
            const quint16 code = word(p++);
            if (code < 0xC0 || code > 0xC3 || p >= codesEnd)
                break; // an unknown code ends its row
            const qint64 n = word(p++);
            if (code != 0xC0) {
                const qint64 available = qMin(n, codesEnd - p);
                if (line) {
                    for (qint64 i = 0; i < available && x + i < w; ++i)
                        line[x + i] = word(p + i);
                }
                p += available;
            }
            x += n;
        }
        pos += 1 + length;
    }
    bitmap = std::move(image);
    return true;
}
