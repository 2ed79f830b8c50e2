#pragma once
// Undoing a pair swap (pairswap.h) that a crash cut short.

#include <QString>

namespace pairswap {

enum class Recovery
{
    None,       // no marker
    Cleaned,    // a marker without work left (cut short before anything moved, or after the
                // swap was complete): removed
    RolledBack, // a swap cut short in the middle was undone: the old pair is back
    Stale,      // the files in place are not those of the swap (a backup copied over them): the
                // marker was moved aside ("<marker>.stale-<date>"), nothing else touched
    Failed      // the old pair could not all be put back; the marker stays for the next try
};

// What Open does before anything else: undoes a swap that a crash cut short. The marker holds
// the size and a checksum of the front and end of each file of the old and the new pair; it is
// acted on only when the files in place (and those in its scratch folder) are those of one
// stage of its swap. Otherwise it is stale, and `error` says what was done.
Recovery recover(const QString &libraryPath, QString *error);

} // namespace pairswap
