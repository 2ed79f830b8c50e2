/*
 * Drives autoplay with a precise repeating QTimer. Each timeout calls the caller's step until it
 * returns false, the step is empty, or the shared stop flag is set. start and stop keep that flag
 * in line with the timer and send playingChanged only when the timer actually starts or stops.
 */
#include "viewer/autoplay.h"

#include <algorithm>
#include <cmath>

AutoPlay::AutoPlay(bool &stopFlag, QObject *parent) : QObject(parent), AutoPlayStop(stopFlag)
{
    AutoPlayStop = true;
    // A coarse timer may be 5 % late, which shows at 60 frames a second.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalFor(m_rate));
    connect(&m_timer, &QTimer::timeout, this, &AutoPlay::tick);
}

int AutoPlay::intervalFor(int framesPerSecond)
{
    const int fps = std::clamp(framesPerSecond, MinimumRate, MaximumRate);
    // Rounds to whole milliseconds: 60 fps gives 17, 10 gives 100, and 0 is clamped to 1, giving
    // 1000.
    return int(std::lround(1000.0 / fps));
}

void AutoPlay::setRate(int framesPerSecond)
{
    m_rate = std::clamp(framesPerSecond, MinimumRate, MaximumRate);
    m_timer.setInterval(intervalFor(m_rate));
}

void AutoPlay::start(Step step)
{
    m_step = std::move(step);
    AutoPlayStop = false;
    if (!m_timer.isActive()) {
        m_timer.start();
        emit playingChanged(true);
    }
}

void AutoPlay::stop()
{
    AutoPlayStop = true;
    if (m_timer.isActive()) {
        m_timer.stop();
        emit playingChanged(false);
    }
}

void AutoPlay::tick()
{
    // A Stop may have come through the flag alone.
    if (AutoPlayStop || !m_step || !m_step())
        stop();
}
