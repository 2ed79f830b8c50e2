#include "library/fileerrors.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <cerrno>
#include <cstring>

namespace fileio {

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool isFullDiskError(int err)
{
#ifdef EDQUOT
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

QString writeFailureReason(int err)
{
    return isFullDiskError(err) ? fullDiskWords() : systemReason(err);
}

// Qt loses the system's reason for data its buffer held ("Unknown error"), and a full disk is
// said in plain words.
QString reasonFor(const QFileDevice &f, int err)
{
    const QString said = f.errorString();
    if (said == systemReason(ENOSPC))
        return fullDiskWords();
    const bool vague = said.isEmpty() || said == QLatin1String("Unknown error");
    if (vague && isFullDiskError(err))
        return fullDiskWords();
    if (vague && err != 0)
        return systemReason(err);
    return said;
}

QString describe(const QFileDevice &f)
{
    const int err = errno;
    return QStringLiteral("%1: %2").arg(f.fileName(), reasonFor(f, err));
}

} // namespace fileio
