/*
 * Lays out the information panel as a two-column grid of captions, or the X and Y buttons, beside
 * value labels. Under them is a word-wrapped read-only note, shown only while the library cannot
 * be changed.
 */
#include "viewer/imageinfopanel.h"

#include "viewer/viewertexts.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

ImageInfoPanel::ImageInfoPanel(QWidget *parent) : QGroupBox(viewertexts::infoGroup(), parent)
{
    setObjectName(QStringLiteral("suiGroupBox1"));
    auto *info = new QGridLayout(this);
    info->setColumnStretch(1, 1);
    // Value labels can be selected with the mouse, so their text can be copied.
    const auto infoLabel = [&](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    Labeltype = infoLabel("Labeltype");
    LabelSize = infoLabel("LabelSize");
    LabelX = infoLabel("LabelX");
    LabelY = infoLabel("LabelY");
    LabelIndex = infoLabel("LabelIndex");
    btnx = new QPushButton(QStringLiteral("X"), this);
    btnx->setObjectName(QStringLiteral("btnx"));
    btny = new QPushButton(QStringLiteral("Y"), this);
    btny->setObjectName(QStringLiteral("btny"));
    // X and Y sit in the caption column, each beside the value it edits.
    for (QPushButton *b : {btnx, btny})
        b->setFixedSize(40, 25);
    info->addWidget(new QLabel(viewertexts::typeLabel(), this), 0, 0);
    info->addWidget(Labeltype, 0, 1);
    info->addWidget(new QLabel(viewertexts::sizeLabel(), this), 1, 0);
    info->addWidget(LabelSize, 1, 1);
    info->addWidget(btnx, 2, 0);
    info->addWidget(LabelX, 2, 1);
    info->addWidget(btny, 3, 0);
    info->addWidget(LabelY, 3, 1);
    info->addWidget(new QLabel(viewertexts::positionLabel(), this), 4, 0);
    info->addWidget(LabelIndex, 4, 1);
    LabelReadOnly = infoLabel("LabelReadOnly");
    LabelReadOnly->setWordWrap(true);
    // The reason takes a few lines: the panel grows for them rather than cutting them off.
    LabelReadOnly->setMinimumHeight(4 * LabelReadOnly->fontMetrics().lineSpacing());
    LabelReadOnly->hide();
    info->addWidget(LabelReadOnly, 5, 0, 1, 2);
}

void ImageInfoPanel::showReadOnlyReason(const QString &reason, const QString &libraryFile)
{
    const bool writable = reason.isEmpty();
    // The reason may begin with the library path and a colon. That prefix is dropped from the
    // label, since the field above shows the path, while the tooltip keeps the full reason. With
    // libraryFile a.wil, the reason 'a.wil: locked' is passed to readOnly as 'locked'.
    const QString prefix = QDir::toNativeSeparators(libraryFile) + QStringLiteral(": ");
    LabelReadOnly->setText(
        writable ? QString()
                 : viewertexts::readOnly(reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason));
    LabelReadOnly->setToolTip(reason);
    // An empty reason empties and hides the note.
    LabelReadOnly->setVisible(!writable);
}

void ImageInfoPanel::clear()
{
    for (QLabel *label : {Labeltype, LabelSize, LabelX, LabelY, LabelIndex})
        label->clear();
    LabelReadOnly->clear();
    LabelReadOnly->hide();
}
