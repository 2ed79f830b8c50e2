#include "library/filereplace.h"

#include "library/faultpoints.h"
#include "library/fileerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <cerrno>

#include <QFileInfo>

#ifdef Q_OS_WIN
#include "library/fileops.h"
#include <QTemporaryFile>
#else
#include <QRandomGenerator>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace fileio {

#ifndef Q_OS_WIN
namespace {
// Closes a file made a moment ago and removes it again.
void abandon(int fd, const QByteArray &made)
{
    ::close(fd);
    ::unlink(made.constData());
}

// Writes all of `data` to `fd`, the file `made`, and closes it; a failure removes it again.
// The message names the file the user asked for: `fileName` in `folder`, `name` when native.
bool writeWhole(int fd, const QByteArray &made, const QByteArray &data, const QString &folder,
                const QString &fileName, const QString &name, QString *error)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int why = n < 0 ? errno : ENOSPC;
            abandon(fd, made);
            if (error)
                *error = QStringLiteral("%1/%2: %3").arg(folder, fileName, writeFailureReason(why));
            return false;
        }
        done += n;
    }
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlink(made.constData());
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, writeFailureReason(why));
        return false;
    }
    return true;
}

// replaceFile in the system's own calls: open, one write, close, rename. Exports write tens of
// thousands of these, and a file class costs twice the calls.
bool replaceFilePosix(const QString &path, const QByteArray &data, QString *error)
{
    const QString name = QDir::toNativeSeparators(path);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash);
    const QString fileName = path.mid(slash + 1);
    const auto isDirectory = [&] {
        if (error)
            *error = QCoreApplication::translate("fileio", "%1 is a directory").arg(name);
        return false;
    };
    if (fileName.isEmpty())
        return isDirectory();
    // Where nothing stands under the name yet (a fresh export), the file is made there at once
    // with O_EXCL, which follows no link, even a dangling one: a rename would only cost a
    // call and a second name per file. Whatever stands there already takes the way below.
    const QByteArray targetName = QFile::encodeName(path);
    if (const int direct = ::open(targetName.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        direct >= 0) {
        if (!data.isEmpty() && !operationAllowed(Op::Write, path, error)) {
            abandon(direct, targetName);
            return false;
        }
        return writeWhole(direct, targetName, data, folder, fileName, name, error);
    }
    // A new name is made with O_EXCL: whatever stands there, nothing is opened through it.
    // Hidden, and not ending in the target's extension, so no reader takes it for one of its
    // files.
    QString temp;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QStringLiteral("%1/.%2.%3.part")
                   .arg(folder, fileName)
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // 0666: the user's file-creation mask decides, as for any new file.
        fd = ::open(QFile::encodeName(temp).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = QCoreApplication::translate("fileio", "%1: no file can be made in %2 (%3)")
                         .arg(name, QDir::toNativeSeparators(folder), writeFailureReason(err));
        return false;
    }
    const QByteArray tempName = QFile::encodeName(temp);
    // A failure is told by the name the user knows.
    QString injected;
    if (!data.isEmpty() && !operationAllowed(Op::Write, temp, &injected)) {
        abandon(fd, tempName);
        if (error)
            *error = injected.replace(QFileInfo(temp).fileName(), fileName);
        return false;
    }
    if (!writeWhole(fd, tempName, data, folder, fileName, name, error))
        return false;
    if (!operationAllowed(Op::Rename, path, error)) {
        ::unlink(tempName.constData());
        return false;
    }
    if (std::rename(tempName.constData(), targetName.constData()) != 0) {
        const int why = errno;
        ::unlink(tempName.constData());
        if (why == EISDIR)
            return isDirectory();
        if (error)
            *error = QCoreApplication::translate("fileio", "%1: cannot be replaced (%2)")
                         .arg(path, writeFailureReason(why));
        return false;
    }
    return true;
}
} // namespace
#endif

bool replaceFile(const QString &path, const QByteArray &data, QString *error)
{
#ifndef Q_OS_WIN
    return replaceFilePosix(path, data, error);
#else
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo target(path);
    if (target.isDir() && !target.isSymLink()) {
        if (error)
            *error = QCoreApplication::translate("fileio", "%1 is a directory").arg(name);
        return false;
    }
    // A new name is made with O_EXCL: whatever stands there, nothing is opened through it.
    // Hidden, and not ending in the target's extension, so no reader takes it for one of its
    // files.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX.part"));
    errno = 0;
    if (!temp.open()) {
        if (error) {
            const int err = errno;
            const QString folder = QDir::toNativeSeparators(target.absolutePath());
            *error = QCoreApplication::translate("fileio", "%1: no file can be made in %2 (%3)")
                         .arg(name, folder,
                              isFullDiskError(err) ? fullDiskWords()
                              : err != 0           ? systemReason(err)
                                                   : temp.errorString());
        }
        return false;
    }
    // A failure is told by the name the user knows.
    const auto failed = [&] {
        if (error)
            error->replace(QFileInfo(temp.fileName()).fileName(), target.fileName());
        return false;
    };
    if (!data.isEmpty() && !writeAt(temp, 0, data, error))
        return failed();
    errno = 0;
    if (!temp.flush()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, reasonFor(temp, errno));
        return false;
    }
    temp.close();
    if (!rename(temp.fileName(), path, error))
        return false;
    temp.setAutoRemove(false); // it has become the target
    return true;
#endif
}

bool replaceableByRename(const QString &path)
{
#ifdef Q_OS_LINUX
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        (st.st_mode & 07000) != 0)
        return false;
    const ssize_t length = ::llistxattr(name.constData(), nullptr, 0);
    if (length == 0)
        return true;
    if (length < 0)
        return errno == ENOTSUP;
    QByteArray names(length, '\0');
    const ssize_t got = ::llistxattr(name.constData(), names.data(), size_t(names.size()));
    if (got < 0 || got > length)
        return false;
    names.truncate(got);
    // The folder gives a new file its security label, as it gave the old one.
    for (const QByteArray &attribute : names.split('\0'))
        if (!attribute.isEmpty() && !attribute.startsWith("security."))
            return false;
    return true;
#else
    // Elsewhere a file may carry what a rename would lose (alternate streams, resource forks),
    // or may not be renamed over while another program has it open.
    Q_UNUSED(path);
    return false;
#endif
}

bool matchOwner(QFileDevice &made, const QString &original)
{
#ifdef Q_OS_WIN
    Q_UNUSED(made);
    Q_UNUSED(original);
    return false;
#else
    struct stat want, have;
    if (::stat(QFile::encodeName(original).constData(), &want) != 0 ||
        ::fstat(made.handle(), &have) != 0)
        return false;
    if (want.st_uid == have.st_uid && want.st_gid == have.st_gid)
        return true;
    return ::fchown(made.handle(), want.st_uid, want.st_gid) == 0 &&
           ::fstat(made.handle(), &have) == 0 && want.st_uid == have.st_uid &&
           want.st_gid == have.st_gid;
#endif
}
} // namespace fileio
