#pragma once
// The view options of the main window: zoom or fit, the checkerboard under transparent pixels,
// skipping images of at most one pixel, the pixel under the mouse, the anchor's cross, frames
// standing on their anchor and the previous frame faint behind.

#include "viewer/imageview.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QRadioButton;

class ViewOptionsBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ViewOptionsBox(QWidget *parent = nullptr);

    // How the view is to draw, as the controls now say.
    ImageView::Options options() const;

    // Named as the main window's form data names them.
    QRadioButton *Rb50, *rb100, *rb200, *rb400, *rb800, *rbauto;
    QCheckBox *checkboxTransparent, *CheckBoxjump, *checkboxXY, *CheckBoxzuobiao;
    QLabel *LabelXY; // the pixel under the mouse, while checkboxXY is checked
    QCheckBox *alignToAnchor, *onionSkin;

signals:
    // A drawing option changed, in code or by the user; emitted before `clicked`.
    void optionsChanged();
    // The user clicked one of the options.
    void optionClicked();
};
