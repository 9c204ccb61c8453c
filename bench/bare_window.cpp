// The least a program like ours can do, as the yardstick of bench/compare.sh: a 640 x 480 image
// at the largest integer scale the display fits, through the window surface, asleep in the
// event wait, painting an 8 x 8 square where a button goes down.

#include <SDL.h>

#include <algorithm>
#include <cstdio>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, 0);
    if (!window) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    auto show = [window] {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(window);
        }
    };
    show();
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) show();
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (!surface) continue;
            const int x = event.button.x / scale / 8 * 8, y = event.button.y / scale / 8 * 8;
            SDL_Rect square{x * scale, y * scale, 8 * scale, 8 * scale};
            SDL_FillRect(surface, &square, SDL_MapRGB(surface->format, 255, 255, 255));
            SDL_UpdateWindowSurface(window);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
