/*
 * The batch import window for bringing a picture folder into the open library. Its mode and
 * operation radio buttons switch the range, operation and placement groups on or off. The run
 * button reads every field into an addpic::Request, and addpic::check turns that into a Plan. The
 * plan then runs inside LibraryEdit::run, with a progress callback that pumps events. While the
 * run is on, the dialog is marked busy: its controls are disabled and reject does nothing. A
 * refusal shows an error and records which field should take the focus once the controls are
 * enabled again.
 */
#include "editing/addpicform.h"

#include "editing/addpic.h"
#include "editing/dialogs.h"
#include "editing/editorhost.h"
#include "editing/namedwidget.h"
#include "editing/pickedfield.h"
#include "library/libraryedit.h"
#include "library/mywil.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormadd::TFormadd(EditorHost &host, QWidget *parent) : BusyDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Formadd"));
    setWindowTitle(tr("批量导入图片"));
    m_controls = new QWidget(this);

    suiGroupBox4 = named<QGroupBox>("suiGroupBox4", tr("导入内容"), m_controls);
    RabtnAll = named<QRadioButton>("RabtnAll", tr("图片和坐标"), suiGroupBox4);
    RabtnPic = named<QRadioButton>("RabtnPic", tr("仅图片"), suiGroupBox4);
    Rabtnxy = named<QRadioButton>("Rabtnxy", tr("仅坐标"), suiGroupBox4);
    RabtnAll->setChecked(true);
    auto *modes = new QHBoxLayout(suiGroupBox4);
    modes->addWidget(RabtnAll);
    modes->addWidget(RabtnPic);
    modes->addWidget(Rabtnxy);

    Label1 = named<QLabel>("Label1", addpicmsg::labelPictureFolder(), m_controls);
    EditPicPath = named<QLineEdit>("EditPicPath", m_controls);
    makePickedField(EditPicPath, tr("用“...”按钮选择文件夹"));
    EditPicPath->setMinimumWidth(260);
    suiButton1 = named<QPushButton>("suiButton1", QStringLiteral("..."), m_controls);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(Label1);
    folderRow->addWidget(EditPicPath, 1);
    folderRow->addWidget(suiButton1);

    suiGroupBox2 = named<QGroupBox>("suiGroupBox2", tr("编号范围"), m_controls);
    editBegin = named<QLineEdit>("editBegin", QStringLiteral("0"), suiGroupBox2);
    EditEnd = named<QLineEdit>("EditEnd", QStringLiteral("0"), suiGroupBox2);
    auto *range = new QHBoxLayout(suiGroupBox2);
    range->addWidget(new QLabel(tr("起始："), suiGroupBox2));
    range->addWidget(editBegin);
    range->addWidget(new QLabel(tr("结束："), suiGroupBox2));
    range->addWidget(EditEnd);
    // The default operation is Append, which needs no range, so the range group starts disabled to
    // match it.
    suiGroupBox2->setEnabled(false);

    suiGroupBox3 = named<QGroupBox>("suiGroupBox3", tr("导入方式"), m_controls);
    RabtnAdd = named<QRadioButton>("RabtnAdd", tr("追加到末尾"), suiGroupBox3);
    RabtnInsert = named<QRadioButton>("RabtnInsert", tr("插入到起始编号前"), suiGroupBox3);
    RabtnReplace = named<QRadioButton>("RabtnReplace", tr("替换编号范围"), suiGroupBox3);
    RabtnAdd->setChecked(true);
    auto *operations = new QHBoxLayout(suiGroupBox3);
    operations->addWidget(RabtnAdd);
    operations->addWidget(RabtnInsert);
    operations->addWidget(RabtnReplace);

    GroupBoxxy = named<QGroupBox>("GroupBoxxy", tr("坐标"), m_controls);
    RabtnFile = named<QRadioButton>("RabtnFile", tr("使用坐标文件"), GroupBoxxy);
    suiRadioButton2 = named<QRadioButton>("suiRadioButton2", tr("统一坐标 (x,y)："), GroupBoxxy);
    editxy = named<QLineEdit>("editxy", QStringLiteral("0,0"), GroupBoxxy);
    RabtnFile->setChecked(true);
    auto *placements = new QHBoxLayout(GroupBoxxy);
    placements->addWidget(RabtnFile);
    placements->addWidget(suiRadioButton2);
    placements->addWidget(editxy);

    compressNewImages = named<QCheckBox>("compressNewImages", tr("压缩新图片"), m_controls);

    compressNewImages->setToolTip(tr("保留图片的16位颜色，数据文件更小"));

    suiButton2 = named<QPushButton>("suiButton2", tr("开始导入"), m_controls);
    suiButton3 = named<QPushButton>("suiButton3", tr("关闭"), m_controls);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton2);
    buttons->addWidget(suiButton3);

    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(suiGroupBox4);
    controls->addLayout(folderRow);
    controls->addWidget(suiGroupBox2);
    controls->addWidget(suiGroupBox3);
    controls->addWidget(GroupBoxxy);
    controls->addWidget(compressNewImages);
    controls->addLayout(buttons);

    suiProgressBar1 = named<QProgressBar>("suiProgressBar1", this);
    // The range 0..1 gives an empty bar until the first progress call sets the real range. The bar
    // is shown only during a run.
    suiProgressBar1->setRange(0, 1);
    suiProgressBar1->setValue(0);
    suiProgressBar1->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_controls);
    layout->addWidget(suiProgressBar1);

    for (QRadioButton *mode : {RabtnAll, RabtnPic, Rabtnxy})
        connect(mode, &QRadioButton::clicked, this, &TFormadd::RabtnPicClick);
    for (QRadioButton *operation : {RabtnAdd, RabtnInsert, RabtnReplace})
        connect(operation, &QRadioButton::clicked, this, &TFormadd::RabtnInsertClick);
    connect(suiButton1, &QPushButton::clicked, this, &TFormadd::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TFormadd::suiButton2Click);
    connect(suiButton3, &QPushButton::clicked, this, &TFormadd::suiButton3Click);
}

void TFormadd::suiButton1Click()
{
    // A result that is empty leaves the field unchanged. This is the only place the folder field
    // is set.
    const QString folder = m_host.pickFolder(this, tr("选择图片所在的文件夹"));
    if (!folder.isEmpty())
        EditPicPath->setText(QDir::toNativeSeparators(folder));
}

void TFormadd::suiButton3Click()
{
    close();
}

void TFormadd::RabtnPicClick()
{
    // Placements alone write no records.
    compressNewImages->setEnabled(!Rabtnxy->isChecked());
    if (RabtnAll->isChecked()) {
        for (QWidget *w :
             {static_cast<QWidget *>(RabtnAdd), static_cast<QWidget *>(RabtnInsert),
              static_cast<QWidget *>(RabtnReplace), static_cast<QWidget *>(EditPicPath),
              static_cast<QWidget *>(suiButton1), static_cast<QWidget *>(GroupBoxxy)})
            w->setEnabled(true);
        Label1->setText(addpicmsg::labelPictureFolder());
        return;
    }
    suiGroupBox2->setEnabled(true);
    RabtnReplace->setChecked(true);
    RabtnInsertClick();
    RabtnAdd->setEnabled(false);
    RabtnInsert->setEnabled(false);
    RabtnReplace->setEnabled(true);
    // Placements-only mode reads placement files, so the label names a placement folder and the
    // fixed-placement group can be used. Pixels-only mode keeps each image's placement, so that
    // group is disabled.
    if (Rabtnxy->isChecked()) {
        GroupBoxxy->setEnabled(true);
        Label1->setText(addpicmsg::labelPlacementFolder());
    } else {
        Label1->setText(addpicmsg::labelPictureFolder());
        GroupBoxxy->setEnabled(false);
    }
}

void TFormadd::RabtnInsertClick()
{
    // Append uses no range, Insert uses only the start field, and Replace uses both start and end.
    const bool ranged = !RabtnAdd->isChecked();
    suiGroupBox2->setEnabled(ranged);
    editBegin->setEnabled(ranged);
    EditEnd->setEnabled(RabtnReplace->isChecked());
}

addpic::Request TFormadd::request() const
{
    // Fields are read without checking. A start or end that is not an integer becomes nullopt, and
    // addpic::check refuses it. In the two single-purpose modes the operation read here is
    // Replace, which RabtnPicClick forced.
    addpic::Request r;
    r.source = RabtnAll->isChecked()   ? addpic::Source::PicturesAndPlacements
               : RabtnPic->isChecked() ? addpic::Source::PicturesOnly
                                       : addpic::Source::PlacementsOnly;
    r.operation = RabtnAdd->isChecked()      ? addpic::Operation::Append
                  : RabtnInsert->isChecked() ? addpic::Operation::Insert
                                             : addpic::Operation::Replace;
    r.folder = EditPicPath->text();
    r.start = parseIntegerEntry(editBegin->text());
    r.end = parseIntegerEntry(EditEnd->text());
    r.placement.fromFiles = RabtnFile->isChecked();
    r.placement.fixed = parseFixedPlacement(editxy->text());
    r.compress = compressNewImages->isChecked();
    return r;
}

bool TFormadd::refuse(const InputRefusal &refusal)
{
    // Always returns false so callers can return it directly. A Failed refusal sets m_stayOpen,
    // which makes suiButton2Click skip the result message and keep the window open.
    m_host.showErrMessage(refusal.message);
    if (refusal.kind == InputRefusal::Failed)
        m_stayOpen = true;
    // The controls are disabled while a run is on: the field takes the focus when they are
    // enabled again.
    m_focusField = refusal.field;
    return false;
}

bool TFormadd::runPlan(const addpic::Request &request, bool failureKeepsWindowOpen)
{
    TWIL &wil = m_host.wil();
    addpic::Plan plan;
    // check fills `plan` only when it accepts the request. The note about ignored pictures is
    // built only when a picture folder was actually listed.
    const InputRefusal refusal = addpic::check(wil, request, plan);
    if (!refusal.accepted())
        return refuse(refusal);
    if (plan.source != addpic::Source::PlacementsOnly && plan.folder)
        m_note = editmsg::ignoredPngNote(int(plan.folder->ignoredPictures().size()));
    suiProgressBar1->setValue(0);
    suiProgressBar1->show();
    QString error;
    const bool ok = LibraryEdit::run(
        wil,
        [&](QString *runError) {
            return addpic::run(
                wil, plan,
                [this](int position, int maximum) {
                    // The maximum is raised to at least 1 because a QProgressBar with range 0..0
                    // shows a busy indicator instead of a value. For example, maximum 0 at
                    // position 0 gives range 0..1 at value 0. processEvents keeps the window
                    // repainting during the run, which is why the controls are disabled while
                    // busy.
                    suiProgressBar1->setRange(0, std::max(maximum, 1));
                    suiProgressBar1->setValue(position);
                    QCoreApplication::processEvents();
                },
                runError);
        },
        &error);
    // The error is kept for showResult. In pixels-only and placements-only modes a failure becomes
    // a Failed refusal instead, so the error box appears and the window stays open.
    m_error = error;
    if (!ok && failureKeepsWindowOpen)
        return refuse(InputRefusal::failed(error));
    return ok;
}

bool TFormadd::AddAll()
{
    // An empty folder field is refused here, with its own message, before the request reaches
    // check.
    if (EditPicPath->text().isEmpty())
        return refuse(InputRefusal::refused(editmsg::noPictureFolder()));
    QCoreApplication::processEvents();
    // Append, insert and replace put both files back when they fail: the failure is reported
    // as the run's result.
    return runPlan(request(), false);
}

bool TFormadd::AddPic()
{
    // Images replaced before a failure stay replaced: the error is reported and the window
    // stays open.
    return runPlan(request(), true);
}

bool TFormadd::AddXy()
{
    return runPlan(request(), true);
}

void TFormadd::suiButton2Click()
{
    // Any click that arrives while a run is pumping events is ignored.
    if (isBusy())
        return;
    setBusy(true);
    // The per-run state is cleared so that nothing from an earlier attempt carries into this one's
    // outcome.
    m_stayOpen = false;
    m_focusField.clear();
    m_error.clear();
    m_note.clear();
    const bool ok = RabtnAll->isChecked() ? AddAll() : RabtnPic->isChecked() ? AddPic() : AddXy();
    setBusy(false);
    // The focus is set after setBusy(false) because a disabled widget cannot take the focus.
    if (!m_focusField.isEmpty())
        if (auto *field = findChild<QWidget *>(m_focusField))
            field->setFocus();
    suiProgressBar1->hide();
    suiProgressBar1->setValue(0);
    // The library view is refreshed after every attempt, whether it succeeded or not.
    m_host.showLibraryAsItIs();
    // When a Failed refusal was reported, the window stays open with its fields intact. Otherwise
    // the result is shown, with any note on its own line, the folder is cleared and the window
    // closes.
    if (m_stayOpen)
        return;
    m_host.showResult(
        ok, m_note.isEmpty() ? addpicmsg::importDone() : addpicmsg::importDone() + u'\n' + m_note,
        addpicmsg::importFailed(), m_error);
    EditPicPath->clear();
    close();
}

QList<QWidget *> TFormadd::busyControls() const
{
    // The whole controls container is disabled while busy. The progress bar sits outside it and
    // stays enabled.
    return {m_controls};
}
