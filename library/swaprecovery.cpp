#include "library/swaprecovery.h"

#include "library/editjournal.h"
#include "library/fileops.h"
#include "library/ownfiles.h"
#include "library/pairswap.h"
#include "library/swapmarker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pairswap {

namespace {

bool exists(const QString &path)
{
    return fileio::entryAt(path) != fileio::Entry::Missing;
}

// Whether the files the marker names are those of its swap. Until the new index is in, the old
// index is in place, the old library is in place or kept aside (or back in place: a backup of
// it restored), and the new library waits in the scratch folder or is in place; after that,
// the new pair is in place. Anything else was put there since, and the undo would destroy it.
bool belongsToSwap(const Marker &m, const QDir &folder, const QDir &work, const QString &library)
{
    const QString kept = work.filePath(keptLibraryName(library));
    const QString newLibrary = work.filePath(m.newLibrary);
    const QString newIndex = work.filePath(m.newIndex);
    const FileMark inPlace = markOf(library);
    const FileMark index = markOf(folder.filePath(m.index));
    if (!exists(newIndex))
        return inPlace == m.newLibraryMark && index == m.newIndexMark;
    if (fileio::entryAt(work.path()) != fileio::Entry::Directory || !(index == m.oldIndex) ||
        !(markOf(newIndex) == m.newIndexMark))
        return false;
    if (exists(newLibrary) && !(markOf(newLibrary) == m.newLibraryMark))
        return false;
    const FileMark none;
    if (exists(kept))
        return markOf(kept) == m.oldLibrary &&
               (inPlace == none || inPlace == m.oldLibrary || inPlace == m.newLibraryMark);
    // Nothing kept aside: the old library never left, or there was none.
    return m.hadLibrary ? inPlace == m.oldLibrary : inPlace == none || inPlace == m.newLibraryMark;
}

} // namespace

Recovery recover(const QString &libraryPath, QString *error)
{
    const QString markerPath = markerPathFor(libraryPath);
    if (fileio::entryAt(markerPath) == fileio::Entry::Missing)
        return Recovery::None;
    QFile file(markerPath);
    QString why;
    if (!fileio::openExisting(file, &why)) {
        if (error)
            *error = QCoreApplication::translate(
                         "pairswap", "%1, not a replacement marker; the library cannot be changed "
                                     "while it is there.")
                         .arg(why);
        return Recovery::Failed;
    }
    // A file of that name that is not a marker of ours is left alone.
    if (file.size() > kMaxMarkerSize)
        return Recovery::None;
    const QByteArray bytes = file.readAll();
    file.close();
    if (isForeign(bytes))
        return Recovery::None;
    Marker m;
    if (!decode(bytes, m)) {
        // Cut short while it was written: nothing had been moved yet.
        if (!fileio::remove(markerPath, &why)) {
            if (error)
                *error = why;
            return Recovery::Failed;
        }
        return Recovery::Cleaned;
    }

    const QDir folder = QFileInfo(libraryPath).absoluteDir();
    const QDir work(folder.filePath(m.work));
    const QString newIndex = work.filePath(m.newIndex);
    const QString kept = work.filePath(keptLibraryName(libraryPath));
    const QString keptJournal = work.filePath(keptJournalName());
    if (!belongsToSwap(m, folder, work, libraryPath)) {
        // Whatever stands there now is not what the swap left: moving the old library back
        // would destroy it. The scratch folder stays too, as it may hold the only copy of the
        // old library.
        QString aside;
        if (!fileio::moveAside(markerPath, folder.absolutePath(), &aside, &why)) {
            if (error)
                *error = QCoreApplication::translate(
                             "pairswap", "%1 does not belong to the library and index now in "
                                         "place, and it cannot be moved aside: %2")
                             .arg(QDir::toNativeSeparators(markerPath), why);
            return Recovery::Failed;
        }
        if (error)
            *error =
                QCoreApplication::translate(
                    "pairswap", "%1 was left by a replacement of %2 that was cut short, but "
                                "the files now in place are not those it was made for (a "
                                "backup or another library copied over them). Nothing was "
                                "moved back: the marker was moved aside to %3, and the "
                                "scratch folder %4 it names is kept, as it may hold the "
                                "only copy of the old library. The library was not changed.")
                    .arg(QDir::toNativeSeparators(markerPath),
                         QDir::toNativeSeparators(libraryPath), QDir::toNativeSeparators(aside),
                         QDir::toNativeSeparators(work.path()));
        return Recovery::Stale;
    }
    bool undone = false;
    auto failed = [&](const QString &reason) {
        if (error)
            *error = QCoreApplication::translate(
                         "pairswap", "%1: an interrupted replacement of the library could not be "
                                     "undone (%2); the old library is kept in %3")
                         .arg(QDir::toNativeSeparators(libraryPath), reason,
                              QDir::toNativeSeparators(work.path()));
        return Recovery::Failed;
    };
    // The new index is moved in last: while it is still in the scratch folder, the old index is
    // in place and the old library is either in place or kept aside.
    if (exists(newIndex)) {
        if (exists(keptJournal)) {
            if (!fileio::rename(keptJournal, EditJournal::pathFor(libraryPath), &why))
                return failed(why);
            undone = true;
        }
        if (exists(kept)) {
            if (!fileio::rename(kept, libraryPath, &why))
                return failed(why);
            undone = true;
        } else if (!m.hadLibrary && !exists(work.filePath(m.newLibrary)) && exists(libraryPath)) {
            // There was no library before, and the new one had already been moved in.
            if (!fileio::remove(libraryPath, &why))
                return failed(why);
            undone = true;
        }
        if (!fileio::flushFolder(folder.absolutePath(), &why) || !fileio::remove(newIndex, &why))
            return failed(why);
    }
    if (fileio::entryAt(work.path()) == fileio::Entry::Directory)
        QDir(work).removeRecursively();
    if (!fileio::remove(markerPath, &why)) {
        if (error)
            *error = why;
        return Recovery::Failed;
    }
    return undone ? Recovery::RolledBack : Recovery::Cleaned;
}

} // namespace pairswap
