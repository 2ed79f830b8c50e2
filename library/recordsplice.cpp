/*
 * Carries out a splice: SplicePlan checks the edit, works out the layout and picks a way, then a
 * new pair or the in-place splice writes the files, and only on success is the open component
 * updated. The chunk size and way are process-wide settings read at each splice.
 */
#include "library/recordsplice.h"

#include "library/diskspace.h"
#include "library/inplacesplice.h"
#include "library/libraryedit.h"
#include "library/newpairsplice.h"
#include "library/spliceplan.h"

namespace {

qint64 &chunkSize()
{
    static qint64 size = 1 << 20;
    return size;
}

SpliceWay &spliceWay()
{
    static SpliceWay way = SpliceWay::BySize;
    return way;
}

bool splice(SplicePlan &plan, QString *error, const ProgressFn &progress)
{
    if (!plan.make(spliceWay(), error))
        return false;
    if (plan.newPair) {
        switch (NewPairSplice(plan, chunkSize(), progress).run(error)) {
        case NewPairSplice::Outcome::Done:
            plan.updateComponent();
            return true;
        case NewPairSplice::Outcome::Failed:
            return false;
        case NewPairSplice::Outcome::NotHere:
            // The new pair declined here, so in place takes over, whose room make did not check
            // when it chose the new pair.
            break;
        }
        plan.needed = plan.inPlaceNeeded;
        if (!fileio::checkFreeSpace(plan.folder(), plan.needed, error)) {
            plan.index.close();
            return false;
        }
    }
    if (!InPlaceSplice(plan, chunkSize(), progress).run(error))
        return false;
    plan.updateComponent();
    return true;
}

} // namespace

void setSpliceChunkSize(qint64 bytes)
{
    chunkSize() = qMax<qint64>(1, bytes);
}

void setSpliceWay(SpliceWay way)
{
    spliceWay() = way;
}

bool spliceRecords(TWIL &wil, int first, int removeCount, const QList<QByteArray> &records,
                   QString *error, const ProgressFn &progress)
{
    // The plan is made only once the edit has begun.
    LibraryEdit edit(wil);
    if (!edit.begin(error))
        return false;
    SplicePlan plan(wil, first, removeCount, records);
    return splice(plan, error, progress);
}
