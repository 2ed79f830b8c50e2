#include "viewer/mail.h"

#include "editing/dialogs.h"
#include "editing/imagesave.h"
#include "editing/integertext.h"
#include "editing/pickedfield.h"
#include "editing/pictureloader.h"
#include "library/extractrec.h"
#include "library/mywil.h"
#include "viewer/handlerguard.h"
#include "viewer/imageview.h"
#include "viewer/thumbnailgrid.h"
#include "viewer/viewertexts.h"

#include <algorithm>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 699;
constexpr int ClientHeight = 650;
constexpr int LeftPanelWidth = 273;
constexpr int GridPanelHeight = 269;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 25;

QPushButton *panelButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setFixedSize(ButtonWidth, ButtonHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

} // namespace

using viewertexts::describeError;

template <typename F> void TFormMain::guarded(const QString &file, F &&work)
{
    runGuarded([this](const QString &text) { showErrMessage(text); }, file, std::forward<F>(work));
}

TFormMain::TFormMain(Dialogs &dialogs, QWidget *parent) : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(viewertexts::windowCaption());
    QFont windowFont = font();
    windowFont.setPixelSize(13);
    setFont(windowFont);
    setAcceptDrops(true);

    auto *leftPanel = new QWidget(this);
    leftPanel->setFixedWidth(LeftPanelWidth);
    buildLeftPanel(leftPanel);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    ScrollBox1 = new QScrollArea(Splitter1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PaintBox1 = new ImageView;
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setPainter([this](QPainter &p) { PaintBox1Paint(p); });
    ScrollBox1->setWidget(PaintBox1);
    connect(PaintBox1, &ImageView::mouseMovedTo, this, &TFormMain::showMouseInfo);
    connect(PaintBox1, &ImageView::mouseLeft, LabelXY, &QLabel::clear);
    // The view draws as the options say: it hears of every change before rb800Click shows the
    // image again.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             Rb50, rb100, rb200, rb400, rb800, rbauto, checkboxTransparent, CheckBoxzuobiao})
        connect(b, &QAbstractButton::toggled, this, &TFormMain::applyViewOptions);
    applyViewOptions();

    suiPanel1 = new QFrame(Splitter1);
    suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
    auto *gridLayout = new QVBoxLayout(suiPanel1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    DrawGrid1 = new ThumbnailGrid(suiPanel1);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    gridLayout->addWidget(DrawGrid1);
    DrawGrid1->setCellFilter([this](int column, int row) {
        const qint64 n = qint64(row) * ThumbnailGrid::Columns + column;
        return Wil && Wil->isOpen() && n < Wil->ImageCount();
    });
    DrawGrid1->setCellPainter([this](QPainter &p, int column, int row, const QRect &rect, bool selected) {
        DrawGrid1DrawCell(p, column, row, rect, selected);
    });
    connect(DrawGrid1, &ThumbnailGrid::cellChosen, this, [this](int column, int row) {
        guarded(libraryFile(), [&] {
            const qint64 n = qint64(row) * ThumbnailGrid::Columns + column;
            if (Wil->isOpen() && n < Wil->ImageCount() && n != CurrentImage)
                FillInfo(int(n));
        });
    });

    Splitter1->addWidget(ScrollBox1);
    Splitter1->addWidget(suiPanel1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({ClientHeight - GridPanelHeight - Splitter1->handleWidth(), GridPanelHeight});

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(leftPanel);
    layout->addWidget(Splitter1, 1);
    // No explicit minimum size: the layout's own keeps every control whole and apart, where a
    // fixed 130 x 23 would let the window shrink over them.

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

    resize(ClientWidth, ClientHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TFormMain::~TFormMain()
{
    // The component closes the library file as it goes.
    delete Wil;
    Wil = nullptr;
}

void TFormMain::FormCreate()
{
    Wil = new TWIL(this);
    Wil->setNotifier([this](const QString &text) {
        m_dialogs.message(this, QApplication::applicationDisplayName(), text, Dialogs::Icon::Warning);
    });
}

void TFormMain::buildLeftPanel(QWidget *panel)
{
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(viewertexts::fileLabel(), panel));
    EditFileName = new QLineEdit(panel);
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    makePickedField(EditFileName, viewertexts::fileFieldHint());
    EditFileName->setAcceptDrops(false);
    fileRow->addWidget(EditFileName, 1);
    Button2 = new QPushButton(QStringLiteral("..."), panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFixedSize(30, ButtonHeight);
    fileRow->addWidget(Button2);
    column->addLayout(fileRow);

    auto *buttons = new QGridLayout;
    buttons->setHorizontalSpacing(12);
    buttons->setVerticalSpacing(6);
    const auto pair = [&](int row, QPushButton *&left, const char *leftName, const QString &leftCaption,
                          QPushButton *&right, const char *rightName, const QString &rightCaption) {
        left = panelButton(leftCaption, panel);
        left->setObjectName(QString::fromLatin1(leftName));
        right = panelButton(rightCaption, panel);
        right->setObjectName(QString::fromLatin1(rightName));
        buttons->addWidget(left, row, 0);
        buttons->addWidget(right, row, 1);
    };
    pair(0, btnup, "btnup", QStringLiteral("Prev"), btndown, "btndown", QStringLiteral("Next"));
    pair(1, btndelete, "btndelete", QStringLiteral("Delete"), BtnJump, "BtnJump", QStringLiteral("Jump"));
    pair(2, BtnAutoPlay, "BtnAutoPlay", QStringLiteral("AutoPlay"), btnstop, "btnstop", QStringLiteral("Stop"));
    pair(3, btninput, "btninput", QStringLiteral("Load"), BtnOut, "BtnOut", QStringLiteral("Save"));
    pair(4, btnAdd, "btnAdd", QStringLiteral("Add"), btnCreate, "btnCreate", QStringLiteral("Create"));
    pair(5, btnallinput, "btnallinput", QStringLiteral("Import"), btnallOut, "btnallOut", QStringLiteral("Export"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addLayout(buttons);
    buttonRow->addStretch();
    column->addLayout(buttonRow);

    for (QPushButton *b : {btnup, btndown, btndelete, BtnJump, BtnAutoPlay, btnstop, btninput, BtnOut,
                           btnAdd, btnCreate, btnallinput, btnallOut})
        b->setEnabled(false);

    suiGroupBox1 = new QGroupBox(viewertexts::infoGroup(), panel);
    suiGroupBox1->setObjectName(QStringLiteral("suiGroupBox1"));
    auto *info = new QGridLayout(suiGroupBox1);
    info->setColumnStretch(1, 1);
    const auto infoLabel = [&](const char *name) {
        auto *label = new QLabel(suiGroupBox1);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    Labeltype = infoLabel("Labeltype");
    LabelSize = infoLabel("LabelSize");
    LabelX = infoLabel("LabelX");
    LabelY = infoLabel("LabelY");
    LabelIndex = infoLabel("LabelIndex");
    btnx = new QPushButton(QStringLiteral("X"), suiGroupBox1);
    btnx->setObjectName(QStringLiteral("btnx"));
    btny = new QPushButton(QStringLiteral("Y"), suiGroupBox1);
    btny->setObjectName(QStringLiteral("btny"));
    for (QPushButton *b : {btnx, btny})
        b->setFixedSize(40, ButtonHeight);
    info->addWidget(new QLabel(viewertexts::typeLabel(), suiGroupBox1), 0, 0);
    info->addWidget(Labeltype, 0, 1);
    info->addWidget(new QLabel(viewertexts::sizeLabel(), suiGroupBox1), 1, 0);
    info->addWidget(LabelSize, 1, 1);
    info->addWidget(btnx, 2, 0);
    info->addWidget(LabelX, 2, 1);
    info->addWidget(btny, 3, 0);
    info->addWidget(LabelY, 3, 1);
    info->addWidget(new QLabel(viewertexts::positionLabel(), suiGroupBox1), 4, 0);
    info->addWidget(LabelIndex, 4, 1);
    LabelReadOnly = infoLabel("LabelReadOnly");
    LabelReadOnly->setWordWrap(true);
    // The reason takes a few lines: the panel grows for them rather than cutting them off.
    LabelReadOnly->setMinimumHeight(4 * LabelReadOnly->fontMetrics().lineSpacing());
    LabelReadOnly->hide();
    info->addWidget(LabelReadOnly, 5, 0, 1, 2);
    column->addWidget(suiGroupBox1);

    buildViewOptions();
    column->addWidget(suiGroupBox2);
    column->addStretch();

    connect(Button2, &QPushButton::clicked, this, &TFormMain::Button2Click);
    connect(btnup, &QPushButton::clicked, this, &TFormMain::btnupClick);
    connect(btndown, &QPushButton::clicked, this, &TFormMain::btndownClick);
    connect(btndelete, &QPushButton::clicked, this, &TFormMain::btndeleteClick);
    connect(BtnJump, &QPushButton::clicked, this, &TFormMain::BtnJumpClick);
    connect(BtnAutoPlay, &QPushButton::clicked, this, &TFormMain::BtnAutoPlayClick);
    connect(btnstop, &QPushButton::clicked, this, &TFormMain::btnstopClick);
    connect(btninput, &QPushButton::clicked, this, &TFormMain::btninputClick);
    connect(BtnOut, &QPushButton::clicked, this, &TFormMain::BtnOutClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFormMain::btnAddClick);
    connect(btnCreate, &QPushButton::clicked, this, &TFormMain::btnCreateClick);
    connect(btnallinput, &QPushButton::clicked, this, &TFormMain::btnallinputClick);
    connect(btnallOut, &QPushButton::clicked, this, &TFormMain::btnallOutClick);
    connect(btnx, &QPushButton::clicked, this, &TFormMain::btnxClick);
    connect(btny, &QPushButton::clicked, this, &TFormMain::btnyClick);
}

void TFormMain::buildViewOptions()
{
    suiGroupBox2 = new QGroupBox(viewertexts::viewGroup());
    suiGroupBox2->setObjectName(QStringLiteral("suiGroupBox2"));
    auto *grid = new QGridLayout(suiGroupBox2);
    auto *zoom = new QButtonGroup(suiGroupBox2);
    const auto radio = [&](const char *name, const QString &caption, int row, int col) {
        auto *button = new QRadioButton(caption, suiGroupBox2);
        button->setObjectName(QString::fromLatin1(name));
        zoom->addButton(button);
        grid->addWidget(button, row, col);
        return button;
    };
    Rb50 = radio("Rb50", QStringLiteral("50%"), 0, 0);
    rb100 = radio("rb100", QStringLiteral("100%"), 0, 1);
    rb200 = radio("rb200", QStringLiteral("200%"), 0, 2);
    rb400 = radio("rb400", QStringLiteral("400%"), 1, 0);
    rb800 = radio("rb800", QStringLiteral("800%"), 1, 1);
    rbauto = radio("rbauto", viewertexts::fitOption(), 1, 2);
    rb100->setChecked(true);
    const auto check = [&](const char *name, const QString &caption, int row) {
        auto *box = new QCheckBox(caption, suiGroupBox2);
        box->setObjectName(QString::fromLatin1(name));
        grid->addWidget(box, row, 0, 1, 3);
        return box;
    };
    checkboxTransparent = check("checkboxTransparent", viewertexts::transparentOption(), 2);
    CheckBoxjump = check("CheckBoxjump", viewertexts::skipTinyOption(), 3);
    checkboxXY = check("checkboxXY", viewertexts::pixelOption(), 4);
    CheckBoxzuobiao = check("CheckBoxzuobiao", viewertexts::anchorOption(), 5);
    LabelXY = new QLabel(suiGroupBox2);
    LabelXY->setObjectName(QStringLiteral("LabelXY"));
    grid->addWidget(LabelXY, 6, 0, 1, 3);

    for (QRadioButton *b : {Rb50, rb100, rb200, rb400, rb800, rbauto})
        connect(b, &QRadioButton::clicked, this, &TFormMain::rb800Click);
    for (QCheckBox *b : {checkboxTransparent, CheckBoxjump, checkboxXY, CheckBoxzuobiao})
        connect(b, &QCheckBox::clicked, this, &TFormMain::rb800Click);

    connect(checkboxXY, &QCheckBox::toggled, this, [this](bool on) {
        PaintBox1->setMouseTracking(on);
        LabelXY->clear();
    });
}

QString TFormMain::libraryFile() const { return Wil ? Wil->FileName : QString(); }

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
    const qint64 n = qint64(row) * ThumbnailGrid::Columns + column;
    if (!Wil->isOpen() || n >= Wil->ImageCount())
        return;
    DrawGrid1->drawThumbnail(canvas, *Wil, int(n), rect);
}

// ---- the view -------------------------------------------------------------------------------

void TFormMain::applyViewOptions()
{
    ImageView::Options options;
    options.zoom = Rb50->isChecked() ? 0.5
                   : rb200->isChecked() ? 2
                   : rb400->isChecked() ? 4
                   : rb800->isChecked() ? 8
                                        : 1;
    options.fit = rbauto->isChecked();
    options.checkerboard = checkboxTransparent->isChecked();
    options.anchorCross = CheckBoxzuobiao->isChecked();
    PaintBox1->setOptions(options);
}

double TFormMain::viewScale() const { return PaintBox1->viewScale(); }

QPoint TFormMain::imagePixelAt(const QPoint &viewPosition) const
{
    return PaintBox1->imagePixelAt(viewPosition);
}

void TFormMain::showMouseInfo(const QPoint &viewPosition)
{
    if (!checkboxXY->isChecked() || !Wil->isOpen()) {
        LabelXY->clear();
        return;
    }
    const QPoint pixel = PaintBox1->imagePixelAt(viewPosition);
    LabelXY->setText(pixel.x() < 0 ? QString() : QStringLiteral("%1, %2").arg(pixel.x()).arg(pixel.y()));
}

void TFormMain::PaintBox1Paint(QPainter &canvas)
{
    if (!Wil->isOpen())
        return;
    try {
        if (!PaintBox1->hasPicture()) {
            const QImage *decoded = Wil->GetBitmap(CurrentImage);
            if (!decoded)
                return;
            // The component keeps the previous picture when a record does not decode: it is
            // not this image's, and is not shown as if it were.
            PaintBox1->keepPicture(Wil->lastDecodeOk() ? *decoded : QImage(),
                                   QPoint(Wil->px, Wil->py), !Wil->lastDecodeOk());
        }
        PaintBox1->drawPicture(canvas);
    } catch (...) {
        // Painting must not raise; a record that cannot be drawn leaves the view empty.
    }
}

void TFormMain::FormPaint() { PaintBox1->update(); }

// ---- showing an image -----------------------------------------------------------------------

void TFormMain::FillInfo(int n)
{
    if (!Wil->isOpen())
        return;
    CurrentImage = n;
    const QImage *bitmap = Wil->GetBitmap(n);
    int w = Wil->Width;
    int h = Wil->Height;
    QString sizeText = QStringLiteral("%1*%2").arg(w).arg(h);
    QPoint placement(Wil->px, Wil->py);
    bool headerRead = true;
    if (!bitmap) {
        PaintBox1->forgetPicture();
    } else if (Wil->lastDecodeOk()) {
        PaintBox1->keepPicture(*bitmap, placement);
    } else {
        // Nothing of the previous image is shown, and no size: the view says the image cannot
        // be read. The placement is the record's own where its header could be read.
        const RecordInfo info = Wil->inspectRecord(n);
        placement = QPoint(info.px, info.py);
        headerRead = info.extent >= 8;
        PaintBox1->keepPicture(QImage(), placement, true);
        sizeText = viewertexts::unknownValue();
        w = h = 0;
    }
    // The view area fills the scroll area unless the image needs more room.
    PaintBox1->sizeForImage(QSize(w, h), QSize(ScrollBox1->width() - 5, ScrollBox1->height() - 5));

    LabelX->setText(headerRead ? QString::number(placement.x()) : viewertexts::unknownValue());
    LabelY->setText(headerRead ? QString::number(placement.y()) : viewertexts::unknownValue());
    LabelSize->setText(sizeText);
    LabelIndex->setText(QStringLiteral("%1/%2").arg(n).arg(Wil->ImageCount() - 1));
    Labeltype->setText(viewertexts::dataFormat(Wil->FileType, Wil->OffSet, Labeltype->text()));
    PaintBox1->update();

    // What cannot be done is not offered, and says why.
    QString whyReadOnly;
    const bool writable = Wil->canEdit(&whyReadOnly);
    for (QPushButton *b : {btnup, btndown, BtnJump, BtnAutoPlay, btnstop, BtnOut, btnallOut, btnCreate})
        b->setEnabled(true);
    for (QPushButton *b : libraryChangingButtons()) {
        b->setEnabled(writable);
        b->setToolTip(writable ? QString() : whyReadOnly);
    }
    // The file is the one in the field above: the panel gives only the reason.
    const QString prefix = QDir::toNativeSeparators(Wil->FileName) + QStringLiteral(": ");
    LabelReadOnly->setText(
        writable ? QString()
                 : viewertexts::readOnly(whyReadOnly.startsWith(prefix) ? whyReadOnly.mid(prefix.size())
                                                                       : whyReadOnly));
    LabelReadOnly->setToolTip(writable ? QString() : whyReadOnly);
    LabelReadOnly->setVisible(!writable);
    if (n == Wil->ImageCount() - 1) {
        btndown->setEnabled(false);
        btnup->setEnabled(true);
    }
    if (n == 0)
        btnup->setEnabled(false);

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
    const int n = std::clamp(CurrentImage, 0, std::max(Wil->ImageCount() - 1, 0));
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
    CurrentImage = 0;
    PaintBox1->forgetPicture();
    PaintBox1->update();
    for (QLabel *label : {Labeltype, LabelSize, LabelX, LabelY, LabelIndex})
        label->clear();
    DrawGrid1->setRowCount(0);
    DrawGrid1->refresh();
    for (QPushButton *b : {btnup, btndown, btndelete, BtnJump, BtnAutoPlay, btnstop, btninput,
                           BtnOut, btnAdd, btnCreate, btnallinput, btnallOut})
        b->setEnabled(false);
    for (QPushButton *b : libraryChangingButtons())
        b->setToolTip(QString());
    btnx->setEnabled(true);
    btny->setEnabled(true);
    LabelReadOnly->clear();
    LabelReadOnly->hide();
}

bool TFormMain::isTinyImage(int n)
{
    const QImage *bitmap = Wil->GetBitmap(n);
    if (!bitmap || !Wil->lastDecodeOk())
        return false; // a damaged record is shown, not skipped
    return bitmap->width() <= 1 || bitmap->height() <= 1;
}

int TFormMain::skipTinyImages(int n, int step)
{
    if (!CheckBoxjump->isChecked() || !Wil->isOpen())
        return n;
    const int last = Wil->ImageCount() - 1;
    while (n + step >= 0 && n + step <= last && n >= 0 && n <= last && isTinyImage(n))
        n += step;
    return n;
}

// ---- opening --------------------------------------------------------------------------------

void TFormMain::Button2Click()
{
    guarded(QString(), [&] {
        showMessage(viewertexts::openNotice());
        const QString path = m_dialogs.openFile(this, viewertexts::openCaption(),
                                                {viewertexts::libraryFilter(), viewertexts::allFilesFilter()});
        if (path.isEmpty())
            return;
        guarded(path, [&] { openLibrary(path); });
    });
}

bool TFormMain::openLibrary(const QString &path)
{
    EditFileName->setText(QDir::toNativeSeparators(path));
    if (Wil->isOpen())
        Wil->Close();
    // Nothing of the library open before stays on show, whether this one opens or not.
    showNoLibrary();
    if (!QFileInfo(path).isFile())
        return false;
    Wil->FileName = path;
    Wil->Open();
    if (!Wil->isOpen()) {
        showErrMessage(viewertexts::brokenLibrary());
        return false;
    }
    CurrentImage = 0;
    DrawGrid1->setRowCount(Wil->ImageCount() / ThumbnailGrid::Columns + 1);
    DrawGrid1->refresh();
    FillInfo(0);
    return true;
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile() &&
        QFileInfo(urls.first().toLocalFile()).suffix().compare(QLatin1String("wil"), Qt::CaseInsensitive) == 0)
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("wil"), Qt::CaseInsensitive) != 0)
        return;
    event->acceptProposedAction();
    // The notice is modal: show it after the drag has ended, not inside it.
    QTimer::singleShot(0, this, [this, path] {
        guarded(path, [&] {
            showMessage(viewertexts::openNotice());
            openLibrary(path);
        });
    });
}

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

void TFormMain::BtnAutoPlayClick()
{
    guarded(libraryFile(), [&] {
        m_autoPlay.run([this] { return CurrentImage < Wil->ImageCount() - 1; },
                       [this] {
                           ++CurrentImage;
                           CurrentImage = skipTinyImages(CurrentImage, +1);
                           FillInfo(CurrentImage);
                       });
    });
}

void TFormMain::btnstopClick() { m_autoPlay.stop(); }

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

// ---- save and load --------------------------------------------------------------------------

void TFormMain::BtnOutClick()
{
    guarded(libraryFile(), [&] {
        if (!Wil->isOpen())
            return;
        const QString path =
            m_dialogs.saveFile(this, viewertexts::saveCaption(), QString::asprintf("%.6d.bmp", CurrentImage),
                               {viewertexts::bitmapFilter()}, QStringLiteral("bmp"));
        if (path.isEmpty())
            return;
        guarded(path, [&] { saveCurrentImage(path); });
    });
}

bool TFormMain::saveCurrentImage(const QString &path)
{
    if (!Wil->isOpen())
        return false;
    if (Wil->LibType != TWIL::ltLoadBmp)
        return false; // the component hands out no picture to save
    const ImageSaveResult saved = saveImageAsBitmap(*Wil, CurrentImage, path);
    switch (saved.status) {
    case ImageSaveResult::Saved:
        showMessage(viewertexts::saveDone());
        return true;
    case ImageSaveResult::OwnFile:
        showErrMessage(describeError(path, viewertexts::ownLibraryFile()));
        break;
    case ImageSaveResult::TooLarge:
    case ImageSaveResult::Undecodable:
        showErrMessage(describeError(Wil->FileName, viewertexts::undecodableImage(CurrentImage)));
        break;
    case ImageSaveResult::WriteFailed:
        showErrMessage(describeError(path, saved.detail));
        break;
    }
    return false;
}

void TFormMain::btninputClick()
{
    guarded(libraryFile(), [&] {
        const QString path = m_dialogs.openPicture(this, viewertexts::loadCaption());
        // The window repaints before the work starts.
        QCoreApplication::processEvents();
        if (path.isEmpty()) {
            showMessage(viewertexts::loadFailed());
            return;
        }
        guarded(path, [&] { loadIntoCurrentImage(path); });
    });
}

bool TFormMain::loadIntoCurrentImage(const QString &path)
{
    const LoadedPicture picture = loadPicture(path);
    if (picture.status == LoadedPicture::Unreadable) {
        showErrMessage(viewertexts::loadFailed() + QLatin1Char('\n') + describeError(path, picture.error));
        return false;
    }
    // A zero-length file stands for an image without pixels, as export writes one.
    if (!Wil->ReplaceBitmap(CurrentImage, picture.image)) {
        const QString reason = Wil->errorString();
        // The component may have read the library again (another program changed it).
        showLibraryAsItIs();
        showMessage(reason.isEmpty() ? viewertexts::loadFailed()
                                    : viewertexts::loadFailed() + QLatin1Char('\n') + reason);
        return false;
    }
    // Show the new image and its size at once rather than at the next paint.
    FillInfo(CurrentImage);
    DrawGrid1->refresh();
    showMessage(viewertexts::loadDone());
    return true;
}

// ---- placement ------------------------------------------------------------------------------

void TFormMain::btnxClick() { editPlacement(true); }
void TFormMain::btnyClick() { editPlacement(false); }

void TFormMain::editPlacement(bool horizontal)
{
    guarded(libraryFile(), [&] {
        const auto answer = horizontal
            ? m_dialogs.inputText(this, viewertexts::placementXCaption(),
                                  viewertexts::placementXPrompt(), QStringLiteral("1"))
            : m_dialogs.inputText(this, viewertexts::placementYCaption(),
                                  viewertexts::placementYPrompt(), QStringLiteral("1"));
        if (!answer)
            return;
        const IntegerReading reading = readInteger(*answer);
        if (!reading.ok) {
            showErrMessage(viewertexts::badNumber());
            return;
        }
        if (!Wil->isOpen())
            return; // nothing to write to
        // The record holds a signed 16-bit value: only the low 16 bits are kept.
        const qint16 value = qint16(reading.value);
        const bool written = horizontal ? Wil->SetImagePx(CurrentImage, value)
                                        : Wil->SetImagePy(CurrentImage, value);
        if (!written) {
            const QString reason = Wil->errorString();
            showLibraryAsItIs();
            showErrMessage(describeError(Wil->FileName, reason));
            return;
        }
        FillInfo(CurrentImage);
    });
}

// ---- editing windows ------------------------------------------------------------------------

void TFormMain::showWindow(const std::function<void()> &show, bool needsLibrary)
{
    guarded(libraryFile(), [&] {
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

void TFormMain::btnallOutClick() { showWindow(m_windows.showFormout, true); }

void TFormMain::btnallinputClick()
{
    guarded(libraryFile(), [&] {
        if (!Wil->isOpen() || !m_windows.showFormadd)
            return;
        m_windows.showFormadd(Wil->ImageCount() - 1);
        showLibraryAsItIs();
        takeBackKeyboard();
    });
}

void TFormMain::btnAddClick() { showWindow(m_windows.showFormaddone, true); }
void TFormMain::btnCreateClick() { showWindow(m_windows.showFormnew, false); }
void TFormMain::btndeleteClick() { showWindow(m_windows.showFormdel, false); }

// ---- resources ------------------------------------------------------------------------------

bool TFormMain::Extractrec(const QString &type, const QString &name, const QString &target,
                           QString *error)
{
    QString reason;
    if (::Extractrec(type, name, target, &reason))
        return true;
    if (error)
        *error = describeError(target, reason);
    return false;
}
