/*
 * Checks one image's record and appends findings to the caller's list as it goes. check(n) has
 * TWIL inspect the record. When the layout is not recognised, diagnoseUnrecognised works out the
 * likeliest cause from the header bytes and the extent. An uncompressed reading that leaves bytes
 * over is first tried as a compressed header with an unknown method. After that come the checks on
 * unused bytes and on the pixels: compressed blocks through checkPixelBlock, and every other
 * record through a full decode. The class holds references to the library, the image map and the
 * findings list, so these must outlive it.
 */
#include "library/recordcheck.h"

#include "library/fileio.h"
#include "library/imagelimits.h"
#include "library/mywil.h"
#include "library/pixelblock.h"
#include "library/wilformat.h"

#include <QFile>

using wilformat::CompressedHeader;
using wilformat::PlainHeader;

namespace {

// Eight lowercase hex digits, zero-padded: 0x1A2B gives "00001a2b".
QString hex32(quint32 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

} // namespace

RecordCheck::RecordCheck(TWIL &wil, QFile &library, qint64 librarySize,
                         const QHash<qint64, int> &firstImageAt, QVector<CheckFinding> &findings)
    : m_wil(wil), m_library(library), m_size(librarySize), m_firstImageAt(firstImageAt),
      m_findings(findings)
{
}

void RecordCheck::add(CheckFinding::Severity severity, CheckFinding::Scope scope, int image,
                      const QString &text)
{
    // Appends to the caller's vector, so findings keep the order in which they were made.
    m_findings.append({severity, scope, image, text});
}

qint64 RecordCheck::check(int n)
{
    const RecordInfo info = m_wil.inspectRecord(n);
    const qint64 end = m_wil.recordExtentEnd(n);
    if (info.kind == RecordInfo::Invalid) {
        diagnoseUnrecognised(n, info.offset, end);
        return -1;
    }
    const qint64 recordEnd = info.offset + info.size;
    // Only an uncompressed reading that leaves bytes over is tested against the compressed
    // alternative; when that test reports, it has already added its own error.
    if ((info.kind == RecordInfo::Uncompressed16 || info.kind == RecordInfo::Uncompressed8) &&
        recordEnd < end && unknownMethodFillsExtent(n, info.offset, end))
        return -1;
    // Bytes over are only warned about when the extent stops before the end of the file: a record
    // at 1000 of 100 bytes with its extent ending at 1120 gives "20 unused bytes".
    if (recordEnd < end && end < m_size)
        add(CheckFinding::Warning, CheckFinding::Image, n,
            QStringLiteral("%1 unused bytes behind its record").arg(end - recordEnd));

    // Oversized images are reported before any inflate or decode is tried for them.
    if (info.hasPixels() && imagelimits::isTooLarge(info.width, info.height)) {
        imageError(n, imagelimits::tooLargeText(info.width, info.height));
    } else if (info.kind == RecordInfo::Compressed) {
        checkCompressedPixels(n, info);
    } else {
        // The full decode is the check; its outcome is read back through lastDecodeOk.
        m_wil.LoadBitmap(n);
        if (!m_wil.lastDecodeOk())
            imageError(n, QStringLiteral("record at %1 does not decode").arg(info.offset));
    }
    // Pixel errors still return the record's end; -1 comes only from the layout failures above.
    return recordEnd;
}

void RecordCheck::checkCompressedPixels(int n, const RecordInfo &info)
{
    const qint64 w = info.width, h = info.height;
    if (w < 0 || h < 0) {
        imageError(n, QStringLiteral("negative size %1 x %2").arg(w).arg(h));
        return;
    }
    // With no pixels the block is not examined at all.
    if (w == 0 || h == 0)
        return; // an image without pixels, whatever its block holds
    const qint64 blockLength = info.size - CompressedHeader::kSize;
    const qint64 longest = imagelimits::maxPixelBlockLength(w, h);
    if (blockLength > longest) {
        imageError(n, QStringLiteral("pixel block of %1 bytes: %2 x %3 pixels never need more "
                                     "than %4")
                          .arg(blockLength)
                          .arg(w)
                          .arg(h)
                          .arg(longest));
        return;
    }
    // The pixel sequence is at most rows of the rounded width; more is not read.
    const qint64 sequence = wilformat::roundedWidth(w) * h * 2;
    // The sequence length caps inflation: if roundedWidth(w) were 8 and h were 3, at most 48 bytes
    // would be inflated and CRC'd.
    const PixelBlockCheck block =
        checkPixelBlock(m_library, info.offset + CompressedHeader::kSize, blockLength, sequence);
    // TooShort and ReadError both give the same "cannot be read" text.
    switch (block.status) {
    case PixelBlockCheck::Ok:
        break;
    case PixelBlockCheck::UnknownMethod:
        imageError(n, QStringLiteral("pixel block method %1 is unknown").arg(block.method));
        return;
    case PixelBlockCheck::BadStream:
        imageError(n, QStringLiteral("pixel block does not inflate: invalid deflate data after %1 "
                                     "bytes of pixels")
                          .arg(block.inflated));
        return;
    case PixelBlockCheck::TooShort:
    case PixelBlockCheck::ReadError:
        imageError(n, QStringLiteral("pixel block cannot be read"));
        return;
    }
    // The bare need uses the true width: for 5 x 3 that is 30 bytes, and anything from there up to
    // `sequence` is accepted.
    const qint64 want = w * h * 2;
    if (block.inflated < want)
        imageError(n, QStringLiteral("pixel block holds %1 bytes of pixels, %2 x %3 needs %4")
                          .arg(block.inflated)
                          .arg(w)
                          .arg(h)
                          .arg(want));
    // Past the limit the CRC covers only part of the stream, so it is not compared and only a
    // warning is given.
    if (block.beyondLimit)
        add(CheckFinding::Warning, CheckFinding::Image, n,
            QStringLiteral("pixel block holds more than the %1 bytes of pixels that "
                           "%2 x %3 can hold")
                .arg(sequence)
                .arg(w)
                .arg(h));
    else if (!block.crcMatches())
        imageError(n, QStringLiteral("CRC-32 mismatch: the block says %1, its pixels give %2")
                          .arg(hex32(block.storedCrc), hex32(block.actualCrc)));
}

// Reads the compressed header and its method; it reports only when the header has a block, its
// record size equals the extent exactly and the method is unknown.
bool RecordCheck::unknownMethodFillsExtent(int n, qint64 offset, qint64 end)
{
    char h[CompressedHeader::kMethodAt + 2];
    // An extent too short for the header, or a failed read, gives false with no finding.
    if (end - offset < qint64(sizeof h) || !fileio::readAt(m_library, offset, h, sizeof h))
        return false;
    const CompressedHeader header = *CompressedHeader::read(h, sizeof h);
    const quint16 method = *CompressedHeader::readMethod(h, sizeof h);
    if (!header.hasBlock() || header.recordSize() != end - offset ||
        CompressedHeader::isKnownMethod(method))
        return false;
    imageError(n, QStringLiteral("pixel block method %1 is unknown").arg(method));
    return true;
}

// Uses firstImageAt to name the record at `offset` by its lowest image number;
// diagnoseUnrecognised passes the extent's end here.
QString RecordCheck::recordAt(qint64 offset) const
{
    const auto it = m_firstImageAt.constFind(offset);
    if (it != m_firstImageAt.constEnd())
        return QStringLiteral("image %1's record at %2").arg(*it).arg(offset);
    return QStringLiteral("the record at %1").arg(offset);
}

// Picks one error: the claimed size runs past the file's end, or it runs over the next record, or
// the bytes fit no layout.
void RecordCheck::diagnoseUnrecognised(int n, qint64 offset, qint64 end)
{
    const qint64 available = m_size - offset;
    const qint64 extent = end - offset;
    // Zero-filled so that a header cut short by the file's end reads as zeros past what was read.
    char h[CompressedHeader::kMethodAt + 2] = {};
    const qint64 headerLength = qMin<qint64>(sizeof h, available);
    if (!fileio::readAt(m_library, offset, h, headerLength)) {
        imageError(n, QStringLiteral("record at %1 cannot be read").arg(offset));
        return;
    }
    // The size the header claims: a compressed record's block length, else the smallest
    // uncompressed record its width and height allow.
    qint64 claim = -1;
    bool compressed = false;
    if (const auto method = CompressedHeader::readMethod(h, headerLength)) {
        const CompressedHeader header = *CompressedHeader::read(h, headerLength);
        if (header.hasBlock() && CompressedHeader::isKnownMethod(*method)) {
            claim = header.recordSize();
            compressed = true;
        } else if (header.hasBlock() && header.recordSize() <= extent) {
            imageError(n, QStringLiteral("pixel block method %1 is unknown").arg(*method));
            return;
        }
    }
    const auto plain = PlainHeader::read(h, headerLength);
    if (claim < 0 && plain && plain->width > 0 && plain->height > 0 && plain->isValid())
        claim = plain->recordSize(1);
    // An extent shorter than a plain header and not at the file's end is given a claim of at least
    // a header, so it is reported as an overlap rather than as fitting no layout.
    if (extent < PlainHeader::kSize && end < m_size)
        claim = qMax<qint64>(claim, PlainHeader::kSize);

    if (claim > available) {
        // For a compressed claim, the block's bytes are set against the bytes left after the
        // header, floored at 0.
        imageError(n,
                   compressed
                       ? QStringLiteral("pixel block of %1 bytes runs past the end of the library "
                                        "file (%2 bytes left behind the record header)")
                             .arg(claim - CompressedHeader::kSize)
                             .arg(qMax<qint64>(0, available - CompressedHeader::kSize))
                       : QStringLiteral("record at %1 runs past the end of the library file (%2 "
                                        "bytes needed, %3 left)")
                             .arg(offset)
                             .arg(claim)
                             .arg(available));
    } else if (claim > extent) {
        imageError(n, QStringLiteral("record at %1 (%2 bytes) overlaps %3")
                          .arg(offset)
                          .arg(claim)
                          .arg(recordAt(end)));
    } else {
        imageError(n, QStringLiteral("record at %1 fits no record layout in its %2 bytes")
                          .arg(offset)
                          .arg(extent));
    }
}
