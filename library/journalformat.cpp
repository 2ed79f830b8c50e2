/*
 * Lays out and checks the edit journal's file. It holds a header with both files' old sizes, then
 * saved ranges each with its own header and bytes, then an identity block for both files. A
 * trailer closes it with the range count, a CRC-32 of everything before it and an end marker, all
 * numbers little-endian. The encode functions fill these fixed-size pieces for a writer. parse
 * accepts a journal as Complete only when the trailer, checksum and every field agree.
 */
#include "library/journalformat.h"

#include "library/checksum.h"
#include "library/editjournal.h"
#include "library/fileops.h"

#include <QByteArray>
#include <QtEndian>
#include <cstring>

namespace journal {

namespace {
constexpr char kMagic[] = "WILJRNL2";
constexpr char kEndMagic[] = "WILJEND2";
constexpr char kOldEndMagic[] = "WILJEND1";
constexpr char kIdentityMagic[] = "WILJIDN1";
} // namespace

// One static value, 1 MiB to start, is handed out by reference so callers can change it; parse
// reads the journal in pieces no bigger than this.
qint64 &chunkSize()
{
    static qint64 size = 1 << 20;
    return size;
}

Parse parse(QFileDevice &j, Parsed &out)
{
    const qint64 size = j.size();
    if (size < kHeaderSize + kTrailerSize)
        return Parse::Incomplete;
    char trailer[kTrailerSize];
    if (!fileio::readAt(j, size - kTrailerSize, trailer, kTrailerSize))
        return Parse::Incomplete;
    // The trailer is checked first, since a journal cut short lacks it; the checksum then covers
    // every byte before it.
    const bool oldLayout = memcmp(trailer + 8, kOldEndMagic, 8) == 0;
    if (!oldLayout && memcmp(trailer + 8, kEndMagic, 8) != 0)
        return Parse::Incomplete;
    const quint32 count = qFromLittleEndian<quint32>(trailer);
    const quint32 storedCrc = qFromLittleEndian<quint32>(trailer + 4);

    const qint64 body = size - kTrailerSize;
    quint32 crc = checksum::crc32Start();
    QByteArray buf(qMin(chunkSize(), body), Qt::Uninitialized);
    for (qint64 at = 0; at < body;) {
        const qint64 n = qMin<qint64>(buf.size(), body - at);
        if (!fileio::readAt(j, at, buf.data(), n))
            return Parse::Incomplete;
        crc = checksum::crc32Of(crc, buf.constData(), n);
        at += n;
    }
    if (crc != storedCrc)
        return Parse::Incomplete;
    // A journal with the older end marker and a good checksum carries no identity block, so its
    // contents are not read.
    if (oldLayout)
        return Parse::Unidentified;

    char header[kHeaderSize];
    if (!fileio::readAt(j, 0, header, kHeaderSize) || memcmp(header, kMagic, 8) != 0)
        return Parse::Incomplete;
    out.librarySize = qFromLittleEndian<qint64>(header + 8);
    out.indexSize = qFromLittleEndian<qint64>(header + 16);
    // An index size of -1 is let through, but the range check below then refuses any index range,
    // because its limit is negative.
    if (out.librarySize < 0 || out.indexSize < -1)
        return Parse::Incomplete;
    const qint64 rangesEnd = body - kIdentitySize;
    qint64 at = kHeaderSize;
    for (quint32 i = 0; i < count; ++i) {
        char h[kRangeHeaderSize];
        if (at + kRangeHeaderSize > rangesEnd || !fileio::readAt(j, at, h, kRangeHeaderSize))
            return Parse::Incomplete;
        Range r{qFromLittleEndian<quint32>(h), qFromLittleEndian<qint64>(h + 8),
                qFromLittleEndian<qint64>(h + 16), at + kRangeHeaderSize};
        const qint64 limit = r.target == EditJournal::Library ? out.librarySize : out.indexSize;
        // Each range must lie within its file's old size and its bytes within the ranges area. For
        // example, pos 10 and length 20 in a 25-byte file fail, since 20 > 25 - 10.
        if (r.target > EditJournal::Index || limit < 0 || r.pos < 0 || r.length < 0 ||
            r.pos > limit || r.length > limit - r.pos || r.length > rangesEnd - r.dataAt)
            return Parse::Incomplete;
        // Ranges are appended as they pass, so `out` may already hold some of them when Incomplete
        // is returned.
        out.ranges.append(r);
        at = r.dataAt + r.length;
    }
    // The ranges must fill the space up to the identity block exactly, leaving no bytes between.
    if (at != rangesEnd)
        return Parse::Incomplete;
    char identity[kIdentitySize];
    if (!fileio::readAt(j, at, identity, kIdentitySize) || memcmp(identity, kIdentityMagic, 8) != 0)
        return Parse::Incomplete;
    for (int t = 0; t < 2; ++t) {
        const char *p = identity + 8 + t * kFileIdentitySize;
        FileIdentity &id = out.identity[t];
        id.oldSize = qFromLittleEndian<qint64>(p);
        id.newSize = qFromLittleEndian<qint64>(p + 8);
        id.frontEnd = qFromLittleEndian<qint64>(p + 16);
        id.nearStart = qFromLittleEndian<qint64>(p + 24);
        id.nearEnd = qFromLittleEndian<qint64>(p + 32);
        id.crc = qFromLittleEndian<quint32>(p + 40);
        const qint64 size = t == EditJournal::Library ? out.librarySize : out.indexSize;
        // The stretches lie in the old file, in order; they are read whole at most once each.
        if (id.oldSize != size || id.newSize < -1 || id.frontEnd < 0 ||
            id.nearStart < id.frontEnd || id.nearEnd < id.nearStart ||
            id.nearEnd > qMax<qint64>(0, size) || id.nearEnd - id.nearStart > kNearStretch ||
            id.frontEnd > qMax(kLibraryFront, kIndexFront))
            return Parse::Incomplete;
    }
    return Parse::Complete;
}

void encodeHeader(char *out, qint64 librarySize, qint64 indexSize)
{
    // Bytes past the two sizes stay zero.
    memset(out, 0, kHeaderSize);
    memcpy(out, kMagic, 8);
    qToLittleEndian<qint64>(librarySize, out + 8);
    qToLittleEndian<qint64>(indexSize, out + 16);
}

void encodeRangeHeader(char *out, quint32 target, qint64 pos, qint64 length)
{
    // Bytes 4 to 7, between the target and the position, stay zero.
    memset(out, 0, kRangeHeaderSize);
    qToLittleEndian<quint32>(target, out);
    qToLittleEndian<qint64>(pos, out + 8);
    qToLittleEndian<qint64>(length, out + 16);
}

void encodeIdentity(char *out, const FileIdentity (&identity)[2])
{
    memset(out, 0, kIdentitySize);
    memcpy(out, kIdentityMagic, 8);
    for (int t = 0; t < 2; ++t) {
        const FileIdentity &id = identity[t];
        char *p = out + 8 + t * kFileIdentitySize;
        qToLittleEndian<qint64>(id.oldSize, p);
        qToLittleEndian<qint64>(id.newSize, p + 8);
        qToLittleEndian<qint64>(id.frontEnd, p + 16);
        qToLittleEndian<qint64>(id.nearStart, p + 24);
        qToLittleEndian<qint64>(id.nearEnd, p + 32);
        qToLittleEndian<quint32>(id.crc, p + 40);
    }
}

void encodeTrailer(char *out, quint32 rangeCount, quint32 crc)
{
    qToLittleEndian<quint32>(rangeCount, out);
    qToLittleEndian<quint32>(crc, out + 4);
    memcpy(out + 8, kEndMagic, 8);
}

} // namespace journal
