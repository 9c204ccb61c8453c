/*
 * Measures a window in real pixels. SDL's figure is the starting value; under X11 it is replaced
 * by the size the X server reports, when that can be had.
 */
#include "host/sdl/drawable_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace cellpaint {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The X library SDL itself has loaded, so the program needs no link of its own to it.
decltype(&XGetGeometry) x_get_geometry() {
    // Looked up once, at the first call. The library is not unloaded here, so the pointer stays
    // valid; null means it or the function was not found.
    static const auto function = [] {
        void* library = SDL_LoadObject("libX11.so.6");
        return library ? reinterpret_cast<decltype(&XGetGeometry)>(
                             SDL_LoadFunction(library, "XGetGeometry"))
                       : nullptr;
    }();
    return function;
}
#endif

} // namespace

PixelSize drawable_size(SDL_Window* window) {
    PixelSize size;
    SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand and fails without it.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        if (const auto get_geometry = x_get_geometry()) {
            ::Window root = 0;
            int x = 0, y = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;
            // A zero result means failure; SDL's size then stands.
            if (get_geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width,
                             &height, &border, &depth) &&
                width > 0 && height > 0)
                size = {static_cast<int>(width), static_cast<int>(height)};
        }
    }
#endif
    return size;
}

} // namespace cellpaint
