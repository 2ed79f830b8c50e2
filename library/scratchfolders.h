#pragma once
// The scratch folders in which whole new pairs are made beside a library, and their removal
// once the edit that made one is gone.

#include <QString>

// A scratch folder beside `path` (same file system, so the final moves are renames). Its name
// carries this process's id and a tag of its host, so that once the process is gone a later
// one can remove what it left.
QString scratchTemplateFor(const QString &path);

namespace pairswap {

// How the name of every scratch folder begins.
QString scratchFolderPrefix();

// Removes the scratch folders beside the library left by edits whose process has ended (on this
// host), except any named by a marker, in use or moved aside. Returns how many went.
int removeDeadScratchFolders(const QString &libraryPath);

} // namespace pairswap
