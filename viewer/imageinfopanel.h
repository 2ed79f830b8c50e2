#pragma once
// The information panel of the main window: the shown image's data format, size, placement
// (with the X and Y buttons that change it) and number, and why the library is read-only.

#include <QGroupBox>

class QLabel;
class QPushButton;

class ImageInfoPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit ImageInfoPanel(QWidget *parent = nullptr);

    // The reason the open library cannot be changed, or empty when it can. `libraryFile` is
    // in the field above the panel, so the panel leaves it out of the text.
    void showReadOnlyReason(const QString &reason, const QString &libraryFile);
    // Empty labels, as with no library open.
    void clear();

    // Named as the main window's form data names them.
    QLabel *Labeltype, *LabelSize, *LabelX, *LabelY, *LabelIndex;
    QLabel *LabelReadOnly; // shown only while the open library cannot be changed
    QPushButton *btnx, *btny;
};
