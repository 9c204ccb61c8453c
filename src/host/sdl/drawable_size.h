#pragma once

// The size of a window's drawable in pixels as the display server has it.
//
// SDL keeps a size of its own and sets it to the display's at a fullscreen switch, trusting a
// window manager to carry the switch out. Without one the window keeps its size, and SDL's
// figure stays wrong until the window really changes. On X11 the server is asked; other
// drivers' figures follow their display server, so SDL's is taken there.

struct SDL_Window;

namespace cellpaint {

struct PixelSize {
    int width = 0;
    int height = 0;
};

PixelSize drawable_size(SDL_Window* window);

} // namespace cellpaint
