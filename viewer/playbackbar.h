#pragma once
// How autoplay plays: its rate in frames per second, the first and last image it plays, and
// whether it wraps around to the first. A strip above the view, where the panel on the left
// has no room left.

#include <QWidget>

class QCheckBox;
class QSpinBox;

class PlaybackBar : public QWidget
{
    Q_OBJECT
public:
    explicit PlaybackBar(QWidget *parent = nullptr);

    // The range fields for a library of `count` images: the whole library when `whole` (a
    // library just opened) or when they held all of it before; else kept, within the images.
    void setImageCount(int count, bool whole);

    QSpinBox *frameRate, *playFrom, *playTo;
    QCheckBox *playLoop;
};
