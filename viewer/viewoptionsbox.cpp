/*
 * Builds the panel of view options: six zoom radio buttons in a three-by-two block, then check
 * boxes each on a grid row of their own, except that the pixel option shares its row with LabelXY
 * and the two animation options share one. Every radio button and check box reports changes
 * through optionsChanged and user clicks through optionClicked. options() turns the checked state
 * into an ImageView::Options; the skip and pixel boxes are not part of it.
 */
#include "viewer/viewoptionsbox.h"

#include "viewer/viewertexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

ViewOptionsBox::ViewOptionsBox(QWidget *parent) : QGroupBox(viewertexts::viewGroup(), parent)
{
    setObjectName(QStringLiteral("suiGroupBox2"));
    auto *grid = new QGridLayout(this);
    // A QButtonGroup is exclusive by default, so checking one zoom unchecks the others.
    auto *zoom = new QButtonGroup(this);
    const auto radio = [&](const char *name, const QString &caption, int row, int col) {
        auto *button = new QRadioButton(caption, this);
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
    // A zoom is checked from the start; 100% is also what options() falls back to.
    rb100->setChecked(true);
    const auto check = [&](const char *name, const QString &caption, int row) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        // Spanning all three columns.
        grid->addWidget(box, row, 0, 1, 3);
        return box;
    };
    checkboxTransparent = check("checkboxTransparent", viewertexts::transparentOption(), 2);
    CheckBoxjump = check("CheckBoxjump", viewertexts::skipTinyOption(), 3);
    checkboxXY = new QCheckBox(viewertexts::pixelOption(), this);
    checkboxXY->setObjectName(QStringLiteral("checkboxXY"));
    // Two columns, leaving the third for LabelXY.
    grid->addWidget(checkboxXY, 4, 0, 1, 2);
    // Beside its option, where a row of its own would cost the panel height it has not got.
    LabelXY = new QLabel(this);
    LabelXY->setObjectName(QStringLiteral("LabelXY"));
    grid->addWidget(LabelXY, 4, 2);
    CheckBoxzuobiao = check("CheckBoxzuobiao", viewertexts::anchorOption(), 5);
    // Side by side, for the same reason.
    auto *animation = new QHBoxLayout;
    alignToAnchor = new QCheckBox(viewertexts::alignOption(), this);
    alignToAnchor->setObjectName(QStringLiteral("alignToAnchor"));
    onionSkin = new QCheckBox(viewertexts::onionOption(), this);
    onionSkin->setObjectName(QStringLiteral("onionSkin"));
    animation->addWidget(alignToAnchor);
    animation->addWidget(onionSkin);
    animation->addStretch();
    // Row 6, across all three columns.
    grid->addLayout(animation, 6, 0, 1, 3);

    // toggled comes for changes made in code as well as by the user, clicked only for the user's;
    // switching zoom toggles two buttons, so optionsChanged comes twice.
    for (QRadioButton *b : {Rb50, rb100, rb200, rb400, rb800, rbauto}) {
        connect(b, &QRadioButton::toggled, this, &ViewOptionsBox::optionsChanged);
        connect(b, &QRadioButton::clicked, this, &ViewOptionsBox::optionClicked);
    }
    for (QCheckBox *b : {checkboxTransparent, CheckBoxjump, checkboxXY, CheckBoxzuobiao,
                         alignToAnchor, onionSkin}) {
        connect(b, &QCheckBox::toggled, this, &ViewOptionsBox::optionsChanged);
        connect(b, &QCheckBox::clicked, this, &ViewOptionsBox::optionClicked);
    }
}

ImageView::Options ViewOptionsBox::options() const
{
    ImageView::Options options;
    // Fit falls through to 1, so rbauto checked gives zoom 1 with fit true.
    options.zoom = Rb50->isChecked() ? 0.5
                   : rb200->isChecked() ? 2
                   : rb400->isChecked() ? 4
                   : rb800->isChecked() ? 8
                                        : 1;
    options.fit = rbauto->isChecked();
    options.checkerboard = checkboxTransparent->isChecked();
    options.anchorCross = CheckBoxzuobiao->isChecked();
    options.alignToAnchor = alignToAnchor->isChecked();
    options.onionSkin = onionSkin->isChecked();
    return options;
}
