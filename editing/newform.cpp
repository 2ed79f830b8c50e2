/*
 * A modal dialog that gathers what createLibrary needs: the picture folder, the new library's
 * name, a placement choice, a palette choice and compression. The start button checks that both
 * names are filled in and turns the controls into NewLibraryOptions. It then runs the build on the
 * calling thread, with a progress callback that moves the bar and runs the event loop. Afterwards
 * the host shows the outcome, and the dialog closes whether or not the build succeeded.
 */
#include "editing/newform.h"

#include "editing/dialogs.h"
#include "editing/editorhost.h"
#include "editing/namedwidget.h"
#include "editing/new.h"
#include "editing/pickedfield.h"
#include "library/mywil.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormnew::TFormnew(EditorHost &host, QWidget *parent) : BusyDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Formnew"));
    setWindowTitle(tr("新建数据文件"));
    setModal(true);

    EditPicPath = named(new QLineEdit(this), "EditPicPath");
    makePickedField(EditPicPath, tr("用“...”按钮选择文件夹"));
    suiButton1 = named(new QPushButton(QStringLiteral("..."), this), "suiButton1");
    suiButton1->setFixedWidth(32);
    EditFileName = named(new QLineEdit(this), "EditFileName");
    makePickedField(EditFileName, tr("用“...”按钮选择新数据文件的名字"));
    suiButton4 = named(new QPushButton(QStringLiteral("..."), this), "suiButton4");
    suiButton4->setFixedWidth(32);

    auto *placementBox = new QGroupBox(tr("坐标"), this);
    suiRadioButton1 = named(new QRadioButton(tr("使用坐标文件"), placementBox), "suiRadioButton1");
    // Placement files are the default; editxy's text is used only when the other button is chosen.
    suiRadioButton1->setChecked(true);
    suiRadioButton2 = named(new QRadioButton(tr("统一坐标："), placementBox), "suiRadioButton2");
    editxy = named(new QLineEdit(QStringLiteral("0,0"), placementBox), "editxy");
    auto *fixedRow = new QHBoxLayout;
    fixedRow->addWidget(suiRadioButton2);
    fixedRow->addWidget(editxy);
    auto *placementLayout = new QVBoxLayout(placementBox);
    placementLayout->addWidget(suiRadioButton1);
    placementLayout->addLayout(fixedRow);

    auto *paletteBox = new QGroupBox(tr("调色板"), this);
    RbBoardSys = named(new QRadioButton(tr("系统调色板"), paletteBox), "RbBoardSys");
    // The template's own palette is the default; the first picture's table is written over it only
    // when RbBoardBmp is chosen.
    RbBoardSys->setChecked(true);
    RbBoardBmp = named(new QRadioButton(tr("第一张图片的调色板"), paletteBox), "RbBoardBmp");
    auto *paletteLayout = new QVBoxLayout(paletteBox);
    paletteLayout->addWidget(RbBoardSys);
    paletteLayout->addWidget(RbBoardBmp);

    compressNewImages = named(new QCheckBox(tr("压缩新图片"), this), "compressNewImages");

    compressNewImages->setToolTip(tr("保留图片的16位颜色，数据文件更小"));

    suiProgressBar1 = named(new QProgressBar(this), "suiProgressBar1");
    suiProgressBar1->setValue(0);
    suiButton2 = named(new QPushButton(tr("开始"), this), "suiButton2");
    suiButton2->setDefault(true);
    suiButton3 = named(new QPushButton(tr("关闭"), this), "suiButton3");

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(EditPicPath);
    folderRow->addWidget(suiButton1);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(EditFileName);
    fileRow->addWidget(suiButton4);
    auto *fields = new QFormLayout;
    fields->addRow(tr("图片所在文件夹："), folderRow);
    fields->addRow(tr("新建数据文件："), fileRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton2);
    buttons->addWidget(suiButton3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(placementBox);
    layout->addWidget(paletteBox);
    layout->addWidget(compressNewImages);
    layout->addWidget(suiProgressBar1);
    layout->addLayout(buttons);

    connect(suiButton1, &QPushButton::clicked, this, &TFormnew::suiButton1Click);
    connect(suiButton4, &QPushButton::clicked, this, &TFormnew::suiButton4Click);
    connect(suiButton2, &QPushButton::clicked, this, &TFormnew::suiButton2Click);
    connect(suiButton3, &QPushButton::clicked, this, &TFormnew::suiButton3Click);
}

void TFormnew::suiButton1Click()
{
    const QString folder = m_host.pickFolder(this, tr("图片所在文件夹"));
    // A cancelled picker gives an empty name and leaves the field as it was. The field shows
    // native separators, which suiButton2Click turns back.
    if (!folder.isEmpty())
        EditPicPath->setText(QDir::toNativeSeparators(folder));
}

void TFormnew::suiButton4Click()
{
    // The dialog is given the field's current name, a .wil filter and wil as the suffix.
    const QString file =
        m_host.dialogs().saveFileReplacing(this, tr("新建数据文件"), EditFileName->text(),
                                           {QStringLiteral("WIL (*.wil)")}, QStringLiteral("wil"));
    if (!file.isEmpty())
        EditFileName->setText(QDir::toNativeSeparators(file));
}

void TFormnew::suiButton2Click()
{
    // The progress callback runs the event loop, so a second click on start can arrive while a
    // build is running; it is dropped here.
    if (isBusy())
        return;
    // Only emptiness is checked here; a folder that does not exist is refused by createLibrary
    // with its own text.
    if (EditPicPath->text().isEmpty()) {
        m_host.showErrMessage(editmsg::noPictureFolder());
        return;
    }
    if (EditFileName->text().isEmpty()) {
        m_host.showErrMessage(newmsg::noFileName());
        return;
    }
    QCoreApplication::processEvents();

    NewLibraryOptions options;
    options.pictureFolder = QDir::fromNativeSeparators(EditPicPath->text());
    options.libraryPath = QDir::fromNativeSeparators(EditFileName->text());
    options.fixedPlacement = !suiRadioButton1->isChecked();
    // The text is parsed even when placement files are chosen; createLibrary's fill then replaces
    // it with each picture's file. "3,-4" gives px 3 and py -4, while "12" sets only py, to 12.
    options.placement = parseFixedPlacement(editxy->text());
    options.paletteFromFirst = RbBoardBmp->isChecked();
    options.compress = compressNewImages->isChecked();

    setBusy(true);
    suiProgressBar1->setValue(0);
    suiProgressBar1->show();
    QString error;
    bool replacedOpen = false;
    int ignoredPngs = 0;
    const bool ok = createLibrary(
        options, &m_host.wil(), &error,
        [this](int position, int maximum) {
            // A QProgressBar with a range of 0 to 0 shows a busy indicator. A folder without
            // pictures reports a total of 0, so the maximum is kept at 1 or more.
            suiProgressBar1->setRange(0, std::max(maximum, 1));
            suiProgressBar1->setValue(position);
            // The build runs on this thread; without this the window would neither repaint nor
            // show the bar moving.
            QCoreApplication::processEvents();
        },
        &replacedOpen, &ignoredPngs);
    suiProgressBar1->hide();
    setBusy(false);
    // The main window's library was this one: its files are new.
    if (replacedOpen)
        m_host.showLibraryAsItIs();
    const QString note = editmsg::ignoredPngNote(ignoredPngs);
    // A note about PNGs left out beside bitmaps goes on its own line under the success text.
    m_host.showResult(ok, note.isEmpty() ? newmsg::done() : newmsg::done() + u'\n' + note,
                      newmsg::failed(), error);
    // The dialog closes after every attempt, a failed one too.
    accept();
}

void TFormnew::suiButton3Click()
{
    reject();
}

// findChildren searches all descendants, so the radio buttons and editxy inside the group boxes
// are listed themselves. The boxes and the progress bar are not.
QList<QWidget *> TFormnew::busyControls() const
{
    QList<QWidget *> controls;
    for (QWidget *w : findChildren<QWidget *>())
        if (w != suiProgressBar1 && !qobject_cast<QGroupBox *>(w))
            controls.append(w);
    return controls;
}
