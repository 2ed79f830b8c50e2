#pragma once
// Autoplay: a timer shows one frame after the other at the chosen rate, so the window stays
// responsive between frames and Stop takes effect before the next one. Which frame comes next
// (the range, looping, skipping tiny images) is the caller's to say.

#include <QObject>
#include <QTimer>
#include <functional>

class AutoPlay : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinimumRate = 1;
    static constexpr int MaximumRate = 60;
    static constexpr int DefaultRate = 10;

    // Shows the next frame; false when there is none, which ends the play.
    using Step = std::function<bool()>;

    // `stopFlag` is the window's AutoPlayStop: true while nothing plays, set by Stop.
    explicit AutoPlay(bool &stopFlag, QObject *parent = nullptr);

    // Frames per second, kept within MinimumRate..MaximumRate; a running play takes it at once.
    void setRate(int framesPerSecond);
    int rate() const { return m_rate; }
    // The timer's interval for `framesPerSecond`, in milliseconds.
    static int intervalFor(int framesPerSecond);

    // Starts showing a frame per tick through `step`; a play already running is replaced.
    void start(Step step);
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }

    // The timer, for tests that deliver its timeouts instead of waiting for them.
    QTimer &timer() { return m_timer; }

signals:
    void playingChanged(bool playing);

private:
    void tick();

    bool &AutoPlayStop;
    QTimer m_timer;
    Step m_step;
    int m_rate = DefaultRate;
};
