/*
 * Implements the dialog calls with Qt's standard dialogs and the program's own picture and folder
 * pickers. Each call blocks until the user answers. Text input returns nullopt when cancelled; the
 * file, picture and folder calls return an empty string when cancelled or when nothing was chosen.
 */
#include "editing/dialogs.h"

#include "editing/folderdialog.h"
#include "editing/picturepicker.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

void QtDialogs::message(QWidget *parent, const QString &caption, const QString &text, Icon icon)
{
    // Any icon other than Information is shown as a warning.
    QMessageBox box(icon == Icon::Information ? QMessageBox::Information : QMessageBox::Warning,
                    caption, text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> QtDialogs::inputText(QWidget *parent, const QString &caption,
                                            const QString &prompt, const QString &value)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // Returning nullopt on cancel lets a caller tell a cancelled dialog apart from empty text that
    // was typed and accepted.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFile(QWidget *parent, const QString &caption, const QStringList &filters)
{
    // Qt takes several filters in one string, separated by ";;". For example, {"A (*.a)", "B
    // (*.b)"} becomes "A (*.a);;B (*.b)".
    return QFileDialog::getOpenFileName(parent, caption, QString(),
                                        filters.join(QStringLiteral(";;")));
}

QString QtDialogs::openPicture(QWidget *parent, const QString &caption)
{
    PicturePicker picker(parent, caption);
    // Only the first selected file is returned.
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return {};
    return picker.selectedFiles().constFirst();
}

QString QtDialogs::saveFile(QWidget *parent, const QString &caption, const QString &proposedName,
                            const QStringList &filters, const QString &defaultSuffix)
{
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    // Here the dialog asks before overwriting an existing file. saveFileReplacing is identical
    // except that it skips this question, so its caller replaces the file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::saveFileReplacing(QWidget *parent, const QString &caption,
                                     const QString &proposedName, const QStringList &filters,
                                     const QString &defaultSuffix)
{
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::selectFolder(QWidget *parent, const QString &caption, const QString &startDir)
{
    FolderDialog dialog(parent, caption, startDir);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFolder();
}
