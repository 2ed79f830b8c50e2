// The main window's actions on the shown image and the library: save, load, re-place, the
// editing windows and the embedded templates.

#include "viewer/mail.h"

#include "editing/dialogs.h"
#include "library/extractrec.h"
#include "viewer/mail_p.h"

using viewertexts::describeError;

// ---- save and load --------------------------------------------------------------------------

void TFormMain::BtnOutClick()
{
    // The outer guard names the library in its errors, and the inner one names the chosen target
    // file.
    guarded(libraryFile(), [&] {
        holdStill();
        if (!Wil->isOpen())
            return;
        // The suggested name is the current index padded to six digits, so image 42 suggests
        // "000042.bmp".
        const QString path = m_dialogs.saveFile(
            this, viewertexts::saveCaption(), QString::asprintf("%.6d.bmp", CurrentImage),
            {viewertexts::bitmapFilter()}, QStringLiteral("bmp"));
        if (path.isEmpty())
            return;
        guarded(path, [&] { saveCurrentImage(path); });
    });
}

bool TFormMain::saveCurrentImage(const QString &path)
{
    return m_imageActions.save(path);
}

void TFormMain::btninputClick()
{
    guarded(libraryFile(), [&] {
        holdStill();
        const QString path = m_dialogs.openPicture(this, viewertexts::loadCaption());
        // The window repaints before the work starts.
        QCoreApplication::processEvents();
        // An empty path, whether cancelled or not chosen, only shows the load-failed notice.
        if (path.isEmpty()) {
            showMessage(viewertexts::loadFailed());
            return;
        }
        guarded(path, [&] { loadIntoCurrentImage(path); });
    });
}

bool TFormMain::loadIntoCurrentImage(const QString &path)
{
    return m_imageActions.load(path);
}

// ---- placement ------------------------------------------------------------------------------

void TFormMain::btnxClick()
{
    // True edits the X placement and false the Y placement, as the two buttons do.
    editPlacement(true);
}
void TFormMain::btnyClick()
{
    editPlacement(false);
}

void TFormMain::editPlacement(bool horizontal)
{
    guarded(libraryFile(), [&] {
        holdStill();
        m_imageActions.editPlacement(horizontal);
    });
}

// ---- editing windows ------------------------------------------------------------------------

void TFormMain::showWindow(const std::function<void()> &show, bool needsLibrary)
{
    // The library is shown again even when the hook is unset or the window changed nothing.
    // needsLibrary is false for the create and delete windows, which also run with no library
    // open.
    guarded(libraryFile(), [&] {
        holdStill();
        if (needsLibrary && !Wil->isOpen())
            return;
        if (show)
            show();
        // The window may have changed the library.
        showLibraryAsItIs();
        takeBackKeyboard();
    });
}

void TFormMain::takeBackKeyboard()
{
    // The editing window had the keyboard; without this the keys do nothing until a click.
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void TFormMain::btnallOutClick()
{
    showWindow(m_windows.showFormout, true);
}

void TFormMain::btnallinputClick()
{
    guarded(libraryFile(), [&] {
        holdStill();
        // The import window gets the last index, which is -1 for a library with no images.
        if (!Wil->isOpen() || !m_windows.showFormadd)
            return;
        m_windows.showFormadd(Wil->ImageCount() - 1);
        showLibraryAsItIs();
        takeBackKeyboard();
    });
}

void TFormMain::btnAddClick()
{
    showWindow(m_windows.showFormaddone, true);
}
void TFormMain::btnCreateClick()
{
    showWindow(m_windows.showFormnew, false);
}
void TFormMain::btndeleteClick()
{
    showWindow(m_windows.showFormdel, false);
}

// ---- resources ------------------------------------------------------------------------------

bool TFormMain::Extractrec(const QString &type, const QString &name, const QString &target,
                           QString *error)
{
    QString reason;
    // The global function does the writing; a failure reason becomes a message naming the target,
    // given only to a caller that asks for it.
    if (::Extractrec(type, name, target, &reason))
        return true;
    if (error)
        *error = describeError(target, reason);
    return false;
}
