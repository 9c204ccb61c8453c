#include "host/sdl/window_mapping.h"

#include <algorithm>
#include <cmath>

#include "platform/raster_screen.h"

namespace cellpaint {

int fitting_scale(int width, int height) {
    return std::max(1, std::min(width / RasterScreen::width, height / RasterScreen::height));
}

Viewport fit_viewport(int window_width, int window_height) {
    Viewport v;
    v.scale = fitting_scale(window_width, window_height);
    // A window smaller than the image shows its top left corner rather than a negative margin.
    v.left = std::max(0, (window_width - RasterScreen::width * v.scale) / 2);
    v.top = std::max(0, (window_height - RasterScreen::height * v.scale) / 2);
    return v;
}

int cursor_scale(int scale, double pixels_per_point) {
    if (!(pixels_per_point > 0)) return std::max(1, scale);
    return std::max(1, static_cast<int>(std::lround(scale / pixels_per_point)));
}

namespace {
// Floor division, so pixels left of or above the image never round onto it.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

ScreenPoint map_to_screen(const Viewport& viewport, int window_x, int window_y) {
    const int x = floor_div(window_x - viewport.left, viewport.scale);
    const int y = floor_div(window_y - viewport.top, viewport.scale);
    ScreenPoint p;
    p.inside = x >= 0 && x < RasterScreen::width && y >= 0 && y < RasterScreen::height;
    p.x = std::clamp(x, 0, RasterScreen::width - 1);
    p.y = std::clamp(y, 0, RasterScreen::height - 1);
    return p;
}

} // namespace cellpaint
