/*
 * Opens the folder picker at the last folder picked, else at the open library's folder, else at
 * the home folder. It remembers whatever folder is chosen.
 */
#include "editing/editorhost.h"

#include "editing/dialogs.h"
#include "library/mywil.h"

#include <QDir>
#include <QFileInfo>

QString EditorHost::pickFolder(QWidget *parent, const QString &caption)
{
    const QString libraryFolder =
        wil().isOpen() ? QFileInfo(wil().FileName).absolutePath() : QString();
    QString start = QDir::homePath();
    // A folder removed since it was picked is passed over.
    for (const QString &candidate : {m_lastPickedFolder, libraryFolder}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
            start = candidate;
            break;
        }
    }
    const QString folder = dialogs().selectFolder(parent, caption, start);
    // A cancelled dialog keeps the earlier remembered folder.
    if (!folder.isEmpty())
        m_lastPickedFolder = folder;
    return folder;
}
