#include "library/openrecovery.h"

#include "library/editjournal.h"
#include "library/editlock.h"
#include "library/fileio.h"
#include "library/librarynames.h"
#include "library/pairswap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace openrecovery {

bool recoverInterruptedEdit(const QString &fileName,
                            const std::function<void(const QString &)> &notify)
{
    // Links count: a journal or marker planted as a link is refused, not overlooked.
    if (fileio::entryAt(pairswap::markerPathFor(fileName)) == fileio::Entry::Missing &&
        fileio::entryAt(EditJournal::pathFor(fileName)) == fileio::Entry::Missing)
        return true;
    // The journal or marker may belong to an edit another program is making right now.
    QString why;
    EditLock lock(fileName);
    if (!lock.acquire(0, &why)) {
        notify(why);
        return false;
    }
    bool undone = false;
    QStringList stale; // told in one message with the rest
    switch (pairswap::recover(fileName, &why)) {
    case pairswap::Recovery::None:
    case pairswap::Recovery::Cleaned:
        break;
    case pairswap::Recovery::RolledBack:
        undone = true;
        break;
    case pairswap::Recovery::Stale:
        stale << why;
        break;
    case pairswap::Recovery::Failed:
        notify(why);
        return false;
    }
    // The old library's own journal, if the line above put one back, is played back in turn.
    if (QFileInfo(fileName).isFile()) {
        switch (EditJournal::recover(fileName, indexFileNameFor(fileName), &why)) {
        case EditJournal::Recovery::None:
        case EditJournal::Recovery::Discarded:
            break;
        case EditJournal::Recovery::RolledBack:
            undone = true;
            break;
        case EditJournal::Recovery::Stale:
            stale << why;
            break;
        case EditJournal::Recovery::Failed:
            notify(why);
            return false;
        }
    }
    if (undone)
        stale.prepend(QCoreApplication::translate(
                          "TWIL", "An edit of %1 was interrupted before it was complete. It "
                                  "has been undone: the library is as it was before that edit.")
                          .arg(QDir::toNativeSeparators(fileName)));
    if (!stale.isEmpty())
        notify(stale.join(u' '));
    return true;
}

} // namespace openrecovery
