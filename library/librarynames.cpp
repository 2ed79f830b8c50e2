/*
 * Derives a library's base name and finds its index file beside it, exact name first, then a match
 * that ignores letter case.
 */
#include "library/librarynames.h"

#include <QDir>
#include <QFileInfo>

QString BaseFileName(const QString &path)
{
    qsizetype sep = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    sep = qMax(sep, path.lastIndexOf(u'\\'));
#endif
    const QString name = path.mid(sep + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return name;
    const QString ext = name.mid(dot);
    // Cut at the first occurrence of the last extension: "x.wil.wil" finds ".wil" at index 1,
    // leaving "x".
    return name.left(name.indexOf(ext));
}

QString indexFileNameFor(const QString &libraryPath)
{
    qsizetype sep = libraryPath.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    sep = qMax(sep, libraryPath.lastIndexOf(u'\\'));
#endif
    const QString folder = libraryPath.left(sep + 1);
    const QString name = BaseFileName(libraryPath) + QStringLiteral(".WIX");
    const QString exact = folder + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList candidates =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &candidate : candidates)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return folder + candidate;
    return exact;
}
