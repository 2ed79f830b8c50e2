#include "library/pairswap.h"

#include "library/editjournal.h"
#include "library/editlock.h"
#include "library/fileops.h"
#include "library/ownfiles.h"
#include "library/swapmarker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace pairswap;

namespace pairswap {

QString markerPathFor(const QString &libraryPath)
{
    return libraryPath + QStringLiteral("-swap");
}
} // namespace pairswap

bool replaceLibraryPair(const QString &newLibrary, const QString &library, const QString &newIndex,
                        const QString &index, QTemporaryDir &work, QString *error)
{
    const QFileInfo libraryInfo(library);
    const QString folder = libraryInfo.absolutePath();
    const QString workFolder = QFileInfo(work.path()).absoluteFilePath();
    Marker m;
    m.work = QFileInfo(workFolder).fileName();
    m.newLibrary = QFileInfo(newLibrary).fileName();
    m.newIndex = QFileInfo(newIndex).fileName();
    m.index = QFileInfo(index).fileName();
    if (!m.isValid() || QFileInfo(workFolder).absolutePath() != folder ||
        QFileInfo(index).absolutePath() != folder ||
        QFileInfo(newLibrary).absolutePath() != workFolder ||
        QFileInfo(newIndex).absolutePath() != workFolder) {
        if (error)
            *error = QCoreApplication::translate(
                         "pairswap", "%1: the new files must be made in a scratch folder beside it")
                         .arg(QDir::toNativeSeparators(library));
        return false;
    }

    EditLock lock(library);
    if (!lock.acquire(EditLock::kEditWaitMs, error))
        return false;
    // A marker left by an earlier swap is settled first; this swap's marker takes its name.
    if (pairswap::recover(library, error) == pairswap::Recovery::Failed)
        return false;

    // Dead edits' scratch folders go while no edit of this library can start.
    pairswap::removeDeadScratchFolders(library);

    m.hadLibrary = libraryInfo.exists();
    // The new files take the old ones' access rights (a shared library stays shared).
    if (m.hadLibrary)
        QFile::setPermissions(newLibrary, QFile::permissions(library));
    if (QFileInfo::exists(index))
        QFile::setPermissions(newIndex, QFile::permissions(index));

    // What the marker belongs to: the pair as it is and the pair that replaces it.
    for (const auto &[path, mark] :
         {std::pair{library, &m.oldLibrary}, std::pair{index, &m.oldIndex},
          std::pair{newLibrary, &m.newLibraryMark}, std::pair{newIndex, &m.newIndexMark}}) {
        if (!markOf(path, *mark)) {
            if (error)
                *error = QCoreApplication::translate("pairswap", "%1 cannot be read.")
                             .arg(QDir::toNativeSeparators(path));
            return false;
        }
    }

    // The new files and the marker are on the disk before anything is moved. The marker is a
    // new file: nothing standing under its name (a link above all) is written through.
    const QString marker = pairswap::markerPathFor(library);
    QString ignored;
    if (!fileio::flushFolder(workFolder, error))
        return false;
    QFile markerFile(marker);
    if (!fileio::createNew(markerFile, error)) {
        if (fileio::entryAt(marker) == fileio::Entry::File && error)
            error->append(QCoreApplication::translate(
                "pairswap", "; it is not a replacement marker of this program, "
                            "remove it to change the library"));
        return false;
    }
    if (!fileio::writeAt(markerFile, 0, encode(m), error) || !fileio::flush(markerFile, error) ||
        !fileio::flushFolder(folder, error)) {
        markerFile.close();
        fileio::remove(marker, &ignored);
        return false;
    }
    markerFile.close();

    QString why;
    // Puts the old pair back the way Open would after a crash.
    const auto undo = [&]() {
        QString undoError;
        if (pairswap::recover(library, &undoError) == pairswap::Recovery::Failed) {
            work.setAutoRemove(false);
            why += QCoreApplication::translate("pairswap",
                                               "; %1. Opening the library again puts it back.")
                       .arg(undoError);
        }
        if (error)
            *error = why;
        return false;
    };
    // A journal left by an interrupted edit of the old pair would be played back over the new
    // one at its next opening: it goes aside with the old library.
    const QString journal = EditJournal::pathFor(library);
    if (QFileInfo::exists(journal) &&
        !fileio::rename(journal, QDir(workFolder).filePath(keptJournalName()), &why))
        return undo();
    if (m.hadLibrary &&
        !fileio::rename(library, QDir(workFolder).filePath(keptLibraryName(library)), &why))
        return undo();
    if (!fileio::rename(newLibrary, library, &why) || !fileio::rename(newIndex, index, &why))
        return undo();
    // The new pair is in place. A marker that cannot be removed now is removed by the next
    // Open, which finds nothing left to undo.
    if (fileio::flushFolder(folder, &ignored))
        fileio::remove(marker, &ignored);
    return true;
}
