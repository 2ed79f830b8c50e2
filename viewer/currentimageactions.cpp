#include "viewer/currentimageactions.h"

#include "editing/dialogs.h"
#include "editing/imagesave.h"
#include "editing/integertext.h"
#include "editing/pictureloader.h"
#include "library/mywil.h"
#include "viewer/mail.h"
#include "viewer/thumbnailgrid.h"
#include "viewer/viewertexts.h"

using viewertexts::describeError;

bool CurrentImageActions::save(const QString &path)
{
    TWIL &wil = m_window.wil();
    if (!wil.isOpen())
        return false;
    if (wil.LibType != TWIL::ltLoadBmp)
        return false; // the component hands out no picture to save
    const int n = m_window.CurrentImage;
    const ImageSaveResult saved = saveImageAsBitmap(wil, n, path);
    switch (saved.status) {
    case ImageSaveResult::Saved:
        m_window.showMessage(viewertexts::saveDone());
        return true;
    case ImageSaveResult::OwnFile:
        m_window.showErrMessage(describeError(path, viewertexts::ownLibraryFile()));
        break;
    case ImageSaveResult::TooLarge:
    case ImageSaveResult::Undecodable:
        m_window.showErrMessage(describeError(wil.FileName, viewertexts::undecodableImage(n)));
        break;
    case ImageSaveResult::WriteFailed:
        m_window.showErrMessage(describeError(path, saved.detail));
        break;
    }
    return false;
}

bool CurrentImageActions::load(const QString &path)
{
    TWIL &wil = m_window.wil();
    const LoadedPicture picture = loadPicture(path);
    if (picture.status == LoadedPicture::Unreadable) {
        m_window.showErrMessage(viewertexts::loadFailed() + QLatin1Char('\n') +
                                describeError(path, picture.error));
        return false;
    }
    // A zero-length file stands for an image without pixels, as export writes one.
    if (!wil.ReplaceBitmap(m_window.CurrentImage, picture.image)) {
        const QString reason = wil.errorString();
        // The component may have read the library again (another program changed it).
        m_window.showLibraryAsItIs();
        m_window.showMessage(reason.isEmpty() ? viewertexts::loadFailed()
                                              : viewertexts::loadFailed() + QLatin1Char('\n') + reason);
        return false;
    }
    // Show the new image and its size at once rather than at the next paint.
    m_window.FillInfo(m_window.CurrentImage);
    m_window.DrawGrid1->refresh();
    m_window.showMessage(viewertexts::loadDone());
    return true;
}

void CurrentImageActions::editPlacement(bool horizontal)
{
    Dialogs &dialogs = m_window.dialogs();
    const auto answer = horizontal
        ? dialogs.inputText(&m_window, viewertexts::placementXCaption(), viewertexts::placementXPrompt(),
                            QStringLiteral("1"))
        : dialogs.inputText(&m_window, viewertexts::placementYCaption(), viewertexts::placementYPrompt(),
                            QStringLiteral("1"));
    if (!answer)
        return;
    const IntegerReading reading = readInteger(*answer);
    if (!reading.ok) {
        m_window.showErrMessage(viewertexts::badNumber());
        return;
    }
    TWIL &wil = m_window.wil();
    if (!wil.isOpen())
        return; // nothing to write to
    // The record holds a signed 16-bit value: only the low 16 bits are kept.
    const qint16 value = qint16(reading.value);
    const int n = m_window.CurrentImage;
    const bool written = horizontal ? wil.SetImagePx(n, value) : wil.SetImagePy(n, value);
    if (!written) {
        const QString reason = wil.errorString();
        m_window.showLibraryAsItIs();
        m_window.showErrMessage(describeError(wil.FileName, reason));
        return;
    }
    m_window.FillInfo(m_window.CurrentImage);
}
