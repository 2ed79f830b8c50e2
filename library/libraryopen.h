#pragma once
// The one way a window, an operation or a command opens a library in a component.
//
// TWIL::Open throws where it cannot go on (no file name, a file that cannot be opened even for
// reading) and reports a missing file through the component's notifier; callers want one answer:
// open or not, and why not.

#include <QString>

class TWIL;

enum class OpenMode { Editing, ReadingOnly };

// Closes what `wil` holds, names `path` its file and opens it. True when it is open afterwards;
// false otherwise, with `error` (when given) holding the component's reason where it threw, and
// left empty where the reason went to the component's notifier.
bool openLibraryFile(TWIL &wil, const QString &path, OpenMode mode = OpenMode::Editing,
                     QString *error = nullptr);

// Opens the component's own file again, for reading only where it was open so before, so that
// counts, entries, placements and header are read afresh.
bool reopenLibraryFile(TWIL &wil, QString *error = nullptr);
