#include "editing/imagesave.h"

#include "library/imagelimits.h"
#include "library/mywil.h"

#include <QFileInfo>
#include <QSaveFile>

ImageSaveResult saveImageAsBitmap(TWIL &wil, int n, const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    for (const QString &own : {wil.FileName, wil.IndexFileName})
        if (!own.isEmpty() && QFileInfo(own).absoluteFilePath() == target)
            return {ImageSaveResult::OwnFile, {}};

    const RecordInfo info = wil.inspectRecord(n);
    // A forged header would cost gigabytes before the inflate finds out.
    if (info.hasPixels() && imagelimits::isTooLarge(info.width, info.height))
        return {ImageSaveResult::TooLarge, imagelimits::tooLargeText(info.width, info.height)};
    if (info.kind == RecordInfo::Invalid)
        return {ImageSaveResult::Undecodable, {}};
    wil.LoadBitmap(n);
    // The component keeps the previous picture when a record does not decode: saving it would
    // export the wrong image.
    if (!wil.lastDecodeOk())
        return {ImageSaveResult::Undecodable, {}};

    const QByteArray bytes = encodeBitmap16(wil.currentBitmap());
    // Written whole or not at all: a failed save never leaves a truncated picture behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {ImageSaveResult::WriteFailed, file.errorString()};
    return {ImageSaveResult::Saved, {}};
}
