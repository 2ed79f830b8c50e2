/*
 * Builds the main window's widget tree in code. A fixed-width left panel holds the file field, the
 * paired buttons, the information panel and the view options. Beside it, a column holds the
 * playback bar over a vertical splitter of image view and thumbnail grid. Widgets created by the
 * information panel and the view-options box are copied into the window's own pointers, so the
 * window reaches every control through its own members. The window is then sized to 699 by 650 and
 * centred on the primary screen.
 */
#include "viewer/formmainlayout.h"

#include "editing/pickedfield.h"
#include "viewer/imageinfopanel.h"
#include "viewer/imageview.h"
#include "viewer/mail.h"
#include "viewer/playbackbar.h"
#include "viewer/thumbnailgrid.h"
#include "viewer/viewertexts.h"
#include "viewer/viewoptionsbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Starting client size in pixels, applied by resize at the end of buildFormMainLayout.
constexpr int ClientWidth = 699;
constexpr int ClientHeight = 650;
// Fixed width of the left panel; the right column takes all width beyond it through its stretch of
// 1.
constexpr int LeftPanelWidth = 273;
// Starting height of the thumbnail panel in the splitter; the image view gets the rest of
// ClientHeight.
constexpr int GridPanelHeight = 269;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 25;

// Every panel button gets the same fixed size and 11-pixel Tahoma font, so the two grid columns
// line up whatever the captions.
QPushButton *panelButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setFixedSize(ButtonWidth, ButtonHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

void buildLeftPanel(TFormMain &w, QWidget *panel)
{
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(viewertexts::fileLabel(), panel));
    w.EditFileName = new QLineEdit(panel);
    w.EditFileName->setObjectName(QStringLiteral("EditFileName"));
    makePickedField(w.EditFileName, viewertexts::fileFieldHint());
    w.EditFileName->setAcceptDrops(false);
    fileRow->addWidget(w.EditFileName, 1);
    w.Button2 = new QPushButton(QStringLiteral("..."), panel);
    w.Button2->setObjectName(QStringLiteral("Button2"));
    w.Button2->setFixedSize(30, ButtonHeight);
    fileRow->addWidget(w.Button2);
    column->addLayout(fileRow);

    auto *buttons = new QGridLayout;
    buttons->setHorizontalSpacing(12);
    buttons->setVerticalSpacing(6);
    // Creates one grid row of two buttons, writing each into the window member passed by reference
    // and giving it that member's name as object name.
    const auto pair = [&](int row, QPushButton *&left, const char *leftName, const QString &leftCaption,
                          QPushButton *&right, const char *rightName, const QString &rightCaption) {
        left = panelButton(leftCaption, panel);
        left->setObjectName(QString::fromLatin1(leftName));
        right = panelButton(rightCaption, panel);
        right->setObjectName(QString::fromLatin1(rightName));
        buttons->addWidget(left, row, 0);
        buttons->addWidget(right, row, 1);
    };
    pair(0, w.btnup, "btnup", QStringLiteral("Prev"), w.btndown, "btndown", QStringLiteral("Next"));
    pair(1, w.btndelete, "btndelete", QStringLiteral("Delete"), w.BtnJump, "BtnJump", QStringLiteral("Jump"));
    pair(2, w.BtnAutoPlay, "BtnAutoPlay", QStringLiteral("AutoPlay"), w.btnstop, "btnstop",
         QStringLiteral("Stop"));
    pair(3, w.btninput, "btninput", QStringLiteral("Load"), w.BtnOut, "BtnOut", QStringLiteral("Save"));
    pair(4, w.btnAdd, "btnAdd", QStringLiteral("Add"), w.btnCreate, "btnCreate", QStringLiteral("Create"));
    pair(5, w.btnallinput, "btnallinput", QStringLiteral("Import"), w.btnallOut, "btnallOut",
         QStringLiteral("Export"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addLayout(buttons);
    buttonRow->addStretch();
    column->addLayout(buttonRow);

    // Buttons start disabled until buttonstates offers them for an open library.
    for (QPushButton *b : {w.btnup, w.btndown, w.btndelete, w.BtnJump, w.BtnAutoPlay, w.btnstop,
                           w.btninput, w.BtnOut, w.btnAdd, w.btnCreate, w.btnallinput, w.btnallOut})
        b->setEnabled(false);

    // The panel builds its own labels and buttons; the window keeps copies of the pointers, which
    // stay owned by the panel.
    w.suiGroupBox1 = new ImageInfoPanel(panel);
    w.Labeltype = w.suiGroupBox1->Labeltype;
    w.LabelSize = w.suiGroupBox1->LabelSize;
    w.LabelX = w.suiGroupBox1->LabelX;
    w.LabelY = w.suiGroupBox1->LabelY;
    w.LabelIndex = w.suiGroupBox1->LabelIndex;
    w.LabelReadOnly = w.suiGroupBox1->LabelReadOnly;
    w.btnx = w.suiGroupBox1->btnx;
    w.btny = w.suiGroupBox1->btny;
    column->addWidget(w.suiGroupBox1);

    w.suiGroupBox2 = new ViewOptionsBox(panel);
    w.Rb50 = w.suiGroupBox2->Rb50;
    w.rb100 = w.suiGroupBox2->rb100;
    w.rb200 = w.suiGroupBox2->rb200;
    w.rb400 = w.suiGroupBox2->rb400;
    w.rb800 = w.suiGroupBox2->rb800;
    w.rbauto = w.suiGroupBox2->rbauto;
    w.checkboxTransparent = w.suiGroupBox2->checkboxTransparent;
    w.CheckBoxjump = w.suiGroupBox2->CheckBoxjump;
    w.checkboxXY = w.suiGroupBox2->checkboxXY;
    w.CheckBoxzuobiao = w.suiGroupBox2->CheckBoxzuobiao;
    w.LabelXY = w.suiGroupBox2->LabelXY;
    column->addWidget(w.suiGroupBox2);
    column->addStretch();
}

} // namespace

void buildFormMainLayout(TFormMain &w)
{
    w.setObjectName(QStringLiteral("FormMain"));
    w.setWindowTitle(viewertexts::windowCaption());
    QFont windowFont = w.font();
    windowFont.setPixelSize(13);
    w.setFont(windowFont);

    auto *leftPanel = new QWidget(&w);
    leftPanel->setFixedWidth(LeftPanelWidth);
    buildLeftPanel(w, leftPanel);

    w.Splitter1 = new QSplitter(Qt::Vertical, &w);
    w.ScrollBox1 = new QScrollArea(w.Splitter1);
    w.ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Not resizable: the image view sets its own size, and the scroll area shows scroll bars when
    // the view is larger than the viewport.
    w.ScrollBox1->setWidgetResizable(false);
    w.ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    w.PaintBox1 = new ImageView;
    w.PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    w.ScrollBox1->setWidget(w.PaintBox1);

    w.suiPanel1 = new QFrame(w.Splitter1);
    w.suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
    auto *gridLayout = new QVBoxLayout(w.suiPanel1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    w.DrawGrid1 = new ThumbnailGrid(w.suiPanel1);
    w.DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    gridLayout->addWidget(w.DrawGrid1);

    QSplitter *splitter = w.Splitter1;
    splitter->addWidget(w.ScrollBox1);
    splitter->addWidget(w.suiPanel1);
    // When the window is resized, height changes go to the image view while the grid panel keeps
    // its height.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    // The view gets what is left of the client height after the grid and the handle: with a
    // 5-pixel handle, 650 - 269 - 5 = 376.
    splitter->setSizes({ClientHeight - GridPanelHeight - splitter->handleWidth(), GridPanelHeight});

    auto *rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    w.playbackBar = new PlaybackBar(&w);
    rightColumn->addWidget(w.playbackBar);
    rightColumn->addWidget(splitter, 1);

    auto *layout = new QHBoxLayout(&w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(leftPanel);
    layout->addLayout(rightColumn, 1);
    // No explicit minimum size: the layout's own keeps every control whole and apart, where a
    // fixed 130 x 23 would let the window shrink over them.

    w.resize(ClientWidth, ClientHeight);
    // primaryScreen can be null when no screen is present, and then the window keeps its default
    // position; otherwise its centre is moved onto the centre of the screen's available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - w.rect().center());
}
