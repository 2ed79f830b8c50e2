/*
 * Accepts a drag only when it carries exactly one URL, a local file with suffix "wil" in any
 * letter case; otherwise no path.
 */
#include "viewer/librarydrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

std::optional<QString> droppedLibrary(const QMimeData &data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return std::nullopt;
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("wil"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return path;
}
