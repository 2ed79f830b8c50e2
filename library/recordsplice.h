#pragma once
// Puts complete records in place of a run of images of an open library. The entry table is
// rebuilt arithmetically from the old offsets and written where the index's table starts, and
// both counts are updated. The files come out the same byte for byte whichever of two ways
// writes them:
//
// - In place: only the part of the file behind the change is moved (in chunks, not held
//   whole). What is overwritten is first kept in the edit journal (editjournal.h): on any
//   failure, or at the next Open after a crash, both files are put back exactly as they were.
//   Everything behind the change is written twice, once into the journal and once moved.
// - As a new pair: the whole library and index are written anew in a scratch folder beside
//   them and swapped in (pairswap.h), which a failure or a crash undoes just as well. Every
//   byte is written once, those in front of the change too.
//
// A change near the front of a large library takes the second way, where the files allow it
// (see SplicePlan::chooseNewPair); anything else, and every edit for which the disk has room
// only for the first way, takes the first.
//
// Inserting: removeCount 0. Replacing: removeCount records replaced by records.size() new
// ones. The component is not reopened: callers Close and Open it afterwards.

#include "library/progress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class TWIL;

//
// Entries of other images that lie behind the replaced bytes move by the size difference, the
// others stay; a kept image whose record shares bytes with the replaced ones is refused. The
// component's ImageCount and Offsets are updated to match the files. `progress` follows the
// moving of the tail (chunk by chunk).
bool spliceRecords(TWIL &wil, int first, int removeCount, const QList<QByteArray> &records,
                   QString *error, const ProgressFn &progress = {});

// How many bytes of the tail are moved at a time (1 MiB unless set; tests use tiny chunks).
void setSpliceChunkSize(qint64 bytes);

// Which way splices take (tests and benchmarks force one; BySize is the default).
enum class SpliceWay
{
    BySize,  // a new pair where it writes fewer bytes than the journal and the move
    InPlace, // always in place
    NewPair  // a new pair wherever the files and the disk allow it, whatever the sizes
};
void setSpliceWay(SpliceWay way);
