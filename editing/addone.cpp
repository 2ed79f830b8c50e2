/*
 * Writes one picture into the open library, either behind its last image or at a given position.
 * Appending without compression, or appending a picture at most one pixel wide or high, goes
 * through the component's own AddEmpty or AddBitmap. Every other case builds the record bytes
 * inside a LibraryEdit and hands them to spliceRecords with nothing removed. An empty record from
 * encoding is reported as a picture too large for a record.
 */
#include "editing/addone.h"

#include "editing/operationerror.h"
#include "editing/paletteimage.h"
#include "library/libraryedit.h"
#include "library/mywil.h"
#include "library/recordencoder.h"
#include "library/recordsplice.h"

#include <QCoreApplication>

namespace {

bool tooLarge(const QImage &picture, QString *error)
{
    // Fills `error` through failWith and returns its result, so callers can return it directly as
    // their failure.
    return failWith(error, QCoreApplication::translate(
                               "addone", "a picture of %1 x %2 is too large for a record")
                               .arg(picture.width())
                               .arg(picture.height()));
}

} // namespace

bool appendOnePicture(TWIL &wil, const QImage &picture, qint16 px, qint16 py, QString *error,
                      bool compress)
{
    // What the component's append makes an empty image stays one when compressed.
    if (compress && picture.width() > 1 && picture.height() > 1) {
        // Only the splice path needs the edit lock; the component's own append below runs without
        // one.
        LibraryEdit edit(wil);
        if (!edit.begin(error))
            return false;
        const QByteArray record = recordencoder::compressed16(picture, px, py);
        if (record.isEmpty())
            return tooLarge(picture, error);
        // Splicing at ImageCount with zero removed puts the record behind the last image.
        return spliceRecords(wil, wil.ImageCount(), 0, {record}, error);
    }
    const bool ok = picture.isNull() ? wil.AddEmpty() : wil.AddBitmap(picture, px, py);
    // On failure the component's own errorString becomes the reason.
    return ok || failWith(error, wil.errorString());
}

bool insertOnePicture(TWIL &wil, const QImage &picture, qint16 px, qint16 py, int at,
                      QString *error, const ProgressFn &progress, bool compress)
{
    LibraryEdit edit(wil);
    if (!edit.begin(error))
        return false;
    // A current image left behind the last one (after a removal) inserts behind the last.
    const int position = std::clamp(at, 0, wil.ImageCount());
    // Without compression the second placement is written when OffSet > 0. With compression a null
    // picture becomes the fixed empty record.
    const QByteArray record =
        !compress ? PaletteImage(wil.colorTable()).recordOf(picture, px, py, wil.OffSet > 0)
        : picture.isNull() ? emptyRecordBytes()
                           : recordencoder::compressed16(picture, px, py);
    if (record.isEmpty())
        return tooLarge(picture, error);
    return spliceRecords(wil, position, 0, {record}, error, progress);
}
