#include "viewer/playrange.h"

#include <algorithm>

int PlayRange::next(int current, const std::function<int(int)> &skipForward) const
{
    if (from > to)
        return -1;
    // Past the range's end the skip stops at its last image, as it stops at the library's.
    const auto enter = [&](int n) { return std::min(skipForward(n), to); };
    if (current < from || current > to)
        return enter(from);
    if (current < to)
        return enter(current + 1);
    return loop ? enter(from) : -1;
}

bool PlayRange::hasNext(int current) const
{
    return next(current, [](int n) { return n; }) >= 0;
}
