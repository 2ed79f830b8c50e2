/*
 * Wraps the file steps the library depends on: positioned reads and writes, resize, flush to disk,
 * rename, remove, whole-file writes and replacement. Each step that changes something first asks a
 * fault hook that a test can install whether it may go ahead. Error text comes from Qt's message
 * or from the errno taken right after the failing call, and a full disk is put in plain translated
 * words. replaceFile writes a hidden temporary beside the target and renames it over the target.
 * On POSIX, when nothing stands at the name yet, it creates the target directly instead. Files of
 * the edit are opened without following links and checked again once open, and free-space helpers
 * backed by a replaceable hook turn a shortfall into a message for the user.
 */
#include "fileio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef Q_OS_WIN
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace fileio {

namespace {
// The single fault hook shared by every operation in this file. The function-local static is built
// on first call, and while it is empty allowed() lets everything through.
FaultHook &hook()
{
    static FaultHook h;
    return h;
}

// True when the operation may go ahead. Exports write from several threads; a test's hook
// is asked by one at a time.
bool allowed(Op op, const QString &path, QString *error)
{
    // Fast path: with no hook installed, nothing is locked and every operation proceeds.
    if (!hook())
        return true;
    // Only the call into the hook is serialized. The decision is acted on after the lock is
    // released, so other threads wait no longer than the hook itself takes.
    static std::mutex asking;
    Fault fault;
    {
        std::lock_guard lock(asking);
        fault = hook()(op, path);
    }
    switch (fault) {
    case Fault::None:
        return true;
    case Fault::Die:
        // Simulates a crash at this exact point. _Exit ends the process at once, without
        // destructors, atexit handlers or stdio flushing, so the disk holds exactly what earlier
        // calls left there.
        std::_Exit(86);
    case Fault::Fail:
        break;
    }
    // Only the file name is given, not the folder: an injected failure on "/lib/a.idx" reads
    // "a.idx: injected failure".
    if (error)
        *error = QStringLiteral("%1: injected failure").arg(QFileInfo(path).fileName());
    return false;
}

QString systemReason(int err)
{
    // strerror's text is in the C library's locale encoding, hence fromLocal8Bit rather than
    // UTF-8.
    return QString::fromLocal8Bit(std::strerror(err));
}

bool isFullDiskError(int err)
{
#ifdef EDQUOT
    // EDQUOT exists only on some systems, hence the guard. An exhausted quota is told to the user
    // the same way as a full disk.
    if (err == EDQUOT)
        return true;
#endif
    return err == ENOSPC;
}

// Asked each time: the words follow the translation the program installed.
QString fullDiskWords()
{
    return QCoreApplication::translate("fileio", "the disk is full");
}

// The reason a file operation failed. `err` is errno right after the failed call: Qt loses
// the system's reason for data its buffer held ("Unknown error"), and a full disk is said in
// plain words.
QString reasonFor(const QFileDevice &f, int err)
{
    const QString said = f.errorString();
    // Qt may already have used ENOSPC's system text as its message. That text is swapped for the
    // plain words whatever err now holds.
    if (said == systemReason(ENOSPC))
        return fullDiskWords();
    // Qt's message is kept whenever it says something specific. For example, with Qt saying
    // "Unknown error": err ENOSPC gives "the disk is full", err EIO gives strerror(EIO), and err 0
    // keeps "Unknown error".
    const bool vague = said.isEmpty() || said == QLatin1String("Unknown error");
    if (vague && isFullDiskError(err))
        return fullDiskWords();
    if (vague && err != 0)
        return systemReason(err);
    return said;
}

// Called right after the failed call, while errno still holds its reason.
QString describe(const QFileDevice &f)
{
    // errno is read first, before fileName() or errorString() can run code that overwrites it.
    const int err = errno;
    return QStringLiteral("%1: %2").arg(f.fileName(), reasonFor(f, err));
}
} // namespace

void setFaultHook(FaultHook h)
{
    // Replaces any earlier hook; an empty function turns fault injection off again.
    hook() = std::move(h);
}

bool readAt(QFileDevice &f, qint64 pos, char *dst, qint64 len)
{
    // Negative offsets or lengths fail without touching the file. A zero length succeeds without
    // seeking, so an empty read is true at any position, even past the end.
    if (pos < 0 || len < 0)
        return false;
    if (len == 0)
        return true;
    if (!f.seek(pos))
        return false;
    // A short read, such as one that reaches end of file early, counts as failure; the bytes
    // already read stay in dst.
    return f.read(dst, len) == len;
}

bool writeAt(QFileDevice &f, qint64 pos, const char *data, qint64 len, QString *error)
{
    // The hook is asked before seeking, so an injected failure leaves the file and its position
    // untouched.
    if (!allowed(Op::Write, f.fileName(), error))
        return false;
    // A short write is treated like an error, and describe() then gives Qt's or errno's reason.
    if (!f.seek(pos) || f.write(data, len) != len) {
        if (error)
            *error = describe(f);
        return false;
    }
    return true;
}

bool resize(QFileDevice &f, qint64 size, QString *error)
{
    if (!allowed(Op::Resize, f.fileName(), error))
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
    if (!allowed(Op::Flush, f.fileName(), error))
        return false;
    if (!f.flush()) {
        if (error)
            *error = describe(f);
        return false;
    }
    // handle() is negative when there is no system descriptor. Then only Qt's buffer is flushed
    // and the result is true.
    const int fd = f.handle();
    if (fd >= 0) {
#ifdef Q_OS_WIN
        // flush() above only hands Qt's buffer to the system; _commit or fsync asks the system to
        // push its cache to the device.
        const bool synced = _commit(fd) == 0;
#else
        const bool synced = ::fsync(fd) == 0;
#endif
        // A disk that failed to take the data must not pass for one that did.
        if (!synced) {
            if (error)
                *error =
                    QCoreApplication::translate("fileio", "%1: cannot be written to the disk (%2)")
                        .arg(f.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

bool rename(const QString &from, const QString &to, QString *error)
{
    // The hook is asked about the destination, the name a reader sees being replaced.
    if (!allowed(Op::Rename, to, error))
        return false;
#ifdef Q_OS_WIN
    // One step, so that a crash never leaves `to` missing.
    const QString nativeFrom = QDir::toNativeSeparators(from);
    const QString nativeTo = QDir::toNativeSeparators(to);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    const bool ok = MoveFileExW(reinterpret_cast<const wchar_t *>(nativeFrom.utf16()),
                                reinterpret_cast<const wchar_t *>(nativeTo.utf16()),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    // POSIX rename replaces an existing `to` atomically. QFile::encodeName gives the bytes the
    // file system uses for each name.
    const bool ok =
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    // errno is captured at once, before building the message can change it.
    const int err = ok ? 0 : errno;
#endif
    if (!ok) {
        if (error)
#ifdef Q_OS_WIN
            *error = QCoreApplication::translate("fileio", "%1: cannot be replaced").arg(to);
#else
            *error = QCoreApplication::translate("fileio", "%1: cannot be replaced (%2)")
                         .arg(to, isFullDiskError(err) ? fullDiskWords() : systemReason(err));
#endif
        return false;
    }
    return true;
}

bool remove(const QString &path, QString *error)
{
    if (!allowed(Op::Remove, path, error))
        return false;
    QFile f(path);
    // A path that does not exist counts as removed, so removing the same name twice succeeds.
    if (f.exists() && !f.remove()) {
        if (error)
            *error = describe(f);
        return false;
    }
    return true;
}

bool flushFolder(const QString &folder, QString *error)
{
    if (!allowed(Op::Flush, folder, error))
        return false;
#ifndef Q_OS_WIN
    // O_DIRECTORY makes the open fail unless the path is a folder. fsync on a folder's descriptor
    // commits its entries, such as a name just created or renamed.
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
    // On Windows only the hook is asked, and no folder is synced.
    return true;
}

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QFile f(path);
    // Truncate empties an existing file as it opens, so a later failure leaves it shorter than it
    // was; replaceFile keeps the old content until the new one is whole.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = describe(f);
        return false;
    }
    // The write and the disk flush each ask the hook, so a test can fail either step.
    return writeAt(f, 0, data, error) && flush(f, error);
}

QString notRegularFile(const QString &path)
{
#ifdef Q_OS_WIN
    // QFileInfo follows links, so a link to a regular file counts as one; an empty answer means
    // regular.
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
    // stat follows links. A link to a regular file passes, and any failure is turned into one of
    // the phrases below, each meant to follow the name.
    if (::stat(name.constData(), &st) != 0) {
        const int err = errno;
        if (err == ELOOP)
            return QCoreApplication::translate("fileio", "is a loop of links");
        // ENOENT can mean the name is missing or a link whose target is gone; lstat, which does
        // not follow, tells the two apart.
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
    // Anything neither folder nor regular file, such as a FIFO, socket or device, is refused.
    return S_ISREG(st.st_mode) ? QString()
                               : QCoreApplication::translate("fileio", "is not a regular file");
#endif
}

bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    const QString name = QDir::toNativeSeparators(file.fileName());
    // Checked before opening, so a FIFO or folder gets a clear reason instead of an open that
    // could block or fail vaguely.
    if (const QString why = notRegularFile(file.fileName()); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 %2").arg(name, why);
        return false;
    }
    // Cleared so that reasonFor cannot pick up a stale errno left by earlier calls.
    errno = 0;
    if (!file.open(mode)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, reasonFor(file, errno));
        return false;
    }
#ifndef Q_OS_WIN
    // Something else may have been put in its place since it was looked at.
    struct stat st;
    // fstat looks at the object actually opened, which may differ from what stat saw. If fstat
    // itself fails, the file is kept open and true is returned.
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
    // Without a system handle on both sides (one not open), nothing can be compared, so the answer
    // is false.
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
    // Same volume and same file index means the same file, whatever names or links were used to
    // open it.
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
#else
    struct stat sa, sb;
    if (::fstat(a.handle(), &sa) != 0 || ::fstat(b.handle(), &sb) != 0)
        return false;
    // Device and inode identify a file on POSIX, so hard links to one file compare equal.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

QString folderRefusesWrites(const QString &folder)
{
#ifdef Q_OS_WIN
    const QFileInfo info(folder);
    if (!info.isDir())
        return QCoreApplication::translate("fileio", "it is not a folder");
    if (!info.isWritable())
        return QCoreApplication::translate("fileio", "it is read-only");
#else
    // Making a file in a folder needs both write and search permission, so both are checked; errno
    // from access becomes the reason.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return systemReason(errno);
#endif
    // Only a free space of exactly zero counts as full here; an unknown amount (-1 from freeSpace)
    // does not.
    return freeSpace(folder) == 0 ? fullDiskWords() : QString();
}

QString folderRefusal(const QString &folder, const QString &fallback)
{
    // When the folder shows no reason itself, the caller's fallback is used, and failing that a
    // generic one, so the brackets are never empty.
    QString why = folderRefusesWrites(folder);
    if (why.isEmpty())
        why = fallback.isEmpty() ? QCoreApplication::translate("fileio", "the reason is unknown")
                                 : fallback;
    return QCoreApplication::translate(
               "fileio", "No new file can be made in the folder %1 (%2); nothing was changed.")
        .arg(QDir::toNativeSeparators(folder), why);
}

#ifndef Q_OS_WIN
namespace {
// replaceFile in the system's own calls: open, one write, close, rename. Exports write tens of
// thousands of these, and a file class costs twice the calls.
bool replaceFilePosix(const QString &path, const QByteArray &data, QString *error)
{
    const QString name = QDir::toNativeSeparators(path);
    // Split by hand on '/': "a/b/c.idx" gives folder "a/b" and name "c.idx". A bare "c.idx" gives
    // folder ".". "a/b/" gives an empty name and is refused as a folder.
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
    // Any failure here, EEXIST or another, falls through to the temporary-file path below, which
    // reports its own reason.
    if (const int direct =
            ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                   0666);
        direct >= 0) {
        // Removes the partly written target, so the name is left empty as it was found.
        const auto failed = [&](const QString &why) {
            ::close(direct);
            ::unlink(targetName.constData());
            if (error)
                *error = why;
            return false;
        };
        // Empty data asks no Write fault point, as on the temporary path; the hook's own message
        // is passed on.
        if (!data.isEmpty() && !allowed(Op::Write, path, error))
            return failed(error ? *error : QString());
        // write may take fewer bytes than asked. The loop resumes at `done` until all are written
        // and retries a call interrupted by a signal.
        for (qsizetype done = 0; done < data.size();) {
            const ssize_t n = ::write(direct, data.constData() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A zero return with bytes still left sets no errno, so it is reported as a full
                // disk.
                const int why = n < 0 ? errno : ENOSPC;
                return failed(QStringLiteral("%1/%2: %3").arg(folder, fileName,
                                                              isFullDiskError(why)
                                                                  ? fullDiskWords()
                                                                  : systemReason(why)));
            }
            done += n;
        }
        // close can report an error from a write the system deferred, so its failure also removes
        // the new file.
        if (::close(direct) != 0) {
            const int why = errno;
            ::unlink(targetName.constData());
            if (error)
                *error = QStringLiteral("%1: %2").arg(name, isFullDiskError(why)
                                                                ? fullDiskWords()
                                                                : systemReason(why));
            return false;
        }
        // On this path the target is written in place; no Rename fault point is asked and no fsync
        // is made.
        return true;
    }
    // A new name is made with O_EXCL: whatever stands there, nothing is opened through it.
    // Hidden, and not ending in the target's extension, so no reader takes it for one of its
    // files.
    QString temp;
    int fd = -1;
    int err = 0;
    // Up to 100 random names are tried. Only EEXIST moves on to a new name, and any other error
    // stops at once. The suffix is 8 zero-padded hex digits, as in ".c.idx.0a1b2c3d.part".
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QStringLiteral("%1/.%2.%3.part")
                   .arg(folder, fileName)
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // 0666: the user's file-creation mask decides, as for any new file.
        fd = ::open(QFile::encodeName(temp).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Kept for each attempt, so the message reports the last open's reason.
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = QCoreApplication::translate("fileio", "%1: no file can be made in %2 (%3)")
                         .arg(name, QDir::toNativeSeparators(folder),
                              isFullDiskError(err) ? fullDiskWords() : systemReason(err));
        return false;
    }
    const QByteArray tempName = QFile::encodeName(temp);
    const auto failed = [&](const QString &why) {
        ::close(fd);
        ::unlink(tempName.constData());
        if (error)
            *error = why;
        return false;
    };
    // A failure is told by the name the user knows.
    QString injected;
    // The hook is asked with the temporary path. replace() then swaps the temporary's file name in
    // its message for the target's.
    if (!data.isEmpty() && !allowed(Op::Write, temp, &injected))
        return failed(injected.replace(QFileInfo(temp).fileName(), fileName));
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int why = n < 0 ? errno : ENOSPC;
            return failed(QStringLiteral("%1/%2: %3").arg(folder, fileName,
                                                          isFullDiskError(why) ? fullDiskWords()
                                                                               : systemReason(why)));
        }
        done += n;
    }
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlink(tempName.constData());
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, isFullDiskError(why) ? fullDiskWords()
                                                                            : systemReason(why));
        return false;
    }
    // The Rename fault point is asked about the target, and a refusal removes the finished
    // temporary so no stray file stays behind.
    if (!allowed(Op::Rename, path, error)) {
        ::unlink(tempName.constData());
        return false;
    }
    // Renaming over the target is atomic: a reader sees either the old file or the new one, never
    // a half-written one. The target then carries the new file's own owner, mode and attributes.
    if (std::rename(tempName.constData(), targetName.constData()) != 0) {
        const int why = errno;
        ::unlink(tempName.constData());
        // EISDIR means a folder stands at the target; it is reported as for an empty name.
        if (why == EISDIR)
            return isDirectory();
        if (error)
            *error = QCoreApplication::translate("fileio", "%1: cannot be replaced (%2)")
                         .arg(path, isFullDiskError(why) ? fullDiskWords() : systemReason(why));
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
    // Only a real folder is refused here; a link to one goes on and meets the rename.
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
    // QTemporaryFile fills in XXXXXX with a unique part and deletes the file on destruction unless
    // autoRemove is turned off.
    errno = 0;
    if (!temp.open()) {
        if (error) {
            // errno is read before anything else can change it. When it is zero, the temporary's
            // own Qt message is used.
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
    // writeAt asks the Write fault point and words any error with the temporary's name, which
    // failed() then rewrites.
    if (!data.isEmpty() && !writeAt(temp, 0, data, error))
        return failed();
    errno = 0;
    // Only Qt's buffer is flushed here. The temporary is closed before rename(), which asks the
    // Rename fault point.
    if (!temp.flush()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, reasonFor(temp, errno));
        return false;
    }
    temp.close();
    // On failure the temporary is still set to autoRemove, so its destructor deletes it.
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
    // lstat, so a link is never replaceable. A file with several hard links would lose them.
    // Set-user-ID, set-group-ID or sticky bits would not carry over to the new file, so all of
    // these give false.
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        (st.st_mode & 07000) != 0)
        return false;
    // A size query comes first. Zero means no extended attributes, and ENOTSUP means the file
    // system keeps none, so in both cases nothing can be lost.
    const ssize_t length = ::llistxattr(name.constData(), nullptr, 0);
    if (length == 0)
        return true;
    if (length < 0)
        return errno == ENOTSUP;
    QByteArray names(length, '\0');
    const ssize_t got = ::llistxattr(name.constData(), names.data(), size_t(names.size()));
    // Any failure of the second call, such as the list having grown since the first, gives false
    // instead of a partial list.
    if (got < 0 || got > length)
        return false;
    // An attribute outside security.* (a user.* one, say) would be missing on a new file. split
    // leaves an empty piece after the final NUL, which is skipped.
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
    // On Windows owners are never matched, so the answer is false.
    return false;
#else
    struct stat want, have;
    // stat follows a link in `original`, so the owner wanted is that of the file it leads to.
    if (::stat(QFile::encodeName(original).constData(), &want) != 0 ||
        ::fstat(made.handle(), &have) != 0)
        return false;
    if (want.st_uid == have.st_uid && want.st_gid == have.st_gid)
        return true;
    // fchown acts on the open descriptor, so it changes the file that was made even if names have
    // moved. A second fstat confirms it, so true means owner and group really match.
    return ::fchown(made.handle(), want.st_uid, want.st_gid) == 0 &&
           ::fstat(made.handle(), &have) == 0 && want.st_uid == have.st_uid &&
           want.st_gid == have.st_gid;
#endif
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
    // A test's hook answers instead of the disk when set. Otherwise -1 means the amount cannot be
    // known, because the volume is invalid or not ready.
    if (freeSpaceHook())
        return freeSpaceHook()(folder);
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

QString byteCount(qint64 bytes)
{
    // The C locale and traditional format word sizes the same in every translation, with base
    // 1024: 1536 bytes read "1.5 KB".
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
    // An unknown amount (-1) lets the edit go ahead; only a known shortfall stops it.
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
    // Compared with the words of the translation installed now. If the error already says the disk
    // is full, only the amount needed is appended. Otherwise a full-disk sentence is added, after
    // a full stop if the error lacks one, but only when a known free amount falls short.
    if (error->contains(fullDiskWords()))
        *error += QCoreApplication::translate("fileio", " (the edit needs %1 of free space in %2)")
                      .arg(byteCount(needed), QDir::toNativeSeparators(folder));
    else if (free >= 0 && free < needed)
        *error = QStringLiteral("%1%2 %3")
                     .arg(*error, error->endsWith(u'.') ? QString() : QStringLiteral("."),
                          fullDiskMessage(folder, needed, free));
}

// ---- The edit's own files: created new, read only when regular, never through a link ----

Entry entryAt(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // Junctions count as links. They are checked before existence, so a link whose target is gone
    // is Link, not Missing.
    if (info.isSymLink() || info.isJunction())
        return Entry::Link;
    if (!info.exists())
        return Entry::Missing;
    return info.isDir() ? Entry::Directory : info.isFile() ? Entry::File : Entry::Other;
#else
    struct stat st;
    // lstat does not follow, so a link is Link whatever it points to, and a failure of any kind
    // reads as Missing.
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
    // Missing is accepted like File: an empty answer means nothing is in the way.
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

namespace {
QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason()
{
    // Reads errno at the moment of the call, so it must run before anything that may change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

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
            nativePath(path),
            why.isEmpty() ? QCoreApplication::translate("fileio", "already exists") : why);
        // When the open failed yet nothing stands at the path, "already exists" would be wrong, so
        // Qt's reason replaces it.
        if (why.isEmpty() && !QFileInfo::exists(path))
            *error = QStringLiteral("%1: %2").arg(nativePath(path), file.errorString());
    }
    return false;
#else
    const QByteArray encoded = QFile::encodeName(path);
    // Fails if anything stands at the name, a dangling link included. Mode 0666 is narrowed by the
    // process umask.
    const int fd =
        ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) {
            // EEXIST or ELOOP means something occupies the name, and whyNotAFile says what. Both
            // reads of errno come before its lstat can change errno.
            const bool taken = errno == EEXIST || errno == ELOOP;
            const QString reason = systemReason();
            const QString why = whyNotAFile(path);
            *error =
                taken ? QStringLiteral("%1 %2").arg(
                            nativePath(path),
                            why.isEmpty() ? QCoreApplication::translate("fileio", "already exists")
                                          : why)
                      : QCoreApplication::translate("fileio", "%1 cannot be made: %2")
                            .arg(nativePath(path), reason);
        }
        return false;
    }
    // Opened again by its name, which the file keeps for messages and fault points; it must still
    // be the file just made (an open of a FIFO or file swapped in since for reading and writing
    // neither blocks nor changes it).
    struct stat made = {}, opened = {};
    // The device and inode of the file just made are compared with those of the QFile's own
    // descriptor. The raw descriptor is closed whatever the outcome.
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
                          .arg(nativePath(path))
                    : describe(file);
        file.close();
        return false;
    }
    return true;
#endif
}

bool openExisting(QFile &file, QString *error)
{
    const QString path = file.fileName();
    // A missing path passes this check and fails at the open below with the system's reason.
    const QString why = whyNotAFile(path);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 %2").arg(nativePath(path), why);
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
            *error = errno == ELOOP
                         ? QCoreApplication::translate("fileio", "%1 is a symbolic link")
                               .arg(nativePath(path))
                         : QStringLiteral("%1: %2").arg(nativePath(path), systemReason());
        return false;
    }
    struct stat st = {};
    // If fstat fails, st stays zeroed, so the message reads "is not a regular file".
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("%1 %2").arg(
                nativePath(path),
                S_ISDIR(st.st_mode)
                    ? QCoreApplication::translate("fileio", "is a directory")
                    : QCoreApplication::translate("fileio", "is not a regular file"));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle hands the descriptor to the QFile, which closes it later; only when that
    // open fails is it closed here.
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
    // A UTC timestamp to the second. If that name is taken by anything, links included, "-2", "-3"
    // and so on are appended: "NAME.stale-STAMP", then "NAME.stale-STAMP-2".
    const QString base =
        QStringLiteral("%1.stale-%2")
            .arg(path, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = base;
    for (int n = 2; entryAt(name) != Entry::Missing; ++n)
        name = QStringLiteral("%1-%2").arg(base).arg(n);
    return name;
}

} // namespace fileio
