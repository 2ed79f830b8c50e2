/*
 * Classifies whatever stands at a path without following links, and opens the edit's own files
 * only when a regular file is really there. createNew makes the file exclusively, then reopens it
 * by name and compares device and inode with what it made. openExisting opens by handle without
 * following links or blocking, checks the handle is a regular file, and only then clears
 * non-blocking. whyNotAFile turns entryAt's answer into message text for both openers.
 * staleNameFor and moveAside pick a free name and rename a stale file there, flushing its folder
 * so the rename reaches the disk.
 */
#include "library/ownfiles.h"

#include "library/fileerrors.h"
#include "library/fileops.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fileio {

Entry entryAt(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // Checked before exists(), which follows the link, so a dangling link would otherwise read as
    // Missing.
    if (info.isSymLink() || info.isJunction())
        return Entry::Link;
    if (!info.exists())
        return Entry::Missing;
    return info.isDir() ? Entry::Directory : info.isFile() ? Entry::File : Entry::Other;
#else
    struct stat st;
    // lstat reports the link itself. Any lstat failure, not only a missing entry, is reported as
    // Missing.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::Missing;
    if (S_ISLNK(st.st_mode))
        return Entry::Link;
    if (S_ISDIR(st.st_mode))
        return Entry::Directory;
    return S_ISREG(st.st_mode) ? Entry::File : Entry::Other;
#endif
}

QString whyNotAFile(const QString &path)
{
    // Missing and File both give an empty reason, so callers must tell them apart themselves;
    // Other (FIFO, device, socket) falls out of the switch to the generic text.
    switch (entryAt(path)) {
    case Entry::Missing:
    case Entry::File:
        return {};
    case Entry::Directory:
        return QCoreApplication::translate("fileio", "is a directory");
    case Entry::Link:
        return QCoreApplication::translate("fileio", "is a symbolic link");
    case Entry::Other:
        break;
    }
    return QCoreApplication::translate("fileio", "is not a regular file");
}

bool createNew(QFile &file, QString *error)
{
    const QString path = file.fileName();
#ifdef Q_OS_WIN
    // CREATE_NEW: fails on anything that stands there, a link included.
    if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
        return true;
    if (error) {
        const QString why = whyNotAFile(path);
        *error = QStringLiteral("%1 %2").arg(
            QDir::toNativeSeparators(path),
            why.isEmpty() ? QCoreApplication::translate("fileio", "already exists") : why);
        // When nothing stands at the path, "already exists" would be untrue, so Qt's own reason
        // replaces it.
        if (why.isEmpty() && !QFileInfo::exists(path))
            *error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return false;
#else
    const QByteArray encoded = QFile::encodeName(path);
    const int fd =
        ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) {
            // EEXIST, or ELOOP from O_NOFOLLOW meeting a link, means the name is occupied. errno
            // is read here, before whyNotAFile's lstat can overwrite it.
            const bool taken = errno == EEXIST || errno == ELOOP;
            const QString reason = systemReason(errno);
            const QString why = whyNotAFile(path);
            *error =
                taken ? QStringLiteral("%1 %2").arg(
                            QDir::toNativeSeparators(path),
                            why.isEmpty() ? QCoreApplication::translate("fileio", "already exists")
                                          : why)
                      : QCoreApplication::translate("fileio", "%1 cannot be made: %2")
                            .arg(QDir::toNativeSeparators(path), reason);
        }
        return false;
    }
    // Opened again by its name, which the file keeps for messages and fault points; it must still
    // be the file just made (an open of a FIFO or file swapped in since for reading and writing
    // neither blocks nor changes it).
    struct stat made = {}, opened = {};
    // Short-circuits: if the reopen fails, isOpen() is false and describe(file) gives the error.
    // The raw descriptor is closed either way; only file's own handle survives.
    const bool same = ::fstat(fd, &made) == 0 &&
                      file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) &&
                      ::fstat(file.handle(), &opened) == 0 && made.st_dev == opened.st_dev &&
                      made.st_ino == opened.st_ino;
    ::close(fd);
    if (!same) {
        if (error)
            *error =
                file.isOpen()
                    ? QCoreApplication::translate("fileio", "%1 was replaced while it was made")
                          .arg(QDir::toNativeSeparators(path))
                    : describe(file);
        // The caller must never hold a handle to a file swapped in under the name.
        file.close();
        return false;
    }
    return true;
#endif
}

bool openExisting(QFile &file, QString *error)
{
    const QString path = file.fileName();
    // A first look that turns away links, directories and others by name. Missing passes, and the
    // open below reports it.
    const QString why = whyNotAFile(path);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
#ifdef Q_OS_WIN
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    if (error)
        *error = describe(file);
    return false;
#else
    // Non-blocking, so that a FIFO put in its place between the look above and this open cannot
    // hold the program; what was opened is checked again.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == ELOOP ? QCoreApplication::translate("fileio", "%1 is a symbolic link")
                                          .arg(QDir::toNativeSeparators(path))
                                    : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                                   systemReason(errno));
        return false;
    }
    struct stat st = {};
    // Decides on the opened handle, not the path, so an entry swapped in after the look above is
    // still caught. If fstat fails, st stays zeroed and the message says "is not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("%1 %2").arg(
                QDir::toNativeSeparators(path),
                S_ISDIR(st.st_mode)
                    ? QCoreApplication::translate("fileio", "is a directory")
                    : QCoreApplication::translate("fileio", "is not a regular file"));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success AutoCloseHandle makes `file` own the descriptor; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = describe(file);
        return false;
    }
    return true;
#endif
}

QString staleNameFor(const QString &path)
{
    // Second precision only: two stale files moved within one second get base, then base-2, then
    // base-3.
    const QString base =
        QStringLiteral("%1.stale-%2")
            .arg(path, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = base;
    // Any entry, even a dangling link, counts as taken, so a rename never lands on one.
    for (int n = 2; entryAt(name) != Entry::Missing; ++n)
        name = QStringLiteral("%1-%2").arg(base).arg(n);
    return name;
}
bool moveAside(const QString &path, const QString &folder, QString *aside, QString *error)
{
    *aside = staleNameFor(path);
    // `aside` is set even when the rename fails; the folder is flushed only after a successful
    // rename.
    return rename(path, *aside, error) && flushFolder(folder, error);
}

} // namespace fileio
