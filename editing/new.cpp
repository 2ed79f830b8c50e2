#include "editing/new.h"

#include "editing/addone.h"
#include "editing/operationerror.h"
#include "editing/outpic.h"
#include "editing/pictureloader.h"
#include "library/editlock.h"
#include "library/extractrec.h"
#include "library/fileio.h"
#include "library/imagelimits.h"
#include "library/libraryedit.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "library/pairswap.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

// The 1024 bytes at offset 54 of a picture file: the colour table of an 8-bit bitmap with the
// usual header, copied as they are whatever the file holds; missing bytes are 0.
// A bitmap's 1024 bytes from offset 54 become the palette as they stand (bytes the file does not
// have count as 0). A PNG has nothing there that is a palette: its colour table is written in
// the library's order (blue, green, red, 0), and a PNG without one is refused rather than
// turned into a palette of whatever its compressed bytes happen to be.
std::optional<QByteArray> paletteBytesOf(const QString &picture, QString *error)
{
    QFile file(picture);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, QStringLiteral("%1: %2").arg(picture, file.errorString()));
        return std::nullopt;
    }
    const qint64 paletteSize = wilformat::LibraryFront::kPaletteSize;
    if (picture.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QImageReader reader(&file, "png");
        const QSize size = reader.size();
        const QImage image = size.isValid() && !imagelimits::isTooLarge(size.width(), size.height())
                                 ? reader.read()
                                 : QImage();
        const QVector<QRgb> table = image.colorTable();
        if (table.isEmpty()) {
            failWith(error, QCoreApplication::translate(
                                "new", "%1 has no colour table to take the palette from")
                                .arg(QDir::toNativeSeparators(picture)));
            return std::nullopt;
        }
        QByteArray bytes(paletteSize, '\0');
        for (int i = 0; i < qMin<int>(int(table.size()), int(paletteSize / 4)); ++i) {
            bytes[4 * i] = char(qBlue(table[i]));
            bytes[4 * i + 1] = char(qGreen(table[i]));
            bytes[4 * i + 2] = char(qRed(table[i]));
        }
        return bytes;
    }
    QByteArray bytes;
    if (file.size() > 54 && file.seek(54))
        bytes = file.read(paletteSize);
    bytes.append(QByteArray(paletteSize - bytes.size(), '\0'));
    return bytes;
}

bool writePalette(const QString &library, const QByteArray &palette, QString *error)
{
    QFile file(library);
    if (!file.open(QIODevice::ReadWrite))
        return failWith(error, QStringLiteral("%1: %2").arg(library, file.errorString()));
    return fileio::writeAt(file, wilformat::LibraryFront::kPaletteAt, palette, error) &&
           fileio::flush(file, error);
}

// Both paths name one file (also through a link, or by another letter case where the file
// system ignores it).
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo ia(a), ib(b);
    if (ia.exists() && ib.exists())
        return ia.canonicalFilePath() == ib.canonicalFilePath();
    return ia.absoluteFilePath() == ib.absoluteFilePath();
}

bool fillLibrary(TWIL &wil, const NewLibraryOptions &options, const outpic::PictureFolder &folder,
                 QString *error, const ProgressFn &progress)
{
    // One edit for the whole run: the scratch library is locked and proven once, not per image.
    LibraryEdit edit(wil);
    if (!edit.begin(error))
        return false;
    const QStringList &pictures = folder.pictures();
    const int total = int(pictures.size());
    if (progress)
        progress(0, total);
    for (int i = 0; i < total; ++i) {
        const QString path = folder.filePath(pictures[i]);
        FixedPlacement placement = options.placement;
        if (!options.fixedPlacement) {
            const outpic::PlacementFile file =
                outpic::readPlacementFile(folder.placementFileFor(pictures[i]));
            if (file.status == outpic::PlacementFile::TooShort ||
                file.status == outpic::PlacementFile::Unreadable)
                return failWith(error, file.error);
            placement = {file.placement.px, file.placement.py};
        }
        const LoadedPicture picture = loadPicture(path);
        if (picture.status == LoadedPicture::Unreadable)
            return failWith(error, picture.error);
        // An empty picture file loads as a null image: an empty image.
        if (!appendOnePicture(wil, picture.image, placement.px, placement.py, error,
                              options.compress))
            return false;
        if (progress)
            progress(i + 1, total);
    }
    return true;
}

} // namespace

bool createLibrary(const NewLibraryOptions &options, TWIL *openLibrary, QString *error,
                   const ProgressFn &progress, bool *replacedOpen, int *ignoredPngs)
{
    if (replacedOpen)
        *replacedOpen = false;
    const outpic::PictureFolder folder(options.pictureFolder);
    if (ignoredPngs)
        *ignoredPngs = int(folder.ignoredPictures().size());
    if (!folder.exists())
        return failWith(error, folder.error());
    const QString library = QFileInfo(options.libraryPath).absoluteFilePath();
    const QString index = indexFileNameFor(library);
    if (QFileInfo(index).fileName().compare(QFileInfo(library).fileName(), Qt::CaseInsensitive) ==
        0)
        return failWith(
            error, QCoreApplication::translate("new", "%1: a library cannot have its index's name")
                       .arg(QDir::toNativeSeparators(library)));
    if (!QFileInfo(library).absoluteDir().exists())
        return failWith(error,
                        QCoreApplication::translate("new", "%1: no such folder")
                            .arg(QDir::toNativeSeparators(QFileInfo(library).absolutePath())));
    // Another program's edit of a library this one replaces ends before this begins, and none
    // starts until the new pair is in place.
    EditLock lock(library);
    if (!lock.acquire(EditLock::kEditWaitMs, error))
        return false;
    const QStringList &pictures = folder.pictures();

    QTemporaryDir work(scratchTemplateFor(library));
    if (!work.isValid())
        return failWith(
            error, fileio::folderRefusal(QFileInfo(library).absolutePath(), work.errorString()));
    const QString newLibrary = work.filePath(QStringLiteral("new.wil"));
    const QString newIndex = work.filePath(QStringLiteral("new.WIX"));
    if (!Extractrec(QStringLiteral("exefile"), QStringLiteral("wil"), newLibrary, error) ||
        !Extractrec(QStringLiteral("exefile"), QStringLiteral("wix"), newIndex, error))
        return false;
    if (options.paletteFromFirst && !pictures.isEmpty()) {
        const auto palette = paletteBytesOf(folder.filePath(pictures[0]), error);
        if (!palette || !writePalette(newLibrary, *palette, error))
            return false;
    }

    {
        TWIL wil;
        QString notice;
        wil.setNotifier([&notice](const QString &text) { notice = text; });
        if (QString thrown; !openLibraryFile(wil, newLibrary, OpenMode::Editing, &thrown))
            return failWith(
                error,
                !thrown.isEmpty() ? thrown
                : notice.isEmpty()
                    ? QCoreApplication::translate("new", "%1: cannot be opened").arg(newLibrary)
                    : notice);
        if (!fillLibrary(wil, options, folder, error, progress))
            return false;
    }

    // The library open in the main window lets go of its files before they are replaced, and
    // comes back on the new ones.
    const bool replacing =
        openLibrary && openLibrary->isOpen() &&
        (sameFile(openLibrary->FileName, library) || sameFile(openLibrary->IndexFileName, index));
    const QString openName = replacing ? openLibrary->FileName : QString();
    if (replacing)
        openLibrary->Close();
    const bool swapped = replaceLibraryPair(newLibrary, library, newIndex, index, work, error);
    if (replacing) {
        openLibraryFile(*openLibrary, openName);
        if (replacedOpen)
            *replacedOpen = true;
    }
    return swapped;
}
