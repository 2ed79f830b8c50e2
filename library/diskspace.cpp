/*
 * Decides whether a folder can take new files and whether it has room for an edit, and words the
 * message when it cannot. folderRefusesWrites checks permissions first and then free space;
 * folderRefusal puts that reason, or a fallback, beside the folder's name. Every free-space figure
 * comes from freeSpace, which asks a test hook when one is set and the system otherwise;
 * checkFreeSpace uses it before an edit writes, explainFullDisk after an edit failed.
 */
#include "library/diskspace.h"

#include "library/fileerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <QFile>
#include <cerrno>
#include <unistd.h>
#endif

namespace fileio {

QString folderRefusesWrites(const QString &folder)
{
#ifdef Q_OS_WIN
    const QFileInfo info(folder);
    if (!info.isDir())
        return QCoreApplication::translate("fileio", "it is not a folder");
    if (!info.isWritable())
        return QCoreApplication::translate("fileio", "it is read-only");
#else
    // Making a file needs both writing and searching the folder, so W_OK and X_OK are asked
    // together; a refusal gives the system's reason for errno.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return systemReason(errno);
#endif
    // Only exactly 0 bytes counts as full here; -1 (unknown) does not refuse.
    return freeSpace(folder) == 0 ? fullDiskWords() : QString();
}

QString folderRefusal(const QString &folder, const QString &fallback)
{
    QString why = folderRefusesWrites(folder);
    // The fallback is used only when the folder itself shows nothing in the way.
    if (why.isEmpty())
        why = fallback.isEmpty() ? QCoreApplication::translate("fileio", "the reason is unknown")
                                 : fallback;
    return QCoreApplication::translate(
               "fileio", "No new file can be made in the folder %1 (%2); nothing was changed.")
        .arg(QDir::toNativeSeparators(folder), why);
}

namespace {
FreeSpaceHook &freeSpaceHook()
{
    static FreeSpaceHook h;
    return h;
}
} // namespace

void setFreeSpaceHook(FreeSpaceHook hook)
{
    freeSpaceHook() = std::move(hook);
}

qint64 freeSpace(const QString &folder)
{
    if (freeSpaceHook())
        return freeSpaceHook()(folder);
    const QStorageInfo storage(folder);
    // -1 when the volume is not valid or not ready, which callers treat as "cannot tell".
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

QString byteCount(qint64 bytes)
{
    // The C locale keeps the decimal point fixed; one decimal of 1024-based units, so 1536 gives
    // "1.5 KB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

namespace {
QString fullDiskMessage(const QString &folder, qint64 needed, qint64 free)
{
    return QCoreApplication::translate(
               "fileio", "The disk is full: the edit needs %1 of free space in %2, and only %3 "
                         "are free.")
        .arg(byteCount(needed), QDir::toNativeSeparators(folder), byteCount(free));
}
} // namespace

bool checkFreeSpace(const QString &folder, qint64 needed, QString *error)
{
    const qint64 free = freeSpace(folder);
    // Unknown free space (-1) lets the edit go ahead; with 100 bytes free, needing 100 passes and
    // needing 101 fails.
    if (free < 0 || free >= needed)
        return true;
    if (error)
        *error = fullDiskMessage(folder, needed, free) +
                 QCoreApplication::translate("fileio", " Nothing was changed.");
    return false;
}

void explainFullDisk(const QString &folder, qint64 needed, QString *error)
{
    if (!error)
        return;
    const qint64 free = freeSpace(folder);
    // A message already naming the full disk only gains the amount needed; otherwise the full-disk
    // sentence is added only when freeSpace shows too little room, with a full stop put in first
    // if the message lacks one.
    if (error->contains(fullDiskWords()))
        *error += QCoreApplication::translate("fileio", " (the edit needs %1 of free space in %2)")
                      .arg(byteCount(needed), QDir::toNativeSeparators(folder));
    else if (free >= 0 && free < needed)
        *error = QStringLiteral("%1%2 %3").arg(
            *error, error->endsWith(u'.') ? QString() : QStringLiteral("."),
            fullDiskMessage(folder, needed, free));
}
} // namespace fileio
