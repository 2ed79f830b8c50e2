#include "editing/addpic.h"

#include "editing/operationerror.h"
#include "editing/orderedbatch.h"
#include "editing/paletteimage.h"
#include "editing/pictureloader.h"
#include "library/editjournal.h"
#include "library/fileio.h"
#include "library/libraryedit.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "library/rangetexts.h"
#include "library/recordappend.h"
#include "library/recordencoder.h"
#include "library/recordsplice.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace addpic {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The picture at `path` in `image`: a missing one is a black pixel, a zero-length one (an
// image without pixels, as export writes it) a null image. False with the loader's reason
// when the file is there but damaged, too large or not a picture: making it black would pass
// a damaged picture off as imported.
bool loadedOrMissing(const QString &path, QImage &image, QString *error)
{
    const LoadedPicture loaded = loadPicture(path);
    if (loaded.status == LoadedPicture::Unreadable && QFileInfo::exists(path)) {
        return failWith(error, loaded.error);
    }
    image = loaded.status == LoadedPicture::Loaded  ? loaded.image
            : loaded.status == LoadedPicture::Empty ? QImage()
                                                    : blackPixel();
    return true;
}

// The folder was read when the window checked the input; it may have gone since.
bool folderStillThere(const outpic::PictureFolder &folder, QString *error)
{
    if (QFileInfo(folder.path()).isDir())
        return true;
    return failWith(
        error,
        QCoreApplication::translate("addpic", "%1: no such folder").arg(native(folder.path())));
}

// An edit from a folder: refused for a library that may not be changed, then for a folder
// that has gone, before the lock is taken.
bool beginFolderEdit(TWIL &wil, LibraryEdit &edit, const outpic::PictureFolder &folder,
                     QString *error)
{
    return wil.canEdit(error) && folderStillThere(folder, error) && edit.begin(error);
}

// Close and open again, so that count, offsets and header are read afresh.
bool reopen(TWIL &wil, QString *error)
{
    if (QString thrown; !reopenLibraryFile(wil, &thrown)) {
        return failWith(error, !thrown.isEmpty() ? thrown
                                                 : QCoreApplication::translate(
                                                       "addpic", "%1: cannot be opened again")
                                                       .arg(native(wil.FileName)));
    }
    return true;
}

InputRefusal checkRange(const TWIL &wil, const Request &request, const QString &message, Plan &plan)
{
    const int last = wil.ImageCount() - 1;
    const auto &s = request.start;
    const auto &e = request.end;
    if (!s || *s < 0 || *s > last)
        return InputRefusal::refused(message, QStringLiteral("editBegin"));
    if (!e || *e < 0 || *e > last || *e < *s)
        return InputRefusal::refused(message, QStringLiteral("EditEnd"));
    plan.start = *s;
    plan.end = *e;
    return {};
}

} // namespace

bool pictureRecord(const PaletteImage &palette, const QString &picturePath,
                   const QString &placementPath, const PlacementRule &placement,
                   bool secondPlacement, QByteArray &record, QString *error, bool compress)
{
    FixedPlacement where = placement.fixed;
    if (placement.fromFiles) {
        const outpic::PlacementFile file = outpic::readPlacementFile(placementPath);
        switch (file.status) {
        case outpic::PlacementFile::Missing:
            where = {};
            break;
        case outpic::PlacementFile::Read:
            where = {file.placement.px, file.placement.py};
            break;
        case outpic::PlacementFile::TooShort:
        case outpic::PlacementFile::Unreadable:
            return failWith(error, file.error);
        }
    }
    QImage image;
    if (!loadedOrMissing(picturePath, image, error))
        return false;
    const bool fits =
        compress ? recordencoder::fitsCompressed16(image) : PaletteImage::fitsRecord(image.size());
    if (!image.isNull() && !fits) {
        return failWith(error,
                        QCoreApplication::translate(
                            "addpic", "%1: a picture of %2 x %3 pixels does not fit a record")
                            .arg(native(picturePath))
                            .arg(image.width())
                            .arg(image.height()));
    }
    if (!compress) {
        record = palette.recordOf(image, where.px, where.py, secondPlacement);
        return true;
    }
    record = image.isNull() ? emptyRecordBytes()
                            : recordencoder::compressed16(image, where.px, where.py);
    return !record.isEmpty() || failWith(error, QCoreApplication::translate(
                                                    "TWIL", "Too little memory for the picture."));
}

namespace {

// Makes the record of each picture (pictureRecord) on all cores and hands them to
// take(k, record) one after another in the order of the list. Stops at the first picture that
// cannot become a record, with its reason in `error`, or when take returns false (take says
// why). Only a window of records is held at a time, however long the list.
bool makeRecords(const TWIL &wil, const outpic::PictureFolder &folder, const QStringList &pictures,
                 const PlacementRule &placement, bool compress,
                 const std::function<bool(qsizetype k, QByteArray &record)> &take, QString *error)
{
    const PaletteImage palette(wil.colorTable());
    const bool second = wil.OffSet > 0;
    struct Made
    {
        bool ok = false;
        QByteArray record;
        QString error;
    };
    const OrderedBatch batch;
    std::vector<Made> made(size_t(batch.window()));
    // The folder finds placement files through a listing it reads on first use.
    std::mutex folderLookUp;
    return batch.run(
        pictures.size(),
        [&](qsizetype k, int slot) {
            QString placementPath;
            if (placement.fromFiles) {
                std::lock_guard lock(folderLookUp);
                placementPath = folder.placementFileFor(pictures[k]);
            }
            Made &m = made[size_t(slot)];
            m.ok = pictureRecord(palette, folder.filePath(pictures[k]), placementPath, placement,
                                 second, m.record, &m.error, compress);
        },
        [&](qsizetype k, int slot) {
            Made &m = made[size_t(slot)];
            if (!m.ok) {
                return failWith(error, m.error);
            }
            const bool taken = take(k, m.record);
            m.record = {};
            return taken;
        });
}

} // namespace

InputRefusal check(const TWIL &wil, const Request &request, Plan &plan)
{
    Plan p;
    p.source = request.source;
    p.operation = request.operation;
    p.placement = request.placement;
    p.compress = request.compress;
    if (!wil.isOpen())
        return InputRefusal::refused(outpicmsg::openLibraryFirst());

    if (request.source == Source::PlacementsOnly) {
        if (request.folder.isEmpty() && request.placement.fromFiles)
            return InputRefusal::refused(editmsg::noPictureFolder());
        if (const InputRefusal r = checkRange(wil, request, editmsg::badFormat(), p); !r.accepted())
            return r;
        if (request.placement.fromFiles) {
            p.folder.emplace(request.folder);
            // A folder that vanished would silently give every image (0, 0).
            if (!p.folder->exists())
                return InputRefusal::failed(p.folder->error());
        }
        plan = std::move(p);
        return {};
    }

    if (request.folder.isEmpty())
        return InputRefusal::refused(editmsg::noPictureFolder());
    p.folder.emplace(request.folder);
    if (!p.folder->exists())
        return InputRefusal::failed(p.folder->error());
    const bool needsRange =
        request.source == Source::PicturesOnly || request.operation != Operation::Append;
    if (needsRange) {
        if (const InputRefusal r = checkRange(wil, request, editmsg::badNumber(), p);
            !r.accepted())
            return r;
        const bool countsPictures =
            request.source == Source::PicturesOnly || request.operation == Operation::Replace;
        if (countsPictures && p.folder->pictures().size() < qint64(p.end) - p.start + 1)
            return InputRefusal::refused(addpicmsg::tooFewPictures(), QStringLiteral("EditEnd"));
    }
    plan = std::move(p);
    return {};
}

bool run(TWIL &wil, const Plan &plan, const ProgressFn &progress, QString *error)
{
    switch (plan.source) {
    case Source::PicturesAndPlacements:
        switch (plan.operation) {
        case Operation::Append:
            return Add(wil, *plan.folder, plan.folder->pictures(), plan.placement, progress, error,
                       plan.compress);
        case Operation::Insert:
            return InSert(wil, *plan.folder, plan.folder->pictures(), plan.placement, plan.start,
                          progress, error, plan.compress);
        case Operation::Replace:
            return Replace(wil, *plan.folder, plan.folder->pictures(), plan.placement, plan.start,
                           plan.end, progress, error, plan.compress);
        }
        break;
    case Source::PicturesOnly:
        return AddPic(wil, *plan.folder, plan.start, plan.end, progress, error, plan.compress);
    case Source::PlacementsOnly:
        return AddXy(wil, plan.folder ? &*plan.folder : nullptr, plan.placement, plan.start,
                     plan.end, progress, error);
    }
    return false;
}

bool Add(TWIL &wil, const outpic::PictureFolder &folder, const QStringList &pictures,
         const PlacementRule &placement, const ProgressFn &progress, QString *error, bool compress)
{
    LibraryEdit edit(wil);
    if (!beginFolderEdit(wil, edit, folder, error))
        return false;
    const QString indexPath = wil.IndexFileName;
    if (!QFileInfo(indexPath).isFile()) {
        return failWith(error,
                 QCoreApplication::translate("addpic", "%1: no such file").arg(native(indexPath)));
    }
    const int oldCount = wil.ImageCount();
    const qsizetype count = pictures.size();
    if (qint64(oldCount) + count > std::numeric_limits<qint32>::max()) {
        return failWith(error, QCoreApplication::translate("addpic", "too many images"));
    }
    RecordAppend append(wil);
    QString why;
    if (!append.begin(count, &why))
        return failWith(error, why);
    auto fail = [&](const QString &message) {
        if (!append.rollBack())
            return failWith(error, QCoreApplication::translate(
                                       "addpic", "%1 (the files could not all be put back as "
                                                 "they were: the next Open undoes the edit)")
                                       .arg(message));
        return failWith(error, message);
    };

    const bool written = makeRecords(
        wil, folder, pictures, placement, compress,
        [&](qsizetype k, QByteArray &record) {
            if (progress)
                progress(int(k), int(count));
            if (append.nextOffset() > std::numeric_limits<qint32>::max()) {
                why =
                    QCoreApplication::translate("addpic", "%1: the library would grow beyond 2 GB")
                        .arg(native(wil.FileName));
                return false;
            }
            return append.append(record, &why);
        },
        &why);
    if (!written)
        return fail(why);
    if (progress)
        progress(int(count), int(count));
    if (!append.finish(&why))
        return fail(why);
    return reopen(wil, error);
}

namespace {

// The second half of a batch that made its records first: splices them in place of
// `removeCount` images from `first` as one edit, then reopens the library.
bool writeRecords(TWIL &wil, int first, int removeCount, const QList<QByteArray> &records,
                  const ProgressFn &progress, QString *error)
{
    const int made = int(records.size());
    if (!spliceRecords(wil, first, removeCount, records, error, secondHalfOf(progress, made)))
        return false;
    if (progress)
        progress(2 * made, 2 * made);
    return reopen(wil, error);
}

// Makes the records of `pictures` first, then splices them in place of `removeCount` images
// from `first`: nothing is written before every picture has become a record.
bool spliceFolder(TWIL &wil, const outpic::PictureFolder &folder, const QStringList &pictures,
                  const PlacementRule &placement, int first, int removeCount, bool compress,
                  const ProgressFn &progress, QString *error)
{
    LibraryEdit edit(wil);
    if (!beginFolderEdit(wil, edit, folder, error))
        return false;
    const int count = int(pictures.size());
    // Half of the bar for making the records, half for moving the rest of the library.
    const int maximum = 2 * count;
    if (progress)
        progress(0, maximum);
    QList<QByteArray> records;
    records.reserve(count);
    const bool made = makeRecords(
        wil, folder, pictures, placement, compress,
        [&](qsizetype k, QByteArray &record) {
            records.append(std::move(record));
            if (progress)
                progress(int(k) + 1, maximum);
            return true;
        },
        error);
    if (!made)
        return false;
    return writeRecords(wil, first, removeCount, records, progress, error);
}

} // namespace

bool InSert(TWIL &wil, const outpic::PictureFolder &folder, const QStringList &pictures,
            const PlacementRule &placement, int start, const ProgressFn &progress, QString *error,
            bool compress)
{
    if (start < 0 || start > wil.ImageCount()) {
        return failWith(error, imageOutOfRange(start, wil.ImageCount()));
    }
    return spliceFolder(wil, folder, pictures, placement, start, 0, compress, progress, error);
}

bool Replace(TWIL &wil, const outpic::PictureFolder &folder, const QStringList &pictures,
             const PlacementRule &placement, int start, int end, const ProgressFn &progress,
             QString *error, bool compress)
{
    if (start < 0 || end < start || end >= wil.ImageCount()) {
        return failWith(error, imagesOutOfRange(start, end, wil.ImageCount() - 1));
    }
    const qsizetype count = qint64(end) - start + 1;
    if (pictures.size() < count) {
        return failWith(error, addpicmsg::tooFewPictures());
    }
    return spliceFolder(wil, folder, pictures.first(count), placement, start, int(count), compress,
                        progress, error);
}

bool AddPic(TWIL &wil, const outpic::PictureFolder &folder, int start, int end,
            const ProgressFn &progress, QString *error, bool compress)
{
    LibraryEdit edit(wil);
    if (!beginFolderEdit(wil, edit, folder, error))
        return false;
    const int count = std::max(end - start + 1, 0);
    // The new pixels are made into records first, then written as one edit: a crash leaves
    // all the old pictures or all the new ones. Half of the bar for each part.
    const int maximum = 2 * count;
    if (progress)
        progress(0, maximum);
    QList<QByteArray> records;
    records.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int n = start + k;
        QImage image;
        if (!loadedOrMissing(folder.numberedPicture(n), image, error))
            return false;
        QByteArray record = wil.replacementRecord(n, image);
        if (record.isEmpty()) {
            return failWith(
                error,
                wil.errorString().isEmpty()
                    ? QCoreApplication::translate("addpic", "image %1 cannot be replaced").arg(n)
                    : wil.errorString());
        }
        // The component makes 16-bit records (and the empty one, which stays as it is).
        if (compress && record.size() != wilformat::EmptyRecord::kSize) {
            record = recordencoder::compressRecord16(record);
            if (record.isEmpty())
                return failWith(
                    error,
                    QCoreApplication::translate("addpic", "image %1 cannot be replaced").arg(n));
        }
        records.append(std::move(record));
        if (progress)
            progress(k + 1, maximum);
    }
    return count == 0 || writeRecords(wil, start, count, records, progress, error);
}

bool AddXy(TWIL &wil, const outpic::PictureFolder *folder, const PlacementRule &placement,
           int start, int end, const ProgressFn &progress, QString *error)
{
    if (!wil.canEdit(error))
        return false;
    LibraryEdit edit(wil);
    if (!edit.begin(error))
        return false;
    if (placement.fromFiles && !folder) {
        return failWith(error, editmsg::noPictureFolder());
    }
    const int count = std::max(end - start + 1, 0);
    if (progress)
        progress(0, count);
    // The placements are read first, then written as one journaled edit: a crash leaves all
    // the old placements or all the new. A placement file that ends the run still lets the
    // images before it take theirs.
    QVector<TWIL::PlacementWrite> writes;
    QString stoppedBy;
    for (int k = 0; k < count; ++k) {
        const int n = start + k;
        FixedPlacement where;
        if (placement.fromFiles) {
            const outpic::PlacementFile file =
                outpic::readPlacementFile(folder->numberedPlacement(n));
            if (file.status == outpic::PlacementFile::TooShort ||
                file.status == outpic::PlacementFile::Unreadable) {
                stoppedBy = file.error;
                break;
            }
            where = {file.placement.px, file.placement.py};
        } else {
            where = placement.fixed;
        }
        writes.append({n, where.px, where.py});
    }
    bool notPutBack = false;
    if (wil.setPlacements(
            writes,
            [&](int done) {
                if (progress)
                    progress(done, count);
            },
            &notPutBack)) {
        if (stoppedBy.isEmpty())
            return true;
        return failWith(error, stoppedBy);
    }
    QString why = wil.errorString();
    if (notPutBack)
        why += QCoreApplication::translate(
            "addpic", " (the old placements could not all be put back: the next Open "
                      "does)");
    return failWith(error, why);
}
} // namespace addpic
