#pragma once
// Autoplay: shows one image after the other as fast as they are drawn, letting the event loop
// run after each, until there is no next image or Stop. A second run started from inside the
// first (the button pressed again) shares the flag, so one Stop ends both.

#include <functional>

class AutoPlay
{
public:
    // `stopFlag` is the window's AutoPlayStop, which Stop sets.
    explicit AutoPlay(bool &stopFlag) : AutoPlayStop(stopFlag) {}

    // While `hasNext` and no Stop: `showNext`, then the pending events.
    void run(const std::function<bool()> &hasNext, const std::function<void()> &showNext);
    void stop() { AutoPlayStop = true; }

private:
    // Set by Stop; cleared when a run starts, so a Stop pressed while idle is forgotten.
    bool &AutoPlayStop;
};
