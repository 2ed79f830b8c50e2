/*
 * Builds a modal window that takes one picture file, a position choice, X and Y coordinates and a
 * compression option. On OK it loads the picture, runs an append or an insert through
 * LibraryEdit::run, reports the outcome through the host and closes. A progress callback that
 * processes events keeps the window live during an insert. The isBusy guard stops a second run
 * from starting while that happens.
 */
#include "editing/addoneform.h"

#include "editing/addone.h"
#include "editing/dialogs.h"
#include "editing/editorhost.h"
#include "editing/integertext.h"
#include "editing/namedwidget.h"
#include "editing/pickedfield.h"
#include "editing/pictureloader.h"
#include "library/libraryedit.h"
#include "library/mywil.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Each widget gets an object name through named(). Appending is preselected and both coordinates
// start at "0".
TFormaddone::TFormaddone(EditorHost &host, QWidget *parent) : BusyDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Formaddone"));
    setWindowTitle(tr("添加图片"));
    setModal(true);

    Label1 = named(new QLabel(tr("图片文件："), this), "Label1");
    EditPic = named(new QLineEdit(this), "EditPic");
    makePickedField(EditPic, tr("用“...”按钮选择图片文件"));
    Label1->setBuddy(EditPic);
    suiButton1 = named(new QPushButton(QStringLiteral("..."), this), "suiButton1");
    suiButton1->setFixedWidth(32);

    suiGroupBox3 = named(new QGroupBox(tr("位置"), this), "suiGroupBox3");
    Rabtnadd = named(new QRadioButton(tr("加在最后"), suiGroupBox3), "Rabtnadd");
    Rabtnadd->setChecked(true);
    RabtnInsert = named(new QRadioButton(tr("插入到当前图片之前"), suiGroupBox3), "RabtnInsert");
    auto *placeLayout = new QVBoxLayout(suiGroupBox3);
    placeLayout->addWidget(Rabtnadd);
    placeLayout->addWidget(RabtnInsert);

    suiGroupBox1 = named(new QGroupBox(tr("坐标"), this), "suiGroupBox1");
    editx = named(new QLineEdit(QStringLiteral("0"), suiGroupBox1), "editx");
    EDITy = named(new QLineEdit(QStringLiteral("0"), suiGroupBox1), "EDITy");
    auto *xyLayout = new QFormLayout(suiGroupBox1);
    xyLayout->addRow(QStringLiteral("X:"), editx);
    xyLayout->addRow(QStringLiteral("Y:"), EDITy);

    compressNewImages = named(new QCheckBox(tr("压缩新图片"), this), "compressNewImages");

    compressNewImages->setToolTip(tr("保留图片的16位颜色，数据文件更小"));

    Image1 = named(new QLabel(this), "Image1");
    Image1->hide();
    suiButton2 = named(new QPushButton(tr("确定"), this), "suiButton2");
    suiButton2->setDefault(true);
    suiButton3 = named(new QPushButton(tr("关闭"), this), "suiButton3");

    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(Label1);
    pictureRow->addWidget(EditPic);
    pictureRow->addWidget(suiButton1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton2);
    buttons->addWidget(suiButton3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pictureRow);
    layout->addWidget(suiGroupBox3);
    layout->addWidget(suiGroupBox1);
    layout->addWidget(compressNewImages);
    layout->addWidget(Image1);
    layout->addLayout(buttons);

    connect(suiButton1, &QPushButton::clicked, this, &TFormaddone::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TFormaddone::suiButton2Click);
    connect(suiButton3, &QPushButton::clicked, this, &TFormaddone::suiButton3Click);
}

void TFormaddone::suiButton1Click()
{
    // An empty result leaves the field as it was.
    const QString file = m_host.dialogs().openPicture(this, tr("选择图片"));
    if (!file.isEmpty())
        EditPic->setText(QDir::toNativeSeparators(file));
    QCoreApplication::processEvents();
}

void TFormaddone::suiButton2Click()
{
    // The insert's progress callback processes events, so a click can arrive here during a run;
    // this returns at once.
    if (isBusy())
        return;
    if (EditPic->text().isEmpty()) {
        m_host.showErrMessage(addonemsg::noPicture());
        return;
    }
    // The field shows native separators, so they are turned back before loading.
    const LoadedPicture picture = loadPicture(QDir::fromNativeSeparators(EditPic->text()));
    // Only an unreadable file stops here. A zero-length file loads as Empty and goes on as a null
    // image, which becomes an empty image.
    if (picture.status == LoadedPicture::Unreadable) {
        m_host.showErrMessage(picture.error);
        return;
    }
    // An Empty picture leaves a null pixmap.
    Image1->setPixmap(picture.status == LoadedPicture::Loaded ? QPixmap::fromImage(picture.image)
                                                              : QPixmap());
    // Coordinates are read leniently from the text and cast to qint16.
    const auto px = qint16(lenientInteger(editx->text()));
    const auto py = qint16(lenientInteger(EDITy->text()));

    setBusy(true);
    TWIL &wil = m_host.wil();
    // Cleared so a reason left from a previous run is not shown for this one.
    m_error.clear();
    const bool compress = compressNewImages->isChecked();
    const bool ok = LibraryEdit::run(
        wil,
        [&](QString *error) {
            // Append writes its reason into the pointer that run passes. InSert writes into
            // m_error itself, which is the same string handed to run. Insert uses the host's
            // current image, which insertOnePicture clamps.
            return Rabtnadd->isChecked()
                       ? appendOnePicture(wil, picture.image, px, py, error, compress)
                       : InSert(picture.image, px, py, m_host.currentImage(), compress);
        },
        &m_error);
    setBusy(false);
    // The window is accepted whether the run succeeded or failed; the result shows the stored
    // reason.
    m_host.showResult(ok, addonemsg::done(), addonemsg::failed(), m_error);
    accept();
}

bool TFormaddone::InSert(const QImage &picture, qint16 px, qint16 py, int s, bool compress)
{
    // The progress counts are ignored; the callback only processes pending events.
    return insertOnePicture(
        m_host.wil(), picture, px, py, s, &m_error,
        [](int, int) { QCoreApplication::processEvents(); }, compress);
}

void TFormaddone::suiButton3Click()
{
    reject();
}

QList<QWidget *> TFormaddone::busyControls() const
{
    // EditPic and Image1 are not among the controls returned here.
    return {suiButton1, suiGroupBox3, suiGroupBox1, compressNewImages, suiButton2, suiButton3};
}
