/*
 * Computes and checks the fingerprint that ties an edit journal to its pair. stretchesOf picks a
 * front stretch and a near stretch that the saved ranges never touch. identityCrc runs one CRC-32
 * over both, skipping bytes covered by ranges of the same target. matches checks the file's size
 * against the old and new sizes, then compares that CRC with the recorded one.
 */
#include "library/journalidentity.h"

#include "library/checksum.h"
#include "library/editjournal.h"
#include "library/fileops.h"

#include <QByteArray>
#include <QFileDevice>
#include <algorithm>
#include <limits>

namespace journal {

namespace {
// The CRC-32 of [from, to) of `f` without the saved ranges of `target`; false when the file is
// too short or cannot be read.
bool crcOutsideRanges(QFileDevice &f, quint32 target, const QVector<Range> &ranges, qint64 from,
                      qint64 to, quint32 &crc)
{
    // Only this target's ranges that overlap [from, to) count; sorting them lets one pass feed the
    // gaps in order.
    QVector<Range> mine;
    for (const Range &r : ranges)
        if (r.target == target && r.length > 0 && r.pos < to && r.pos + r.length > from)
            mine.append(r);
    std::sort(mine.begin(), mine.end(),
              [](const Range &a, const Range &b) { return a.pos < b.pos; });
    QByteArray buf;
    auto add = [&](qint64 a, qint64 b) {
        if (a >= b)
            return true;
        buf.resize(b - a);
        if (!fileio::readAt(f, a, buf.data(), b - a))
            return false;
        crc = checksum::crc32Of(crc, buf.constData(), b - a);
        return true;
    };
    qint64 at = from;
    for (const Range &r : mine) {
        if (!add(at, qMin(r.pos, to)))
            return false;
        // qMax stops overlapping ranges from being read twice: over [0, 100) with ranges [10, 20)
        // and [15, 30), the pass adds [0, 10), finds [20, 15) empty, then adds [30, 100).
        at = qMax(at, r.pos + r.length);
    }
    return add(at, to);
}
} // namespace

quint32 identityCrc(QFileDevice &f, quint32 target, const QVector<Range> &ranges,
                    const FileIdentity &id, bool *ok)
{
    quint32 crc = checksum::crc32Start();
    *ok = crcOutsideRanges(f, target, ranges, 0, id.frontEnd, crc) &&
          crcOutsideRanges(f, target, ranges, id.nearStart, id.nearEnd, crc);
    return crc;
}

FileIdentity stretchesOf(quint32 target, qint64 oldSize, qint64 newSize,
                         const QVector<Range> &ranges)
{
    FileIdentity id;
    id.oldSize = oldSize;
    id.newSize = newSize;
    const qint64 limit = newSize >= 0 ? qMin(oldSize, newSize) : oldSize;
    const qint64 front = qMin(target == EditJournal::Library ? kLibraryFront : kIndexFront, limit);
    qint64 firstChanged = limit;
    for (const Range &r : ranges)
        if (r.target == target && r.length > 0 && r.pos + r.length > front)
            firstChanged = qMin(firstChanged, qMax(r.pos, front));
    id.frontEnd = front;
    id.nearEnd = qMax(front, firstChanged);
    // Example: a first saved byte at 500000 gives a near stretch of [434464, 500000) when the
    // front ends before 434464.
    id.nearStart = qMax(front, id.nearEnd - kNearStretch);
    return id;
}

bool matches(QFileDevice &f, quint32 target, const QVector<Range> &ranges, const FileIdentity &id)
{
    const qint64 size = f.size();
    // For old size 1000 and new size 800, only sizes from 800 to 1000 pass; growth by an unknown
    // amount (-1) lifts the upper bound.
    const qint64 low = id.newSize >= 0 ? qMin(id.oldSize, id.newSize) : id.oldSize;
    const qint64 high =
        id.newSize >= 0 ? qMax(id.oldSize, id.newSize) : std::numeric_limits<qint64>::max();
    if (size < low || size > high)
        return false;
    bool ok = false;
    const quint32 crc = identityCrc(f, target, ranges, id, &ok);
    return ok && crc == id.crc;
}

} // namespace journal
