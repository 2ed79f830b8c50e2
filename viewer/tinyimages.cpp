/*
 * Moves n by step while image n decodes to a width or height of at most one pixel.
 */
#include "viewer/tinyimages.h"

#include "library/mywil.h"

namespace {

bool isTiny(TWIL &wil, int n)
{
    const QImage *bitmap = wil.GetBitmap(n);
    if (!bitmap || !wil.lastDecodeOk())
        return false; // a damaged record is shown, not skipped
    return bitmap->width() <= 1 || bitmap->height() <= 1;
}

} // namespace

int tinyimages::skip(TWIL &wil, int n, int step)
{
    const int last = wil.ImageCount() - 1;
    // The end image is returned even when it is tiny.
    while (n + step >= 0 && n + step <= last && n >= 0 && n <= last && isTiny(wil, n))
        n += step;
    return n;
}
