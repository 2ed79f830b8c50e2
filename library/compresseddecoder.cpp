#include "library/compresseddecoder.h"

#include "library/wilformat.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>

using wilformat::CompressedHeader;

namespace {

// Images whose pixel sequence is larger than this are inflated a band at a time.
constexpr qint64 kWholeSequenceLimit = 32 * 1024 * 1024;
// Whole-image scratch memory kept between decodes.
constexpr qint64 kKeptScratch = 4 * 1024 * 1024;

std::atomic<bool> &wholeBlockInflate()
{
    static std::atomic<bool> enabled{true};
    return enabled;
}

} // namespace

CompressedDecoder::CompressedDecoder()
{
    m_ready = inflateInit2(&m_z, -15) == Z_OK;
}

CompressedDecoder::~CompressedDecoder()
{
    if (m_ready)
        inflateEnd(&m_z);
}

void CompressedDecoder::setWholeBlockInflate(bool enabled)
{
    wholeBlockInflate() = enabled;
}

bool CompressedDecoder::decode(RecordSource &source, const RecordInfo &info, QImage &bitmap)
{
    if (!m_ready)
        return false;
    using wilformat::PixelBlockHead;
    char bytes[PixelBlockHead::kSize];
    if (RecordSource::Reader(source, info, CompressedHeader::kSize,
                             CompressedHeader::kSize + PixelBlockHead::kSize)
            .take(bytes, sizeof bytes) != qint64(sizeof bytes))
        return false;
    const bool stored =
        PixelBlockHead::read(bytes, sizeof bytes)->method == PixelBlockHead::kStored;
    if (!stored && decodeWholeBlock(source, info, bitmap))
        return true;
    return decodeStreaming(source, info, stored, bitmap);
}

bool CompressedDecoder::decodeStreaming(RecordSource &source, const RecordInfo &info, bool stored,
                                        QImage &bitmap)
{
    const int w = info.width, h = info.height;
    const qint64 blockLength = info.size - CompressedHeader::kSize;
    const qint64 want = qint64(w) * h * 2;
    const qint64 stride = wilformat::roundedWidth(w) * 2;
    const qint64 rowBytes = qint64(w) * 2;
    const qint64 payloadAt = CompressedHeader::kPayloadAt;
    // A stored payload is read only as far as the image's pixels go.
    const qint64 payloadEnd =
        stored ? payloadAt + qMin(blockLength - CompressedHeader::kBlockHeadSize, want)
               : CompressedHeader::kSize + blockLength;
    RecordSource::Reader payload(source, info, payloadAt, payloadEnd);

    QImage image(w, h, QImage::Format_RGB16);
    if (image.isNull())
        return false;
    // Pixel k is column k mod W4 of row k div W4, rows counted from the bottom; only the
    // first width x height pixels are taken. Rows pass through a buffer of up to 256 KiB: few
    // enough inflate calls to keep zlib on its fast path, small enough that the image is all
    // the memory it costs.
    const qint64 bandRows = qMax<qint64>(1, RecordSource::kPrefetch / stride);
    m_band.resize(bandRows * stride);
    char *const band = m_band.data();
    // bits() once: scanLine() would check for sharing on every row.
    uchar *const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    z_stream &z = m_z;
    if (!stored) {
        inflateReset(&z);
        z.avail_in = 0;
    }
    bool ended = false; // the payload or the deflate stream gave out: the rest stays black
    bool payloadDone = false;
    for (qint64 first = 0; first < h; first += bandRows) {
        const qint64 rows = qMin<qint64>(bandRows, h - first);
        const qint64 bandWant = std::clamp<qint64>(want - first * stride, 0, rows * stride);
        qint64 got = 0;
        if (ended || bandWant == 0) {
            got = 0;
        } else if (stored) {
            got = payload.take(band, bandWant);
            if (got < 0)
                return false;
            ended = got < bandWant;
        } else {
            z.next_out = reinterpret_cast<Bytef *>(band);
            z.avail_out = uInt(bandWant);
            while (z.avail_out > 0) {
                if (z.avail_in == 0 && !payloadDone) {
                    const char *piece = nullptr;
                    qint64 length = 0;
                    if (!payload.next(piece, length))
                        return false;
                    payloadDone = length == 0;
                    if (length > 0) {
                        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece));
                        z.avail_in = uInt(length);
                    }
                }
                // Called even when all input is in: a match that filled the last band may
                // still have bytes to give.
                const uInt room = z.avail_out;
                const int rc = inflate(&z, Z_NO_FLUSH);
                if (rc == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                if (rc != Z_OK && rc != Z_BUF_ERROR)
                    return false;
                if (payloadDone && z.avail_out == room) {
                    ended = true; // the stream is cut short
                    break;
                }
            }
            got = bandWant - z.avail_out;
        }
        for (qint64 i = 0; i < rows; ++i) {
            uchar *line = bits + qsizetype(h - 1 - (first + i)) * bytesPerLine;
            const qint64 have = std::clamp<qint64>(got - i * stride, 0, rowBytes);
            if (have > 0)
                memcpy(line, band + i * stride, have);
            if (have < rowBytes)
                memset(line + have, 0, rowBytes - have);
        }
    }
    bitmap = std::move(image);
    return true;
}

bool CompressedDecoder::decodeWholeBlock(RecordSource &source, const RecordInfo &info,
                                         QImage &bitmap)
{
    const int w = info.width, h = info.height;
    const qint64 stride = wilformat::roundedWidth(w) * 2;
    const qint64 sequenceBytes = stride * h;
    const qint64 payloadAt = CompressedHeader::kPayloadAt;
    const qint64 payloadBytes = info.size - payloadAt;
    // Large images keep to the streaming inflater, which holds no second copy of them.
    if (!wholeBlockInflate() || !m_whole.isAvailable() || sequenceBytes > kWholeSequenceLimit ||
        payloadBytes < 0)
        return false;
    const char *payload = nullptr;
    if (source.holdsWhole(info)) {
        payload = source.prefetched() + payloadAt;
    } else {
        m_payload.resize(payloadBytes);
        if (RecordSource::Reader(source, info, payloadAt, info.size)
                .take(m_payload.data(), payloadBytes) != payloadBytes)
            return false;
        payload = m_payload.constData();
    }
    m_sequence.resize(sequenceBytes);
    qint64 produced = 0;
    if (!m_whole.inflate(payload, payloadBytes, m_sequence.data(), sequenceBytes, &produced))
        return false;

    // Every byte of every row is written below, so the memory of the picture before, when no
    // one else holds it, serves again: a large image is then not mapped and faulted in anew.
    QImage image = bitmap.size() == QSize(w, h) && bitmap.format() == QImage::Format_RGB16 &&
                           bitmap.isDetached()
                       ? std::move(bitmap)
                       : QImage(w, h, QImage::Format_RGB16);
    if (image.isNull())
        return false;
    // Only the first width x height pixels of the sequence are the image's.
    const qint64 taken = qMin(produced, qint64(w) * h * 2);
    const qint64 rowBytes = qint64(w) * 2;
    uchar *const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (qint64 i = 0; i < h; ++i) {
        uchar *line = bits + qsizetype(h - 1 - i) * bytesPerLine;
        const qint64 have = std::clamp<qint64>(taken - i * stride, 0, rowBytes);
        if (have > 0)
            memcpy(line, m_sequence.constData() + i * stride, have);
        if (have < rowBytes)
            memset(line + have, 0, rowBytes - have);
    }
    m_payload.shrink(kKeptScratch);
    m_sequence.shrink(kKeptScratch);
    bitmap = std::move(image);
    return true;
}
