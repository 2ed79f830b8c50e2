#pragma once
// Putting a pair back from a complete edit journal: during the edit that wrote it, and at the
// next Open after a crash.

#include "library/editjournal.h"
#include "library/journalformat.h"

#include <QString>

namespace journal {

// Writes every saved range of the journal `j` back and gives both files their old sizes.
// `index` may be null only when the journal leaves the index alone.
bool playBack(QFileDevice &j, const Parsed &p, QFileDevice &library, QFileDevice *index,
              QString *error);

// EditJournal::recover: what Open does with a journal it finds beside the library.
EditJournal::Recovery recover(const QString &libraryPath, const QString &indexPath, QString *error);

} // namespace journal
