/*
 * Adds a context menu to the thumbnail grid that acts on the selected cells' images: copy into
 * another library, export to a folder, delete or blank. selectedImages turns the selection into
 * sorted, unique image numbers, and runsOf gathers them into first-last ranges, which export and
 * deletion work on. Each action ends by reporting through the host, and the editing actions
 * refresh the window first.
 */
#include "viewer/gridcontextmenu.h"

#include "editing/copyimages.h"
#include "editing/del.h"
#include "editing/dialogs.h"
#include "editing/editmessages.h"
#include "editing/editorhost.h"
#include "editing/integertext.h"
#include "editing/outpic.h"
#include "library/libraryedit.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "viewer/thumbnailgrid.h"
#include "viewer/viewertexts.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

// The object is parented to the grid, so Qt deletes it with the grid; the QMenu is the grid's
// child too.
GridContextMenu::GridContextMenu(ThumbnailGrid *grid, EditorHost &host)
    : QObject(grid), m_grid(grid), m_host(host), m_menu(new QMenu(grid))
{
    setObjectName(QStringLiteral("gridContextMenu"));
    m_copy = m_menu->addAction(tr("Copy to library…"), this, &GridContextMenu::copyToLibrary);
    m_export = m_menu->addAction(tr("Export selection…"), this, &GridContextMenu::exportSelection);
    m_menu->addSeparator();
    m_delete = m_menu->addAction(tr("Delete selection"), this, &GridContextMenu::deleteSelection);
    m_blank = m_menu->addAction(tr("Blank selection"), this, &GridContextMenu::blankSelection);
    // CustomContextMenu makes the grid emit a request carrying the click position in viewport
    // coordinates instead of showing its own menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &GridContextMenu::showAt);
}

QList<int> GridContextMenu::selectedImages() const
{
    QList<int> images;
    if (!m_grid->selectionModel())
        return images;
    // Cell (row, column) holds image row * Columns + column, and cells past the last image are
    // skipped. Sorting and removing duplicates give runsOf the ascending list it needs.
    for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes())
        if (m_grid->cellHoldsImage(index.column(), index.row()))
            images << index.row() * ThumbnailGrid::Columns + index.column();
    std::sort(images.begin(), images.end());
    images.erase(std::unique(images.begin(), images.end()), images.end());
    return images;
}

QList<QPair<int, int>> GridContextMenu::runsOf(const QList<int> &images)
{
    QList<QPair<int, int>> runs;
    // Input must be ascending without duplicates: {2,3,4,7,9,10} becomes (2,4), (7,7), (9,10).
    for (int n : images) {
        if (!runs.isEmpty() && runs.last().second + 1 == n)
            runs.last().second = n;
        else
            runs.append({n, n});
    }
    return runs;
}

void GridContextMenu::showAt(const QPoint &position)
{
    const bool any = !selectedImages().isEmpty();
    // Copy and export only read the library, so they need just a selection; delete and blank also
    // need the open library to allow edits.
    const bool editable = any && m_host.wil().canEdit();
    m_copy->setEnabled(any);
    m_export->setEnabled(any);
    m_delete->setEnabled(editable);
    m_blank->setEnabled(editable);
    m_menu->popup(m_grid->viewport()->mapToGlobal(position));
}

void GridContextMenu::copyToLibrary()
{
    const QList<int> images = selectedImages();
    if (images.isEmpty())
        return;
    Dialogs &dialogs = m_host.dialogs();
    const QString path =
        dialogs.openFile(m_grid, tr("Copy to library…"),
                         {viewertexts::libraryFilter(), viewertexts::allFilesFilter()});
    if (path.isEmpty())
        return;
    const auto answer =
        dialogs.inputText(m_grid, tr("Copy to library…"),
                          tr("Insert as image number (empty: behind the last image):"), QString());
    if (!answer)
        return;
    std::optional<qint32> insertAt;
    // An empty answer appends; anything else must parse to a non-negative number.
    if (!answer->trimmed().isEmpty()) {
        insertAt = parseIntegerEntry(answer->trimmed());
        if (!insertAt || *insertAt < 0) {
            m_host.showErrMessage(editmsg::badNumber());
            return;
        }
    }

    TWIL destination;
    QString error;
    // Messages the destination raises while opening or copying land in error, which showResult
    // reports.
    destination.setNotifier([&error](const QString &text) { error = text; });
    bool ok = openLibraryFile(destination, path, OpenMode::Editing, &error);
    if (ok && destination.isReadOnly()) {
        ok = false;
        error = tr("%1 is read-only").arg(QDir::toNativeSeparators(path));
    }
    if (ok) {
        // A number past the end appends: 500 into a library of 120 images inserts at 120.
        const int position =
            insertAt ? std::min(*insertAt, destination.ImageCount()) : destination.ImageCount();
        ok = copyimages::copyImages(m_host.wil(), images, destination, position, &error);
    }
    // The source was read again where another program had changed it.
    m_host.showLibraryAsItIs();
    m_host.showResult(ok, tr("%n image(s) copied", nullptr, int(images.size())),
                      tr("Nothing was copied"), error);
}

void GridContextMenu::exportSelection()
{
    const QList<int> images = selectedImages();
    if (images.isEmpty())
        return;
    const QString folder = m_host.pickFolder(m_grid, tr("Export selection…"));
    if (folder.isEmpty())
        return;
    QList<int> undecodable;
    // Each run is exported as its own range; the first failure is reported and skips the remaining
    // runs.
    for (const auto &run : runsOf(images)) {
        QString error;
        QList<int> unread;
        if (!outpic::exportPictures(m_host.wil(), folder, {run.first, run.second}, {}, &error,
                                    &unread)) {
            m_host.showErrMessage(error);
            return;
        }
        undecodable += unread;
    }
    const QString note = outpicmsg::undecodableNote(undecodable);
    m_host.showMessage(note.isEmpty() ? outpicmsg::exportDone()
                                      : outpicmsg::exportDone() + u'\n' + note);
}

void GridContextMenu::deleteSelection()
{
    removeOrBlank(true);
}

void GridContextMenu::blankSelection()
{
    removeOrBlank(false);
}

void GridContextMenu::removeOrBlank(bool remove)
{
    const QList<int> images = selectedImages();
    if (images.isEmpty())
        return;
    TWIL &wil = m_host.wil();
    auto runs = runsOf(images);
    // From the highest run down: removing one leaves the numbers of the runs before it as they are.
    std::reverse(runs.begin(), runs.end());
    QString error;
    const bool ok = LibraryEdit::run(
        wil,
        [&](QString *runError) {
            // Stops at the first run that fails, returning false to LibraryEdit::run with its
            // reason in runError.
            for (const auto &run : runs)
                if (!(remove ? Del(wil, run.first, run.second, runError)
                             : Del1(wil, run.first, run.second, runError)))
                    return false;
            return true;
        },
        &error);
    // Refreshed in either outcome, so the window shows the library as it now is.
    m_host.showLibraryAsItIs();
    m_host.showResult(ok, delmsg::done(), delmsg::failed(), error);
}
