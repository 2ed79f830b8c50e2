#include "viewer/playbackbar.h"

#include "viewer/autoplay.h"
#include "viewer/viewertexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>

namespace {

// Some styles give a spin box at its minimum size an edit field smaller than the field asks
// for, cutting off the digits: it gets at least what its field needs.
void fitEditField(QSpinBox *box)
{
    box->setMinimumSize(0, 0);
    const QSize hint = box->minimumSizeHint();
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.rect = QRect(QPoint(0, 0), hint);
    option.frame = box->hasFrame();
    option.buttonSymbols = box->buttonSymbols();
    option.subControls = QStyle::SC_All;
    const QRect field =
        box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box);
    const auto *edit = box->findChild<QLineEdit *>();
    const QSize missing =
        edit ? (edit->minimumSizeHint() - field.size()).expandedTo(QSize(0, 0)) : QSize();
    box->setMinimumSize(hint + missing);
}

} // namespace

PlaybackBar::PlaybackBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("playbackBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    const auto spin = [&](const char *name, int minimum, int maximum, int value) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(minimum, maximum);
        box->setValue(value);
        // Typed into only after a click: with the keyboard's focus a spin box would take the
        // arrow keys the window steps with.
        box->setFocusPolicy(Qt::ClickFocus);
        fitEditField(box);
        return box;
    };
    frameRate =
        spin("frameRate", AutoPlay::MinimumRate, AutoPlay::MaximumRate, AutoPlay::DefaultRate);
    playFrom = spin("playFrom", 0, 0, 0);
    playTo = spin("playTo", 0, 0, 0);
    playLoop = new QCheckBox(viewertexts::loopOption(), this);
    playLoop->setObjectName(QStringLiteral("playLoop"));
    playLoop->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(new QLabel(viewertexts::frameRateLabel(), this));
    row->addWidget(frameRate);
    row->addWidget(new QLabel(viewertexts::playFromLabel(), this));
    row->addWidget(playFrom);
    row->addWidget(new QLabel(viewertexts::playToLabel(), this));
    row->addWidget(playTo);
    row->addWidget(playLoop);
    row->addStretch();
}

void PlaybackBar::setImageCount(int count, bool whole)
{
    const int last = std::max(count - 1, 0);
    const bool wasWhole = playFrom->value() == 0 && playTo->value() == playTo->maximum();
    playFrom->setMaximum(last);
    playTo->setMaximum(last);
    fitEditField(playFrom);
    fitEditField(playTo);
    if (whole || wasWhole) {
        playFrom->setValue(0);
        playTo->setValue(last);
    }
}
