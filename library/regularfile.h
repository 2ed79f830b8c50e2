#pragma once
// The library and index a user names must be regular files: a directory, a FIFO or a device
// under their names is refused before anything opens it.

#include <QIODevice>
#include <QString>

class QFile;
class QFileDevice;

namespace fileio {

// Why `path` is not an existing regular file (or a link to one), in words that follow its
// name: "does not exist", "is a directory", "is not a regular file" (a FIFO, a device, a
// socket), "is a loop of links". Empty for a regular file. Opens nothing, so it cannot hang.
QString notRegularFile(const QString &path);
// Opens `file` (by its name) in `mode` when it is a regular file; anything else is refused
// with "PATH is a directory" and the like, so that a FIFO never blocks the caller.
bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString *error);

// True when both open files are the same file on disk (the same inode or file index); false
// when that cannot be told.
bool sameFile(QFileDevice &a, QFileDevice &b);

} // namespace fileio
