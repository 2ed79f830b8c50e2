#include "editing/addone.h"

#include "editing/operationerror.h"
#include "editing/paletteimage.h"
#include "library/libraryedit.h"
#include "library/mywil.h"
#include "library/recordsplice.h"

#include <QCoreApplication>

bool appendOnePicture(TWIL &wil, const QImage &picture, qint16 px, qint16 py, QString *error)
{
    const bool ok = picture.isNull() ? wil.AddEmpty() : wil.AddBitmap(picture, px, py);
    return ok || failWith(error, wil.errorString());
}

bool insertOnePicture(TWIL &wil, const QImage &picture, qint16 px, qint16 py, int at,
                      QString *error, const ProgressFn &progress)
{
    LibraryEdit edit(wil);
    if (!edit.begin(error))
        return false;
    // A current image left behind the last one (after a removal) inserts behind the last.
    const int position = std::clamp(at, 0, wil.ImageCount());
    const QByteArray record =
        PaletteImage(wil.colorTable()).recordOf(picture, px, py, wil.OffSet > 0);
    if (record.isEmpty())
        return failWith(error, QCoreApplication::translate(
                                   "addone", "a picture of %1 x %2 is too large for a record")
                                   .arg(picture.width())
                                   .arg(picture.height()));
    return spliceRecords(wil, position, 0, {record}, error, progress);
}
