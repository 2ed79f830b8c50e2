/*
 * Builds the batch export window and runs one export from it. The folder field is filled only by
 * the host's folder picker. The start button passes both number fields and the folder to
 * outpic::checkExportInput; on refusal it shows the message and focuses the named control. An
 * accepted range goes to outpic::exportPictures with the chosen picture type, while the dialog is
 * busy so that no second export can start. The progress callback updates the bar and handles
 * events. On success the host reports completion, adds a note listing undecodable images, and the
 * window closes.
 */
#include "editing/outpicform.h"

#include "editing/dialogs.h"
#include "editing/editorhost.h"
#include "editing/integertext.h"
#include "editing/outpic.h"
#include "editing/pickedfield.h"
#include "library/mywil.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFormout::TFormout(EditorHost &host, QWidget *parent) : BusyDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Formout"));
    setWindowTitle(tr("批量导出图片"));

    m_controls = new QWidget(this);
    EditPicPath = new QLineEdit(m_controls);
    EditPicPath->setObjectName(QStringLiteral("EditPicPath"));
    makePickedField(EditPicPath, tr("用“...”按钮选择文件夹"));
    EditPicPath->setMinimumWidth(260);
    suiButton1 = new QPushButton(QStringLiteral("..."), m_controls);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    editBegin = new QLineEdit(QStringLiteral("0"), m_controls);
    editBegin->setObjectName(QStringLiteral("editBegin"));
    EditEnd = new QLineEdit(QStringLiteral("0"), m_controls);
    EditEnd->setObjectName(QStringLiteral("EditEnd"));
    pictureType = new QComboBox(m_controls);
    pictureType->setObjectName(QStringLiteral("pictureType"));
    // Item data: the outpic::PictureType each entry stands for.
    pictureType->addItem(QStringLiteral("BMP"), int(outpic::PictureType::Bmp));
    pictureType->addItem(QStringLiteral("PNG"), int(outpic::PictureType::Png));
    pictureType->setToolTip(tr("BMP：16 位位图；PNG：32 位，黑色为透明"));
    suiButton2 = new QPushButton(tr("导出"), m_controls);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    suiButton3 = new QPushButton(tr("关闭"), m_controls);
    suiButton3->setObjectName(QStringLiteral("suiButton3"));
    suiProgressBar1 = new QProgressBar(this);
    suiProgressBar1->setObjectName(QStringLiteral("suiProgressBar1"));
    // A one-step range with value 0 shows an empty bar until an export sets the real count.
    suiProgressBar1->setRange(0, 1);
    suiProgressBar1->setValue(0);

    auto *grid = new QGridLayout(m_controls);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("导出到："), m_controls), 0, 0);
    grid->addWidget(EditPicPath, 0, 1, 1, 3);
    grid->addWidget(suiButton1, 0, 4);
    grid->addWidget(new QLabel(tr("起始编号："), m_controls), 1, 0);
    grid->addWidget(editBegin, 1, 1);
    grid->addWidget(new QLabel(tr("结束编号："), m_controls), 1, 2);
    grid->addWidget(EditEnd, 1, 3);
    grid->addWidget(new QLabel(tr("图片类型："), m_controls), 2, 0);
    grid->addWidget(pictureType, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton2);
    buttons->addWidget(suiButton3);
    grid->addLayout(buttons, 3, 0, 1, 5);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_controls);
    layout->addWidget(suiProgressBar1);

    connect(suiButton1, &QPushButton::clicked, this, &TFormout::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TFormout::suiButton2Click);
    connect(suiButton3, &QPushButton::clicked, this, &TFormout::suiButton3Click);
}

void TFormout::suiButton1Click()
{
    const QString folder = m_host.pickFolder(this, tr("选择导出的文件夹"));
    // On an empty result the field keeps its previous text.
    if (!folder.isEmpty())
        EditPicPath->setText(QDir::toNativeSeparators(folder));
}

void TFormout::suiButton3Click()
{
    close();
}

void TFormout::refuse(const InputRefusal &refusal)
{
    m_host.showErrMessage(refusal.message);
    // refusal.field is a control's object name, which is why the constructor names every input; a
    // name no child carries leaves the focus where it was.
    if (!refusal.field.isEmpty())
        if (auto *field = findChild<QWidget *>(refusal.field))
            field->setFocus();
}

void TFormout::suiButton2Click()
{
    // The progress callback calls processEvents, so a click can arrive while an export runs; such
    // a click is ignored here.
    if (isBusy())
        return;
    QCoreApplication::processEvents();
    TWIL &wil = m_host.wil();
    outpic::ExportRange range;
    const InputRefusal refusal =
        outpic::checkExportInput(wil, parseIntegerEntry(editBegin->text()),
                                 parseIntegerEntry(EditEnd->text()), EditPicPath->text(), range);
    if (!refusal.accepted()) {
        refuse(refusal);
        return;
    }
    QCoreApplication::processEvents();

    // Nothing here may start the export again while it runs; repaints still happen.
    setBusy(true);
    // Images begin..end are inclusive, so 0..9 gives ten steps; a range with end below begin, such
    // as 5..4, gives 0, and the max keeps the bar's range at least 1.
    suiProgressBar1->setRange(0, std::max(range.end - range.begin + 1, 1));
    suiProgressBar1->setValue(0);
    suiProgressBar1->show();
    QString error;
    QList<int> undecodable;
    const bool ok = outpic::exportPictures(
        wil, EditPicPath->text(), range,
        [this](int position, int maximum) {
            // The exporter's own maximum replaces the estimate set above and is likewise kept at
            // least 1.
            suiProgressBar1->setRange(0, std::max(maximum, 1));
            suiProgressBar1->setValue(position);
            QCoreApplication::processEvents();
        },
        &error, &undecodable, outpic::PictureType(pictureType->currentData().toInt()));
    // Busy is cleared on both outcomes before any message, so the controls are usable again while
    // an error is shown.
    setBusy(false);
    suiProgressBar1->hide();
    if (!ok) {
        // On failure the window stays open with its input, and the files written before the stop
        // remain in the folder.
        m_host.showErrMessage(error);
        return;
    }
    // A picture written as an empty file is not an export the user can take for whole.
    const QString note = outpicmsg::undecodableNote(undecodable);
    m_host.showMessage(note.isEmpty() ? outpicmsg::exportDone()
                                      : outpicmsg::exportDone() + u'\n' + note);
    close();
}

QList<QWidget *> TFormout::busyControls() const
{
    // Only the container of the inputs and buttons is handed to BusyDialog; the progress bar sits
    // outside it, in the outer layout.
    return {m_controls};
}
