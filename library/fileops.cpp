/*
 * Carries out positioned reads and the steps that change files: write at an offset, resize, flush
 * to disk, rename over, remove, folder sync and whole-file write. Before acting, each changing
 * step asks operationAllowed whether a test's fault point lets it go ahead. Failures are worded
 * through describe() or writeFailureReason(), and a short write counts as failure. flush() goes
 * past Qt's buffer to fsync or _commit, and rename() replaces the target in a single step on both
 * platforms.
 */
#include "library/fileops.h"

#include "library/faultpoints.h"
#include "library/fileerrors.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <QDir>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fileio {

bool readAt(QFileDevice &f, qint64 pos, char *dst, qint64 len)
{
    if (pos < 0 || len < 0)
        return false;
    // A zero length succeeds without seeking, so an empty read is true even past the end.
    if (len == 0)
        return true;
    if (!f.seek(pos))
        return false;
    return f.read(dst, len) == len;
}

bool writeAt(QFileDevice &f, qint64 pos, const char *data, qint64 len, QString *error)
{
    if (!operationAllowed(Op::Write, f.fileName(), error))
        return false;
    // The seek and the full length must both succeed; the hook was asked first, so a refusal
    // leaves the file untouched.
    if (!f.seek(pos) || f.write(data, len) != len) {
        if (error)
            *error = describe(f);
        return false;
    }
    return true;
}

bool resize(QFileDevice &f, qint64 size, QString *error)
{
    if (!operationAllowed(Op::Resize, f.fileName(), error))
        return false;
    if (!f.resize(size)) {
        if (error)
            *error = describe(f);
        return false;
    }
    return true;
}

bool flush(QFileDevice &f, QString *error)
{
    if (!operationAllowed(Op::Flush, f.fileName(), error))
        return false;
    if (!f.flush()) {
        if (error)
            *error = describe(f);
        return false;
    }
    const int fd = f.handle();
    if (fd >= 0) {
#ifdef Q_OS_WIN
        const bool synced = _commit(fd) == 0;
#else
        // Qt's flush only reaches the system; this asks the system to put its cache on the device.
        const bool synced = ::fsync(fd) == 0;
#endif
        // A disk that failed to take the data must not pass for one that did.
        if (!synced) {
            if (error)
                *error =
                    QCoreApplication::translate("fileio", "%1: cannot be written to the disk (%2)")
                        .arg(f.fileName(), systemReason(errno));
            return false;
        }
    }
    return true;
}

bool rename(const QString &from, const QString &to, QString *error)
{
    if (!operationAllowed(Op::Rename, to, error))
        return false;
#ifdef Q_OS_WIN
    // One step, so that a crash never leaves `to` missing.
    const QString nativeFrom = QDir::toNativeSeparators(from);
    const QString nativeTo = QDir::toNativeSeparators(to);
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t *>(nativeFrom.utf16()),
                                reinterpret_cast<const wchar_t *>(nativeTo.utf16()),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const bool ok =
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    // errno is taken before the message is built; writeFailureReason words a full disk plainly and
    // anything else as the system does.
    const int err = ok ? 0 : errno;
#endif
    if (!ok) {
        if (error)
#ifdef Q_OS_WIN
            *error = QCoreApplication::translate("fileio", "%1: cannot be replaced").arg(to);
#else
            *error = QCoreApplication::translate("fileio", "%1: cannot be replaced (%2)")
                         .arg(to, writeFailureReason(err));
#endif
        return false;
    }
    return true;
}

bool remove(const QString &path, QString *error)
{
    if (!operationAllowed(Op::Remove, path, error))
        return false;
    QFile f(path);
    // A path that is already gone counts as removed.
    if (f.exists() && !f.remove()) {
        if (error)
            *error = describe(f);
        return false;
    }
    return true;
}

bool flushFolder(const QString &folder, QString *error)
{
    if (!operationAllowed(Op::Flush, folder, error))
        return false;
#ifndef Q_OS_WIN
    // O_DIRECTORY refuses anything but a folder; syncing it commits new or renamed entries. On
    // Windows only the hook is asked.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        if (error)
            *error = QCoreApplication::translate("fileio", "%1: the folder cannot be opened")
                         .arg(folder);
        return false;
    }
    ::fsync(fd);
    ::close(fd);
#endif
    return true;
}

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QFile f(path);
    // Truncate empties an existing file at open, before any byte of the new data is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = describe(f);
        return false;
    }
    return writeAt(f, 0, data, error) && flush(f, error);
}
} // namespace fileio
