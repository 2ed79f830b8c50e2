/*
 * Builds translated messages saying that one image or a range of images is out of range, with its
 * own wording when `last` is below 0.
 */
#include "library/rangetexts.h"

#include <QCoreApplication>

QString imageOutOfRange(qint64 n, qint64 last)
{
    if (last < 0)
        return QCoreApplication::translate("library",
                                           "image %1 out of range: the library has no images")
            .arg(n);
    // With n = 12 and last = 9 this gives "image 12 out of range (0-9)".
    return QCoreApplication::translate("library", "image %1 out of range (0-%2)").arg(n).arg(last);
}

QString imagesOutOfRange(qint64 first, qint64 end, qint64 last)
{
    if (last < 0)
        return QCoreApplication::translate("library",
                                           "images %1-%2 out of range: the library has no images")
            .arg(first)
            .arg(end);
    return QCoreApplication::translate("library", "images %1-%2 out of range (0-%3)")
        .arg(first)
        .arg(end)
        .arg(last);
}
