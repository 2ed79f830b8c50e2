/*
 * Reads library records and turns them into images. inspectRecordAt and inspectRunLengthAt read
 * header bytes and hand them to recordinspect. RecordDecoder::decodeAt prefetches the record's
 * extent through RecordSource and inspects the prefetched bytes. It then hands the record to the
 * compressed decoder or to the 16-bit or 8-bit routine, which read through RecordSource readers.
 * Run-length records take their own path that reads the run words into a scratch buffer kept from
 * one decode to the next.
 */
#include "library/recorddecoder.h"

#include "library/fileio.h"
#include "library/layoutdecoders.h"
#include "library/positionalread.h"
#include "library/recordinspect.h"
#include "library/wilformat.h"

#include <QtEndian>

using wilformat::RunLengthHeader;

RecordInfo inspectRecordAt(QFileDevice &file, qint64 offset, qint64 end, int offSet)
{
    // Zeroed so that bytes past a short extent read as zero.
    char h[recordinspect::kHeaderBytes] = {};
    const qint64 length = qMin<qint64>(end - offset, recordinspect::kHeaderBytes);
    // Too short or unreadable: a default RecordInfo carrying only the offset.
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
    // The header is read only when it lies wholly inside the file at a positive offset; otherwise
    // inspection is given zero bytes.
    const bool read = offset > 0 && offset + RunLengthHeader::kSize <= fileSize &&
                      readBytesAt(file, offset, h, RunLengthHeader::kSize);
    return recordinspect::inspectRunLength(h, read ? RunLengthHeader::kSize : 0, offset, fileSize);
}

bool RecordDecoder::decodeAt(QFileDevice &file, qint64 offset, qint64 end, int offSet,
                             const Palette &palette, QImage &bitmap, RecordInfo &info)
{
    if (offset < 0 || end - offset < wilformat::PlainHeader::kSize)
        return false;
    // The inspection and the pixel readers both work from this one prefetch of offset..end.
    if (!m_source.prefetch(file, offset, end))
        return false;
    info = recordinspect::inspect(m_source.prefetched(), m_source.prefetchedSize(), offset, end,
                                  offSet);
    if (info.kind == RecordInfo::Invalid)
        return false;
    // Running out of memory returns false and leaves `bitmap` as it was.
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
    // A zero width or height falls through to a null image with success.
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
    const qint64 pixelsAt = wilformat::PlainHeader::kSize;
    // For 10 x 4 pixels the rows span record bytes kSize to kSize + 80.
    RecordSource::Reader rows(m_source, info, pixelsAt,
                              pixelsAt + qint64(info.width) * 2 * info.height);
    return ::decodeUncompressed16(rows, info.width, info.height, bitmap);
}

bool RecordDecoder::decodeUncompressed8(const RecordInfo &info, const Palette &palette,
                                        QImage &bitmap)
{
    // The indices sit at the record's end; whatever comes before them is header, for example 1100
    // bytes at 20 x 50 leaves 100.
    const qint64 header = info.size - qint64(info.width) * info.height;
    RecordSource::Reader indices(m_source, info, header, info.size);
    return ::decodeUncompressed8(indices, info.width, info.height, palette, m_row, bitmap);
}

bool RecordDecoder::decodeRunLengthAt(QFileDevice &file, qint64 offset, qint64 fileSize,
                                      QImage &bitmap, RecordInfo &info)
{
    info = inspectRunLengthAt(file, offset, fileSize);
    // An empty record succeeds with a null image.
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
    // m_words is sized in bytes, two for each word; with h = 2 there are at most 3 x 65536 words.
    m_words.resize(words * 2);
    if (!fileio::readAt(file, info.offset + RunLengthHeader::kSize, m_words.data(), m_words.size()))
        return false;
    return ::decodeRunLength(m_words.constData(), words, w, h, bitmap);
}
