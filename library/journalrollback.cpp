/*
 * Replays a complete journal over its library and index, and decides what Open does with a journal
 * it finds: discard it, move it aside or play it back. recover parses the journal and opens the
 * pair read-write and unbuffered. It then uses matches to check that the pair is the one the
 * journal was taken from, and only then calls playBack. The journal is removed only after a
 * successful playback, followed by a flush of the folder.
 */
#include "library/journalrollback.h"

#include "library/fileops.h"
#include "library/journalidentity.h"
#include "library/ownfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace journal {

bool playBack(QFileDevice &j, const Parsed &p, QFileDevice &library, QFileDevice *index,
              QString *error)
{
    // The index is needed whenever the journal records an old size for it (indexSize >= 0).
    if (p.indexSize >= 0 && !index) {
        if (error)
            *error = QCoreApplication::translate("EditJournal", "The index file cannot be opened.");
        return false;
    }
    QByteArray buf;
    for (const Range &r : p.ranges) {
        QFileDevice &target = r.target == EditJournal::Library ? library : *index;
        // Each range is copied in chunkSize() pieces through one reused buffer, so a large range
        // never needs its whole length in memory.
        for (qint64 done = 0; done < r.length;) {
            const qint64 n = qMin(chunkSize(), r.length - done);
            buf.resize(n);
            if (!fileio::readAt(j, r.dataAt + done, buf.data(), n)) {
                if (error)
                    *error = QCoreApplication::translate("EditJournal",
                                                         "The edit journal cannot be read.");
                return false;
            }
            if (!fileio::writeAt(target, r.pos + done, buf, error))
                return false;
            done += n;
        }
    }
    // Sizes come last, after every range is written back: a file that grew during the edit is cut
    // back to its old size, index before library, each flushed.
    if (p.indexSize >= 0 &&
        (!fileio::resize(*index, p.indexSize, error) || !fileio::flush(*index, error)))
        return false;
    return fileio::resize(library, p.librarySize, error) && fileio::flush(library, error);
}

EditJournal::Recovery recover(const QString &libraryPath, const QString &indexPath, QString *error)
{
    using Recovery = EditJournal::Recovery;
    const QString journalPath = EditJournal::pathFor(libraryPath);
    // Only a missing entry means there is no journal; anything else under that name is examined.
    if (fileio::entryAt(journalPath) == fileio::Entry::Missing)
        return Recovery::None;
    const QString native = QDir::toNativeSeparators(journalPath);
    QFile j(journalPath);
    QString why;
    if (!fileio::openExisting(j, &why)) {
        // A directory, a link or a FIFO under the journal's name: not ours to read or remove,
        // and no edit can make its journal while it stands there.
        if (error)
            *error = QCoreApplication::translate(
                         "EditJournal", "%1, not an edit journal; the library cannot be changed "
                                        "while it is there.")
                         .arg(why);
        return Recovery::Failed;
    }
    Parsed p;
    const Parse parsed = parse(j, p);
    // A cut-short journal was never followed by overwriting, so the pair is as it was before the
    // edit and the journal is just removed.
    if (parsed == Parse::Incomplete) {
        j.close();
        if (!fileio::remove(journalPath, &why)) {
            if (error)
                *error = why;
            return Recovery::Failed;
        }
        return Recovery::Discarded;
    }
    QFile library(libraryPath);
    QFile index(indexPath);
    // An Unidentified journal is never played back, so no index is opened for it.
    const bool needsIndex = parsed == Parse::Complete && p.indexSize >= 0;
    // An index file that does not exist is not opened here; the check below then fails and the
    // journal counts as not belonging.
    if (!library.open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
        (needsIndex && index.exists() &&
         !index.open(QIODevice::ReadWrite | QIODevice::Unbuffered))) {
        if (error)
            *error = QCoreApplication::translate(
                         "EditJournal", "%1 holds an interrupted edit that cannot be undone: %2")
                         .arg(libraryPath,
                              library.isOpen() ? index.errorString() : library.errorString());
        return Recovery::Failed;
    }
    // Played back only over the files it was made from, as they were before the edit or
    // part-way through it.
    const bool belongs =
        parsed == Parse::Complete &&
        matches(library, EditJournal::Library, p.ranges, p.identity[EditJournal::Library]) &&
        (!needsIndex || (index.isOpen() && matches(index, EditJournal::Index, p.ranges,
                                                   p.identity[EditJournal::Index])));
    if (!belongs) {
        // Every handle is closed before the journal is moved, and neither file has been written.
        j.close();
        library.close();
        index.close();
        QString aside;
        if (!fileio::moveAside(journalPath, QFileInfo(libraryPath).absolutePath(), &aside, &why)) {
            if (error)
                *error = QCoreApplication::translate(
                             "EditJournal", "%1 does not belong to the library and index now in "
                                            "place, and it cannot be moved aside: %2")
                             .arg(native, why);
            return Recovery::Failed;
        }
        // On Stale the message is filled in even though the move succeeded, to tell the user where
        // the journal went and that nothing was changed.
        if (error)
            *error =
                (parsed == Parse::Unidentified
                     ? QCoreApplication::translate(
                           "EditJournal", "%1 was left by an edit that was cut short, made by an "
                                          "earlier version of this program: it does not say "
                                          "which files it belongs to (%2 may have been replaced "
                                          "since).")
                     : QCoreApplication::translate(
                           "EditJournal", "%1 was left by an edit that was cut short, but %2 has "
                                          "been replaced since (a backup or another library "
                                          "copied over it)."))
                    .arg(native, QDir::toNativeSeparators(libraryPath)) +
                QCoreApplication::translate(
                    "EditJournal", " The journal was not played back and was moved aside to %1; "
                                   "the library was not changed.")
                    .arg(QDir::toNativeSeparators(aside));
        return Recovery::Stale;
    }
    // A failed playback leaves the journal where it is, so the next Open tries again.
    if (!playBack(j, p, library, needsIndex ? &index : nullptr, &why)) {
        if (error)
            *error = QCoreApplication::translate(
                         "EditJournal", "%1 holds an interrupted edit that could not be undone: %2")
                         .arg(libraryPath, why);
        return Recovery::Failed;
    }
    j.close();
    // The folder is flushed so the journal's removal is on disk before RolledBack is reported.
    if (!fileio::remove(journalPath, &why) ||
        !fileio::flushFolder(QFileInfo(libraryPath).absolutePath(), &why)) {
        // Played back but still there: the next Open plays it back again, to the same bytes.
        if (error)
            *error = why;
        return Recovery::Failed;
    }
    return Recovery::RolledBack;
}

} // namespace journal
