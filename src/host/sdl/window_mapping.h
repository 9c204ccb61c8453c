#pragma once

// Where the 640 x 480 image sits in the window, and the way back from window pixels to screen
// pixels. Pure code, shared by presenting and by the pointer.

namespace cellpaint {

struct Viewport {
    int scale = 1;
    int left = 0; // image origin in window pixels; the rest is letterbox
    int top = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The largest integer scale at which the image fits an area, at least 1.
int fitting_scale(int width, int height);

// The image centred at its fitting scale in a window of the given pixel size.
Viewport fit_viewport(int window_width, int window_height);

struct ScreenPoint {
    int x = 0;           // clamped to 0..639
    int y = 0;           // clamped to 0..479
    bool inside = false; // the window pixel lies on the image, not in the letterbox
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The pointer image's scale where pointer images are measured in points, not pixels, so it
// matches the image's scale on the screen; at least 1.
int cursor_scale(int scale, double pixels_per_point);

// A window pixel as a screen pixel, clamped to the image's edge.
ScreenPoint map_to_screen(const Viewport& viewport, int window_x, int window_y);

} // namespace cellpaint
