/*
 * Checks that a path names a regular file before it is opened, and tells whether two open files
 * are one on disk. openRegularFile asks notRegularFile, which only looks at the entry (stat, or
 * QFileInfo on Windows), then opens and, off Windows, checks the opened handle again, since the
 * entry may change between the look and the open.
 */
#include "library/regularfile.h"

#include "library/fileerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fileio {

QString notRegularFile(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("fileio", "does not exist");
    if (info.isDir())
        return QCoreApplication::translate("fileio", "is a directory");
    return info.isFile() ? QString()
                         : QCoreApplication::translate("fileio", "is not a regular file");
#else
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // stat follows links, so a link to a regular file passes; on failure errno tells a loop, a
    // missing target and other reasons apart.
    if (::stat(name.constData(), &st) != 0) {
        const int err = errno;
        if (err == ELOOP)
            return QCoreApplication::translate("fileio", "is a loop of links");
        // When stat finds nothing, lstat tells a dangling link from a name that is not there at
        // all.
        if (err == ENOENT || err == ENOTDIR) {
            struct stat link;
            return ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)
                       ? QCoreApplication::translate("fileio", "is a link to a missing file")
                       : QCoreApplication::translate("fileio", "does not exist");
        }
        return QCoreApplication::translate("fileio", "cannot be reached (%1)")
            .arg(systemReason(err));
    }
    if (S_ISDIR(st.st_mode))
        return QCoreApplication::translate("fileio", "is a directory");
    return S_ISREG(st.st_mode) ? QString()
                               : QCoreApplication::translate("fileio", "is not a regular file");
#endif
}

bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    const QString name = QDir::toNativeSeparators(file.fileName());
    if (const QString why = notRegularFile(file.fileName()); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 %2").arg(name, why);
        return false;
    }
    // Cleared so that a value left by earlier calls is not reported as this open's reason.
    errno = 0;
    if (!file.open(mode)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, reasonFor(file, errno));
        return false;
    }
#ifndef Q_OS_WIN
    // Something else may have been put in its place since it was looked at.
    struct stat st;
    // Only an fstat that succeeds and finds no regular file refuses, closing the file again first.
    if (::fstat(file.handle(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file.close();
        if (error)
            *error = QCoreApplication::translate("fileio", "%1 is not a regular file").arg(name);
        return false;
    }
#endif
    return true;
}

bool sameFile(QFileDevice &a, QFileDevice &b)
{
    // A file not open has handle -1, so there is nothing to compare.
    if (a.handle() < 0 || b.handle() < 0)
        return false;
#ifdef Q_OS_WIN
    BY_HANDLE_FILE_INFORMATION ia, ib;
    const auto handleOf = [](QFileDevice &f) {
        return reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()));
    };
    if (!GetFileInformationByHandle(handleOf(a), &ia) ||
        !GetFileInformationByHandle(handleOf(b), &ib))
        return false;
    // The volume serial and the file index together identify a file, as device and inode do below.
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
#else
    struct stat sa, sb;
    if (::fstat(a.handle(), &sa) != 0 || ::fstat(b.handle(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}
} // namespace fileio
