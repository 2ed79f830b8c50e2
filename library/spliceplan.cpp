#include "library/spliceplan.h"

#include "library/diskspace.h"
#include "library/editjournal.h"
#include "library/filereplace.h"
#include "library/mywil.h"
#include "library/mywil_p.h"
#include "library/ownfiles.h"
#include "library/pairswap.h"
#include "library/rangetexts.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtEndian>
#include <limits>

namespace {
// A new pair pays for its renames and flushes only when it moves at least this much.
constexpr qint64 kNewPairFrom = 8 << 20;
} // namespace

SplicePlan::SplicePlan(TWIL &wil, int first, int removeCount, const QList<QByteArray> &records)
    : wil(wil), first(first), removeCount(removeCount), records(records)
{
}

QByteArray SplicePlan::int32Bytes(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

bool SplicePlan::fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool SplicePlan::cannotRead(const QString &path, QString *error)
{
    return fail(error, QCoreApplication::translate("recordsplice", "%1 cannot be read.").arg(path));
}

QString SplicePlan::folder() const
{
    return QFileInfo(wil.FileName).absolutePath();
}

bool SplicePlan::readIndexSize(qint64 &size, QString *error)
{
    size = index.size();
    if (size >= wilformat::IndexHeader::kSize)
        return true;
    return fail(error, QCoreApplication::translate("recordsplice",
                                                   "The index file %1 is shorter than its header.")
                           .arg(wil.IndexFileName));
}

// Checks everything and works out the new layout before a byte is written.
bool SplicePlan::make(SpliceWay way, QString *error)
{
    if (!wil.canEdit(error))
        return false;
    const int count = wil.ImageCount();
    if (first < 0 || removeCount < 0 || first > count || removeCount > count - first)
        return fail(error, imagesOutOfRange(first, qint64(first) + removeCount - 1, count - 1));
    for (const QByteArray &r : records)
        if (r.isEmpty())
            return fail(error, QCoreApplication::translate(
                                   "recordsplice", "A record without bytes cannot be written."));
    QFile &lib = *wil.LibraryStream;
    oldSize = lib.size();
    const qint64 front = wilformat::LibraryFront::recordsStart(wil.OffSet);
    const QVector<qint32> old = wil.Offsets.mid(0, count);

    if (removeCount == 0) {
        start = end = first < count ? qint64(old[first]) : oldSize;
    } else {
        start = std::numeric_limits<qint64>::max();
        end = 0;
        for (int i = first; i < first + removeCount; ++i) {
            start = qMin<qint64>(start, old[i]);
            end = qMax(end, wil.recordExtentEnd(i));
        }
        for (int i = 0; i < count; ++i) {
            if (i >= first && i < first + removeCount)
                continue;
            if (old[i] >= start && old[i] < end)
                return fail(error, QCoreApplication::translate(
                                       "recordsplice", "Image %1 shares bytes with the images "
                                                       "being replaced.")
                                       .arg(i));
        }
    }
    if (start < front || end > oldSize || end < start)
        return fail(error, QCoreApplication::translate(
                               "recordsplice", "The record of image %1 lies outside the library "
                                               "file.")
                               .arg(first));

    qint64 newLength = 0;
    for (const QByteArray &r : records)
        newLength += r.size();
    delta = newLength - (end - start);
    if (oldSize + delta > std::numeric_limits<qint32>::max())
        return fail(error, QCoreApplication::translate(
                               "recordsplice", "The library would grow beyond 2 GB, which its "
                                               "index cannot address."));

    table.reserve(count - removeCount + records.size());
    auto kept = [&](qint32 e) { return qint64(e) >= end ? qint32(e + delta) : e; };
    for (int i = 0; i < first; ++i)
        table.append(kept(old[i]));
    qint64 at = start;
    for (const QByteArray &r : records) {
        table.append(qint32(at));
        at += r.size();
    }
    for (int i = first + removeCount; i < count; ++i)
        table.append(kept(old[i]));

    tableStart = wil.indexTableStart();
    firstChanged = 0;
    while (firstChanged < table.size() && firstChanged < old.size() &&
           table[firstChanged] == old[firstChanged])
        ++firstChanged;
    if (!QFileInfo(wil.IndexFileName).isFile())
        return fail(error,
                    QCoreApplication::translate("recordsplice", "The index file %1 is missing.")
                        .arg(wil.IndexFileName));
    index.setFileName(wil.IndexFileName);
    if (!index.open(QIODevice::ReadWrite))
        return fail(error, QStringLiteral("%1: %2").arg(wil.IndexFileName, index.errorString()));
    return checkFreeSpace(way, error);
}

// In place, the journal copies everything behind the change, and both files may grow; a new
// pair takes the room of both new files. A disk without room for the way chosen is refused
// before anything is written, unless it has room for the other.
bool SplicePlan::checkFreeSpace(SpliceWay way, QString *error)
{
    const qint64 indexSize = index.size();
    constexpr qint64 kJournalFrame = 4096; // headers, trailer, and a block per file
    const qint64 journal =
        kJournalFrame + 8 + (overwrittenEnd() - start) + qMax<qint64>(0, indexSize - tableFrom());
    inPlaceNeeded = journal + qMax<qint64>(0, delta) + qMax<qint64>(0, newIndexSize() - indexSize);
    constexpr qint64 kFileBlocks = 16384; // the scratch folder, the marker, partial blocks
    const qint64 newPairNeeded = newLibrarySize() + newIndexSize() + kFileBlocks;
    // The bytes each way writes: the journal, then the move (or only the records).
    const qint64 inPlaceWrites = journal + (delta == 0 ? end - start : oldSize + delta - start);
    newPair = chooseNewPair(way, oldSize - end, newPairNeeded, inPlaceWrites) &&
              fileio::checkFreeSpace(folder(), newPairNeeded, nullptr);
    needed = newPair ? newPairNeeded : inPlaceNeeded;
    if (newPair || fileio::checkFreeSpace(folder(), needed, error))
        return true;
    index.close();
    return false;
}

// Whether to write a new pair: when it writes fewer bytes than the journal and the move
// together, and moves enough that the extra renames and flushes of the swap do not count.
// Only where the new files can stand for the old in every way (no link, one name, the same
// owner), and nothing stands where the journal or the marker go: a leftover there is for
// the way in place to refuse, as it always did.
bool SplicePlan::chooseNewPair(SpliceWay way, qint64 moved, qint64 newPairWrites,
                               qint64 inPlaceWrites) const
{
    switch (way) {
    case SpliceWay::InPlace:
        return false;
    case SpliceWay::BySize:
        if (delta == 0 || moved < kNewPairFrom || newPairWrites > inPlaceWrites)
            return false;
        break;
    case SpliceWay::NewPair:
        break;
    }
    return fileio::replaceableByRename(wil.FileName) &&
           fileio::replaceableByRename(wil.IndexFileName) &&
           fileio::entryAt(EditJournal::pathFor(wil.FileName)) == fileio::Entry::Missing &&
           fileio::entryAt(pairswap::markerPathFor(wil.FileName)) == fileio::Entry::Missing;
}

void SplicePlan::updateComponent()
{
    QVector<QPair<qint32, qint32>> placements;
    for (const QByteArray &r : records) {
        const auto placement = wilformat::RecordPlacement::read(r.constData(), r.size());
        placements.append(placement ? qMakePair(qint32(placement->px), qint32(placement->py))
                                    : qMakePair(0, 0));
    }
    TWILPrivate::setTable(wil, table);
    TWILPrivate::setLibrarySize(wil, oldSize + delta);
    TWILPrivate::splicePlacements(wil, first, removeCount, placements);
}
