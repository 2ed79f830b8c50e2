// The main window's navigation: stepping, jumping and playing through the images.

#include "viewer/mail.h"

#include "editing/dialogs.h"
#include "editing/integertext.h"
#include "viewer/mail_p.h"
#include "viewer/playbackbar.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

// ---- navigation -----------------------------------------------------------------------------

void TFormMain::btnupClick()
{
    guarded(libraryFile(), [&] {
        if (!Wil->isOpen())
            return;
        const int n = std::max(0, CurrentImage - 1);
        FillInfo(skipTinyImages(n, -1));
    });
}

void TFormMain::btndownClick()
{
    guarded(libraryFile(), [&] {
        if (!Wil->isOpen())
            return;
        const int last = std::max(0, Wil->ImageCount() - 1);
        const int n = std::min(last, CurrentImage + 1);
        FillInfo(skipTinyImages(n, +1));
    });
}

void TFormMain::firstImageClick()
{
    guarded(libraryFile(), [&] {
        if (Wil->isOpen() && Wil->ImageCount() > 0)
            FillInfo(skipTinyImages(0, +1));
    });
}

void TFormMain::lastImageClick()
{
    guarded(libraryFile(), [&] {
        if (Wil->isOpen() && Wil->ImageCount() > 0)
            FillInfo(skipTinyImages(Wil->ImageCount() - 1, -1));
    });
}

void TFormMain::BtnJumpClick()
{
    guarded(libraryFile(), [&] {
        if (!Wil->isOpen())
            return;
        const auto answer = m_dialogs.inputText(this, viewertexts::jumpCaption(),
                                                viewertexts::jumpPrompt(), m_jumpText);
        if (!answer)
            return;
        m_jumpText = *answer;
        // A text that does not read fully is worth the digits read before the misfit.
        const qint32 v = readInteger(*answer).value;
        if (v >= 0 && v < Wil->ImageCount())
            FillInfo(v);
    });
}

PlayRange TFormMain::playRange() const
{
    return {playbackBar->playFrom->value(), playbackBar->playTo->value(),
            playbackBar->playLoop->isChecked()};
}

void TFormMain::BtnAutoPlayClick()
{
    guarded(libraryFile(), [&] {
        // With nothing after the current image there is nothing to play, as at the last image.
        if (!Wil->isOpen() || !playRange().hasNext(CurrentImage))
            return;
        m_autoPlay.start([this] { return showNextFrame(); });
    });
}

bool TFormMain::showNextFrame()
{
    bool more = false;
    guarded(libraryFile(), [&] {
        if (!Wil->isOpen())
            return;
        const int n =
            playRange().next(CurrentImage, [this](int image) { return skipTinyImages(image, +1); });
        if (n < 0)
            return;
        FillInfo(n);
        // Over as soon as the last frame shows, not a frame's time later. No look past it with
        // decoding: the component is to describe the image shown.
        more = playRange().hasNext(n);
    });
    return more;
}

void TFormMain::btnstopClick()
{
    m_autoPlay.stop();
}

void TFormMain::holdStill()
{
    // A dialog works on the image shown when it opened; play would change it underneath.
    m_autoPlay.stop();
}

void TFormMain::toggleAutoPlay()
{
    if (m_autoPlay.isPlaying())
        btnstopClick();
    else
        BtnAutoPlayClick();
}

void TFormMain::rb800Click()
{
    guarded(libraryFile(), [&] {
        if (!checkboxXY->isChecked())
            LabelXY->clear();
        FillInfo(CurrentImage);
    });
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    m_autoPlay.stop(); // a running autoplay must not outlive the window
    QWidget::closeEvent(event);
}
