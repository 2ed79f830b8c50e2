#pragma once
// The frames autoplay runs through: from image `from` to image `to` of the library, once or
// round and round.

#include <functional>

struct PlayRange
{
    int from = 0;
    int to = 0;
    bool loop = false;

    // The frame after `current`, or -1 when the play ends there. `skipForward` moves from an
    // image past the tiny ones as the skip option says (the identity when it is off). A current
    // image outside the range enters it at its start.
    int next(int current, const std::function<int(int)> &skipForward) const;
    // Whether a frame follows `current`; skipping never ends a play, so it takes no decoding.
    bool hasNext(int current) const;
};
