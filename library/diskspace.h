#pragma once
// The room an edit needs, and why a folder takes no new files.

#include <QString>
#include <functional>

namespace fileio {

// Why new files cannot be made in `folder` ("Permission denied", "Read-only file system",
// "the disk is full"); empty when nothing stands in the way.
QString folderRefusesWrites(const QString &folder);
// The message for an edit that could not make its files in `folder`: the folder and why
// (`fallback` when the system says nothing more precise).
QString folderRefusal(const QString &folder, const QString &fallback);

// Bytes free for new files in `folder`; -1 when the system cannot tell.
qint64 freeSpace(const QString &folder);
// Tests pretend a disk of a given free space (no hook: the system is asked).
using FreeSpaceHook = std::function<qint64(const QString &folder)>;
void setFreeSpaceHook(FreeSpaceHook hook);
// False, with a message that the disk is full and how much the edit needs, when `folder` has
// fewer than `needed` bytes free. Checked before an edit writes anything.
bool checkFreeSpace(const QString &folder, qint64 needed, QString *error);
// After a failed edit that needed `needed` bytes in `folder`: when the disk was full, the
// message says how much room the edit needs and how much there is.
void explainFullDisk(const QString &folder, qint64 needed, QString *error);
// "12.3 MB": an amount of bytes for a message.
QString byteCount(qint64 bytes);

} // namespace fileio
