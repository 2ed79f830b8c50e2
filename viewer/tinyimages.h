#pragma once
// Stepping past images of at most one pixel in width or height (placeholders in many
// libraries), for the view's skip option.

class TWIL;

namespace tinyimages {

// From image n in `step` (+1 or -1) while the image there is tiny, never beyond the first or
// last image of the open library. A record that does not decode counts as an image to show.
int skip(TWIL &wil, int n, int step);

} // namespace tinyimages
