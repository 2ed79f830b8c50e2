#include "library/scratchfolders.h"

#include "library/checksum.h"
#include "library/ownfiles.h"
#include "library/swapmarker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <limits>
#endif

namespace {

// The scratch folder's name carries its maker's process and host, so that a later program can
// tell that the maker is gone (a kill leaves the folder, up to a whole copy of the library).
QString hostTag()
{
    const quint32 crc = checksum::crc32Of(QSysInfo::machineHostName().toUtf8());
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

// Whether the process `pid` of this host has ended. Any doubt counts as alive.
bool processIsGone(qint64 pid)
{
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
#else
    if (pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

// The scratch folders named by the markers in `folder`, in use or moved aside as stale: one may
// hold the only copy of an old library.
QSet<QString> foldersNamedByMarkers(const QDir &folder)
{
    QSet<QString> named;
    const QStringList markers =
        folder.entryList({QStringLiteral("*-swap"), QStringLiteral("*-swap.stale-*")},
                         QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QString &name : markers) {
        QFile file(folder.filePath(name));
        if (!fileio::openExisting(file, nullptr) || file.size() > pairswap::kMaxMarkerSize)
            continue;
        pairswap::Marker m;
        if (pairswap::decode(file.readAll(), m))
            named.insert(m.work);
    }
    return named;
}

} // namespace

QString scratchTemplateFor(const QString &path)
{
    return QFileInfo(path).absolutePath() + QStringLiteral("/") + pairswap::scratchFolderPrefix() +
           QStringLiteral("%1-%2-XXXXXX").arg(QCoreApplication::applicationPid()).arg(hostTag());
}

namespace pairswap {

QString scratchFolderPrefix()
{
    return QStringLiteral(".wil-work-");
}

int removeDeadScratchFolders(const QString &libraryPath)
{
    const QDir folder = QFileInfo(libraryPath).absoluteDir();
    const QStringList candidates =
        folder.entryList({scratchFolderPrefix() + QStringLiteral("*")},
                         QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    if (candidates.isEmpty())
        return 0;
    static const QRegularExpression owned(
        QStringLiteral("^\\.wil-work-(\\d{1,19})-([0-9a-f]{8})-"));
    const QString host = hostTag();
    QSet<QString> named;
    bool namedRead = false;
    int removed = 0;
    for (const QString &name : candidates) {
        const QRegularExpressionMatch match = owned.match(name);
        if (!match.hasMatch() || match.captured(2) != host ||
            !processIsGone(match.captured(1).toLongLong()))
            continue;
        if (!namedRead) {
            named = foldersNamedByMarkers(folder);
            namedRead = true;
        }
        const QString path = folder.filePath(name);
        if (named.contains(name) || fileio::entryAt(path) != fileio::Entry::Directory)
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace pairswap
