/*
 * The main window: it opens a library, shows its images one at a time and as thumbnails, and wires
 * the buttons, shortcuts and view options to their work. Every way of opening (the picker, a path
 * from outside, a drop) ends in openLibrary, which first clears the window with showNoLibrary and
 * then shows image 0 through FillInfo. FillInfo is the one place that shows an image. It sets
 * CurrentImage, has the view fetch the previous frame and then the image, fills the panel, offers
 * the buttons and selects the grid cell. The view paints by calling back into PaintBox1Paint, so
 * the image drawn is always the one at CurrentImage. A grid cell stands for image row * Columns +
 * column, and the same mapping is used in each direction.
 */
#include "viewer/mail.h"

#include "editing/dialogs.h"
#include "library/libraryopen.h"
#include "library/regularfile.h"
#include "viewer/buttonstates.h"
#include "viewer/formmainlayout.h"
#include "viewer/gridcontextmenu.h"
#include "viewer/librarydrop.h"
#include "viewer/mail_p.h"
#include "viewer/playbackbar.h"
#include "viewer/thumbnailgrid.h"
#include "viewer/tinyimages.h"
#include "viewer/viewertexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>

using viewertexts::describeError;

// The connections below use the controls, so the layout is built before them; FormCreate comes
// last, and only then does Wil exist.
TFormMain::TFormMain(Dialogs &dialogs, QWidget *parent) : QWidget(parent), m_dialogs(dialogs)
{
    buildFormMainLayout(*this);
    setAcceptDrops(true);

    // The view calls this painter on every paint, so what it draws is decided here from the
    // component and CurrentImage.
    PaintBox1->setPainter([this](QPainter &p) { PaintBox1Paint(p); });
    connect(PaintBox1, &ImageView::mouseMovedTo, this, &TFormMain::showMouseInfo);
    connect(PaintBox1, &ImageView::mouseLeft, LabelXY, &QLabel::clear);
    // The view draws as the options say: it hears of every change before rb800Click shows the
    // image again.
    PaintBox1->setOptions(suiGroupBox2->options());
    connect(suiGroupBox2, &ViewOptionsBox::optionsChanged, this,
            [this] { PaintBox1->setOptions(suiGroupBox2->options()); });
    connect(suiGroupBox2, &ViewOptionsBox::optionClicked, this, &TFormMain::rb800Click);
    // Takes the rate shown now; the connection after it keeps the player in step with later
    // changes.
    m_autoPlay.setRate(playbackBar->frameRate->value());
    connect(playbackBar->frameRate, &QSpinBox::valueChanged, &m_autoPlay, &AutoPlay::setRate);
    // Without mouse tracking Qt sends move events only while a button is held, so the pixel
    // readout follows the pointer only while the box is checked. Clearing the label drops the last
    // reading either way.
    connect(checkboxXY, &QCheckBox::toggled, this, [this](bool on) {
        PaintBox1->setMouseTracking(on);
        LabelXY->clear();
    });

    new GridContextMenu(DrawGrid1, *this);
    // A cell stands for image row * Columns + column, computed in 64 bits so that a large row
    // cannot overflow int. Cells past the last image, or any cell with no library open, are
    // filtered out; Wil is tested for null because the grid may ask before FormCreate.
    DrawGrid1->setCellFilter([this](int column, int row) {
        const qint64 n = qint64(row) * ThumbnailGrid::Columns + column;
        return Wil && Wil->isOpen() && n < Wil->ImageCount();
    });
    DrawGrid1->setCellPainter(
        [this](QPainter &p, int column, int row, const QRect &rect, bool selected) {
            DrawGrid1DrawCell(p, column, row, rect, selected);
        });
    // Choosing the cell of the image already shown does nothing, so no second decode happens.
    // Errors name the library file.
    connect(DrawGrid1, &ThumbnailGrid::cellChosen, this, [this](int column, int row) {
        guarded(libraryFile(), [&] {
            const qint64 n = qint64(row) * ThumbnailGrid::Columns + column;
            if (Wil->isOpen() && n < Wil->ImageCount() && n != CurrentImage)
                FillInfo(int(n));
        });
    });

    // Connects a button's click to a member handler of this window.
    const auto button = [this](QPushButton *b, void (TFormMain::*handler)()) {
        connect(b, &QPushButton::clicked, this, handler);
    };
    button(Button2, &TFormMain::Button2Click);
    button(btnup, &TFormMain::btnupClick);
    button(btndown, &TFormMain::btndownClick);
    button(btndelete, &TFormMain::btndeleteClick);
    button(BtnJump, &TFormMain::BtnJumpClick);
    button(BtnAutoPlay, &TFormMain::BtnAutoPlayClick);
    button(btnstop, &TFormMain::btnstopClick);
    button(btninput, &TFormMain::btninputClick);
    button(BtnOut, &TFormMain::BtnOutClick);
    button(btnAdd, &TFormMain::btnAddClick);
    button(btnCreate, &TFormMain::btnCreateClick);
    button(btnallinput, &TFormMain::btnallinputClick);
    button(btnallOut, &TFormMain::btnallOutClick);
    button(btnx, &TFormMain::btnxClick);
    button(btny, &TFormMain::btnyClick);

    // Each shortcut is a child of the window, so Qt deletes it with the window. Left and PageUp
    // both step back, Right and PageDown both step forward.
    const auto shortcut = [this](const QKeySequence &keys, void (TFormMain::*handler)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::Key_Left), &TFormMain::btnupClick);
    shortcut(QKeySequence(Qt::Key_PageUp), &TFormMain::btnupClick);
    shortcut(QKeySequence(Qt::Key_Right), &TFormMain::btndownClick);
    shortcut(QKeySequence(Qt::Key_PageDown), &TFormMain::btndownClick);
    shortcut(QKeySequence(Qt::Key_Home), &TFormMain::firstImageClick);
    shortcut(QKeySequence(Qt::Key_End), &TFormMain::lastImageClick);
    shortcut(QKeySequence::Open, &TFormMain::Button2Click);
    shortcut(QKeySequence(Qt::Key_Space), &TFormMain::toggleAutoPlay);

    // Creates the component, which everything above reads only once events arrive.
    FormCreate();
}

TFormMain::~TFormMain()
{
    // The component closes the library file as it goes.
    delete Wil;
    // Wil is public and shared with the editing windows; null marks it gone, and libraryFile tests
    // for that.
    Wil = nullptr;
}

void TFormMain::FormCreate()
{
    Wil = new TWIL(this);
    // Warnings from the component appear as warning boxes captioned with the application's name.
    Wil->setNotifier([this](const QString &text) {
        m_dialogs.message(this, QApplication::applicationDisplayName(), text,
                          Dialogs::Icon::Warning);
    });
}

QString TFormMain::libraryFile() const
{
    // Empty when there is no component, so guarded can always be given a name.
    return Wil ? Wil->FileName : QString();
}

// ---- messages -------------------------------------------------------------------------------

void TFormMain::showMessage(const QString &text)
{
    m_dialogs.message(this, viewertexts::messageCaption(), text, Dialogs::Icon::Information);
}

void TFormMain::showErrMessage(const QString &text)
{
    m_dialogs.message(this, viewertexts::errorCaption(), text, Dialogs::Icon::Warning);
}

// ---- grid -----------------------------------------------------------------------------------

void TFormMain::DrawGrid1DrawCell(QPainter &canvas, int column, int row, const QRect &rect, bool)
{
    // The grid's last row is only partly filled. With a count of 2 * Columns, setRowCount gives 3
    // rows and the whole third row lies past the end, so those cells draw nothing.
    const qint64 n = qint64(row) * ThumbnailGrid::Columns + column;
    if (!Wil->isOpen() || n >= Wil->ImageCount())
        return;
    DrawGrid1->drawThumbnail(canvas, *Wil, int(n), rect);
}

// ---- the view -------------------------------------------------------------------------------

double TFormMain::viewScale() const
{
    return PaintBox1->viewScale();
}

QPoint TFormMain::imagePixelAt(const QPoint &viewPosition) const
{
    return PaintBox1->imagePixelAt(viewPosition);
}

void TFormMain::showMouseInfo(const QPoint &viewPosition)
{
    // With the readout off or no library open, the label is blank.
    if (!checkboxXY->isChecked() || !Wil->isOpen()) {
        LabelXY->clear();
        return;
    }
    const QPoint pixel = PaintBox1->imagePixelAt(viewPosition);
    // A negative x means the point is outside the image, and the label then shows nothing.
    LabelXY->setText(pixel.x() < 0 ? QString()
                                   : QStringLiteral("%1, %2").arg(pixel.x()).arg(pixel.y()));
}

void TFormMain::PaintBox1Paint(QPainter &canvas)
{
    // With no library open the view stays empty.
    if (!Wil->isOpen())
        return;
    try {
        PaintBox1->drawImage(canvas, *Wil, CurrentImage);
    } catch (...) {
        // Painting must not raise; a record that cannot be drawn leaves the view empty.
    }
}

void TFormMain::FormPaint()
{
    // Only schedules a repaint; the drawing happens later in PaintBox1Paint.
    PaintBox1->update();
}

// ---- showing an image -----------------------------------------------------------------------

void TFormMain::FillInfo(int n)
{
    // With no library open, CurrentImage stays as it was.
    if (!Wil->isOpen())
        return;
    // Set before fetching, so that any paint from here on draws image n.
    CurrentImage = n;
    // The previous frame first: the component then describes the image itself.
    PaintBox1->fetchPrevious(*Wil,
                             suiGroupBox2->onionSkin->isChecked() ? skipTinyImages(n - 1, -1) : -1);
    const ImageView::Shown shown = PaintBox1->fetch(*Wil, n);
    // The view area fills the scroll area unless the image needs more room.
    PaintBox1->sizeForImage(shown.size, QSize(ScrollBox1->width() - 5, ScrollBox1->height() - 5));

    // The placement shows the unknown marker only when not even the header could be read; the size
    // shows it whenever the image cannot be decoded.
    const auto placementText = [&](int value) {
        return shown.headerRead ? QString::number(value) : viewertexts::unknownValue();
    };
    LabelX->setText(placementText(shown.placement.x()));
    LabelY->setText(placementText(shown.placement.y()));
    LabelSize->setText(
        shown.readable ? QStringLiteral("%1*%2").arg(shown.size.width()).arg(shown.size.height())
                       : viewertexts::unknownValue());
    // The second number is the last index, not the count: image 4 of 10 reads "4/9".
    LabelIndex->setText(QStringLiteral("%1/%2").arg(n).arg(Wil->ImageCount() - 1));
    Labeltype->setText(viewertexts::dataFormat(Wil->FileType, Wil->OffSet, Labeltype->text()));
    PaintBox1->update();

    // What cannot be done is not offered, and says why.
    QString whyReadOnly;
    // An empty reason then means the library can be changed, and both the buttons and the panel
    // read it that way.
    if (Wil->canEdit(&whyReadOnly))
        whyReadOnly.clear();
    buttonstates::offerForImage(*this, n, Wil->ImageCount(), whyReadOnly);
    suiGroupBox1->showReadOnlyReason(whyReadOnly, Wil->FileName);

    // The inverse of the grid's mapping: column n % Columns, row n / Columns.
    if (n >= 0)
        DrawGrid1->selectCell(n % ThumbnailGrid::Columns, n / ThumbnailGrid::Columns);
    if (checkboxXY->isChecked())
        showMouseInfo(PaintBox1->mapFromGlobal(QCursor::pos()));
    emit imageShown(n);
}

void TFormMain::showLibraryAsItIs()
{
    // The picture kept for the view may be another image's now, or gone.
    PaintBox1->forgetPicture();
    if (!Wil->isOpen()) {
        showNoLibrary();
        return;
    }
    // Keeps the image shown where it was, within the new count. With CurrentImage 12 and 10
    // images, it shows image 9. The max keeps the upper bound at 0 for an empty library, since
    // std::clamp needs the upper bound at or above the lower one.
    const int n = std::clamp(CurrentImage, 0, std::max(Wil->ImageCount() - 1, 0));
    playbackBar->setImageCount(Wil->ImageCount(), false);
    // One row more than the full rows, for the partly filled last row.
    DrawGrid1->setRowCount(Wil->ImageCount() / ThumbnailGrid::Columns + 1);
    DrawGrid1->refresh();
    FillInfo(n);
}

QList<QPushButton *> TFormMain::libraryChangingButtons() const
{
    return {btninput, btnallinput, btnAdd, btndelete, btnx, btny};
}

void TFormMain::showNoLibrary()
{
    // Stops the player first, so it does not step through a library that is no longer shown.
    m_autoPlay.stop();
    CurrentImage = 0;
    playbackBar->setImageCount(0, true);
    PaintBox1->forgetPicture();
    PaintBox1->update();
    suiGroupBox1->clear();
    DrawGrid1->setRowCount(0);
    DrawGrid1->refresh();
    buttonstates::offerWithoutLibrary(*this);
}

int TFormMain::skipTinyImages(int n, int step)
{
    // With skipping off, or no library open, n comes back unchanged.
    if (!CheckBoxjump->isChecked() || !Wil->isOpen())
        return n;
    return tinyimages::skip(*Wil, n, step);
}

// ---- opening --------------------------------------------------------------------------------

void TFormMain::Button2Click()
{
    // No library file is named yet, so errors here carry no name. An empty path means the picker
    // was cancelled; the inner guard names the chosen file in its errors.
    guarded(QString(), [&] {
        holdStill();
        showMessage(viewertexts::openNotice());
        const QString path =
            m_dialogs.openFile(this, viewertexts::openCaption(),
                               {viewertexts::libraryFilter(), viewertexts::allFilesFilter()});
        if (path.isEmpty())
            return;
        guarded(path, [&] { openLibrary(path); });
    });
}

void TFormMain::openFromOutside(const QString &path)
{
    guarded(path, [&] {
        holdStill();
        showMessage(viewertexts::openNotice());
        // Made absolute, so that the messages and the edit field show the full path.
        const QString library = QFileInfo(path).absoluteFilePath();
        // The picker offers only files; a name typed elsewhere may name nothing.
        if (const QString why = fileio::notRegularFile(library); !why.isEmpty()) {
            // The field shows the bad name even though nothing opens.
            EditFileName->setText(QDir::toNativeSeparators(library));
            showErrMessage(viewertexts::describeError(library, why));
            return;
        }
        openLibrary(library);
    });
}

bool TFormMain::openLibrary(const QString &path)
{
    // Set first, so the field shows the name whether the library opens or not.
    EditFileName->setText(QDir::toNativeSeparators(path));
    if (Wil->isOpen())
        Wil->Close();
    // Nothing of the library open before stays on show, whether this one opens or not.
    showNoLibrary();
    // A path that is not a file returns false with no message; openFromOutside reports such a path
    // before it gets here.
    if (!QFileInfo(path).isFile())
        return false;
    if (QString thrown; !openLibraryFile(*Wil, path, OpenMode::Editing, &thrown)) {
        // With no error text, only the general broken-library message is shown; otherwise the
        // error names the path.
        showErrMessage(thrown.isEmpty() ? viewertexts::brokenLibrary()
                                        : viewertexts::describeError(path, thrown));
        return false;
    }
    // As in showLibraryAsItIs, but a newly opened library always starts at image 0.
    CurrentImage = 0;
    playbackBar->setImageCount(Wil->ImageCount(), true);
    DrawGrid1->setRowCount(Wil->ImageCount() / ThumbnailGrid::Columns + 1);
    DrawGrid1->refresh();
    FillInfo(0);
    return true;
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag is accepted only when it would yield a library path, so anything else shows as
    // refused.
    if (droppedLibrary(*event->mimeData()))
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    const std::optional<QString> dropped = droppedLibrary(*event->mimeData());
    if (!dropped)
        return;
    const QString path = *dropped;
    event->acceptProposedAction();
    // The notice is modal: show it after the drag has ended, not inside it.
    QTimer::singleShot(0, this, [this, path] {
        guarded(path, [&] {
            showMessage(viewertexts::openNotice());
            openLibrary(path);
        });
    });
}
