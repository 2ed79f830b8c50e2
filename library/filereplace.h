#pragma once
// Files replaced whole by a new file renamed over them, and whether a rename may stand for an
// edit of the old file.

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace fileio {

// Writes a whole file: made in place with O_EXCL|O_NOFOLLOW where nothing stands at `path`,
// else by way of a new file in the same folder renamed over `path`, so that whatever stands
// there (a link, even a dangling one, a file of another owner) is replaced, never written
// through. A directory at `path` is refused. Not flushed to the disk: for files that can be
// made again (a process killed while it writes a new file may leave that file short).
bool replaceFile(const QString &path, const QByteArray &data, QString *error);

// Whether a new file renamed over `path` would be, to everyone who uses it, the old file with
// new contents: a regular file (not a link) with no other name (a hard link would keep the old
// contents), permission bits no more than read, write and execute, and no extended attributes
// (access lists and the like) beyond security labels. Owner and group are for matchOwner, on
// the new file. False wherever that cannot be told (on Linux it can).
bool replaceableByRename(const QString &path);
// Gives `made` the owner and group of the file at `original` where they differ and the system
// allows it; false when they still differ.
bool matchOwner(QFileDevice &made, const QString &original);

} // namespace fileio
