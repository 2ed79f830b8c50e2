/*
 * Sets which main-window buttons are enabled. With an image shown, navigation and file buttons are
 * on, library-changing ones follow writability with the reason as tooltip, and stepping stops at
 * either end. With no library, all but the placement buttons are off.
 */
#include "viewer/buttonstates.h"

#include "viewer/mail.h"

#include <QPushButton>

void buttonstates::offerForImage(TFormMain &w, int n, int imageCount, const QString &whyReadOnly)
{
    const bool writable = whyReadOnly.isEmpty();
    for (QPushButton *b : {w.btnup, w.btndown, w.BtnJump, w.BtnAutoPlay, w.btnstop, w.BtnOut,
                           w.btnallOut, w.btnCreate})
        b->setEnabled(true);
    for (QPushButton *b : w.libraryChangingButtons()) {
        b->setEnabled(writable);
        b->setToolTip(whyReadOnly);
    }
    // With one image, n is both 0 and imageCount - 1, so Prev is enabled here and then disabled
    // below.
    if (n == imageCount - 1) {
        w.btndown->setEnabled(false);
        w.btnup->setEnabled(true);
    }
    if (n == 0)
        w.btnup->setEnabled(false);
}

void buttonstates::offerWithoutLibrary(TFormMain &w)
{
    for (QPushButton *b : {w.btnup, w.btndown, w.btndelete, w.BtnJump, w.BtnAutoPlay, w.btnstop,
                           w.btninput, w.BtnOut, w.btnAdd, w.btnCreate, w.btnallinput, w.btnallOut})
        b->setEnabled(false);
    for (QPushButton *b : w.libraryChangingButtons())
        b->setToolTip(QString());
    // Placement edits ask before they look for a library.
    w.btnx->setEnabled(true);
    w.btny->setEnabled(true);
}
