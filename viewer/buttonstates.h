#pragma once
// Which of the main window's buttons are offered: everything that needs a library once one is
// open, what changes it only where it may be changed (with the reason as the tooltip), and no
// step beyond the first or the last image.

class QString;
class TFormMain;

namespace buttonstates {

// Image n of the open library is shown; `whyReadOnly` is empty when the library may be changed.
void offerForImage(TFormMain &window, int n, int imageCount, const QString &whyReadOnly);
// No library is open: only what needs none is offered.
void offerWithoutLibrary(TFormMain &window);

} // namespace buttonstates
