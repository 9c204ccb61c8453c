#include "host/sdl/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "host/sdl/drawable_size.h"
#include "host/sdl/frame_conversion.h"
#include "host/sdl/help_overlay.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// The pointer image: 'X' outline, '.' fill, blank transparent; the hot spot is the tip.
constexpr const char* arrow_rows[] = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "X    X..X  ", "     X..X  ", "      XX   ",
};
constexpr int arrow_width = 11;
constexpr int arrow_height = sizeof(arrow_rows) / sizeof(arrow_rows[0]);

constexpr double blink_phase = 0.25;

} // namespace

Presenter::Presenter(SDL_Window* window, const Clock& clock) : window_(window), clock_(clock) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
        mode.refresh_rate > 0)
        refresh_period_ = 1.0 / mode.refresh_rate;
    SDL_ShowCursor(SDL_DISABLE);
    cursor_applied_shown_ = false;
    update_geometry();
}

Presenter::~Presenter() {
    if (help_surface_) SDL_FreeSurface(help_surface_);
    if (staging_surface_) SDL_FreeSurface(staging_surface_);
    if (cursor_) SDL_FreeCursor(cursor_);
}

void Presenter::attach_screen(const RasterScreen* screen) {
    screen_ = screen;
    presented_anything_ = false;
}

void Presenter::show_edit_cursor(int row, int column, bool insert) {
    if (row == edit_row_ && column == edit_column_ && insert == edit_insert_) return;
    edit_row_ = row;
    edit_column_ = column;
    edit_insert_ = insert;
    // A cursor that moves is lit at once, so typing never shows it missing.
    edit_since_ = clock_.now();
    window_dirty_ = true;
}

void Presenter::show_help(bool shown) {
    if (shown == help_shown_) return;
    help_shown_ = shown;
    // The frame comes back where the list lay.
    window_dirty_ = true;
}

void Presenter::draw_help(SDL_Surface* surface) {
    const HelpImage& help = help_image();
    const int s = viewport_.scale;
    if (help_scale_ != s) {
        if (help_surface_) SDL_FreeSurface(help_surface_);
        help_surface_ = SDL_CreateRGBSurfaceWithFormat(0, help.width * s, help.height * s, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
        help_scale_ = help_surface_ ? s : 0;
        if (!help_surface_) return;
        for (int y = 0; y < help.height * s; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(
                static_cast<std::uint8_t*>(help_surface_->pixels) + y * help_surface_->pitch);
            for (int x = 0; x < help.width * s; ++x)
                row[x] = help.argb[static_cast<std::size_t>((y / s) * help.width + x / s)];
        }
    }
    SDL_Rect to{viewport_.left + help.left * s, viewport_.top + help.top * s, help.width * s,
                help.height * s};
    SDL_BlitSurface(help_surface_, nullptr, surface, &to);
}

void Presenter::update_geometry() {
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window_, &points_w, &points_h);
    SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
    if (points_w > 0 && points_h > 0) {
        pixels_per_point_x_ = static_cast<double>(pixels_w) / points_w;
        pixels_per_point_y_ = static_cast<double>(pixels_h) / points_h;
    }
    // The image is placed in what the window really shows, which SDL's own figure need not be.
    const PixelSize drawable = drawable_size(window_);
    visible_width_ = drawable.width;
    visible_height_ = drawable.height;
    viewport_ = fit_viewport(visible_width_, visible_height_);
    update_cursor_image();
    window_dirty_ = true;
    surface_ = nullptr;
}

ScreenPoint Presenter::to_screen(int window_x, int window_y) const {
    return map_to_screen(viewport_, static_cast<int>(window_x * pixels_per_point_x_),
                         static_cast<int>(window_y * pixels_per_point_y_));
}

void Presenter::update_cursor_image() {
    const int s = cursor_scale(viewport_.scale, pixels_per_point_x_);
    if (s == cursor_scale_) return;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, arrow_width * s, arrow_height * s, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!image) return;
    for (int y = 0; y < arrow_height * s; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(image->pixels) +
                                                     y * image->pitch);
        for (int x = 0; x < arrow_width * s; ++x) {
            const char c = arrow_rows[y / s][x / s];
            row[x] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0u;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(image, 0, 0);
    SDL_FreeSurface(image);
    // Where colour pointers are not available the system's own pointer stays.
    if (!cursor) return;
    SDL_SetCursor(cursor);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cursor;
    cursor_scale_ = s;
}

bool Presenter::edit_cursor_lit() const {
    if (edit_row_ < 1 || edit_row_ > RasterScreen::text_rows || edit_column_ < 1 ||
        edit_column_ > RasterScreen::text_columns)
        return false;
    const double t = clock_.now() - edit_since_;
    return std::fmod(t, 2 * blink_phase) < blink_phase;
}

bool Presenter::frame_stale() const {
    return window_dirty_ || !presented_anything_ ||
           (screen_ && screen_->changes() != presented_changes_) ||
           edit_cursor_lit() != presented_cursor_lit_;
}

double Presenter::next_wake(double now) const {
    double wake = std::numeric_limits<double>::infinity();
    if (frame_stale()) wake = last_present_ + refresh_period_;
    if (edit_row_ != 0) {
        const double phase = (now - edit_since_) / blink_phase;
        wake = std::min(wake, edit_since_ + (std::floor(phase) + 1) * blink_phase);
    }
    return wake;
}

void Presenter::present_if_due() {
    if (pointer_shown_ != cursor_applied_shown_) {
        SDL_ShowCursor(pointer_shown_ ? SDL_ENABLE : SDL_DISABLE);
        cursor_applied_shown_ = pointer_shown_;
    }
    if (frame_stale() && clock_.now() - last_present_ >= refresh_period_) present();
}

void Presenter::present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        // Tried again a refresh later, never in a tight loop.
        last_present_ = clock_.now();
        return;
    }
    draw(surface, visible_width_, visible_height_);
    SDL_UpdateWindowSurface(window_);
    presented_anything_ = true;
    window_dirty_ = false;
    last_present_ = clock_.now();
}

void Presenter::draw(SDL_Surface* surface) {
    draw(surface, surface->w, surface->h);
}

void Presenter::draw(SDL_Surface* surface, int visible_width, int visible_height) {
    // A window surface may be larger than what the window shows of it (see drawable_size.h).
    visible_width = visible_width > 0 ? std::min(visible_width, surface->w) : surface->w;
    visible_height = visible_height > 0 ? std::min(visible_height, surface->h) : surface->h;
    if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_ ||
        visible_width != drawn_visible_width_ || visible_height != drawn_visible_height_) {
        surface_ = surface;
        surface_width_ = surface->w;
        surface_height_ = surface->h;
        drawn_visible_width_ = visible_width;
        drawn_visible_height_ = visible_height;
        viewport_ = fit_viewport(visible_width, visible_height);
        update_cursor_image();
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const int s = viewport_.scale;
    const bool lit = edit_cursor_lit();
    if (screen_) {
        std::array<std::uint32_t, 16> colours{};
        std::array<std::uint32_t, 16> argb{};
        for (int k = 0; k < 16; ++k) {
            const Rgb6 c = screen_->palette(k);
            const std::uint8_t r = expand_6_to_8(c.red), g = expand_6_to_8(c.green),
                               b = expand_6_to_8(c.blue);
            colours[k] = SDL_MapRGB(surface->format, r, g, b);
            argb[k] = 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
        }
        // The image is clipped to a window too small for it at scale 1.
        const int w = std::min(RasterScreen::width * s, surface->w - viewport_.left);
        const int h = std::min(RasterScreen::height * s, surface->h - viewport_.top);
        const int image_width = RasterScreen::width * s, image_height = RasterScreen::height * s;
        const bool direct =
            surface->format->BytesPerPixel == 4 && w == image_width && h == image_height;
        if (direct) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                           viewport_.top * surface->pitch + viewport_.left * 4;
            convert_frame(screen_->pixels(), colours, s, reinterpret_cast<std::uint32_t*>(origin),
                          surface->pitch / 4);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        } else {
            if (!staging_surface_ || staging_surface_->w != image_width) {
                if (staging_surface_) SDL_FreeSurface(staging_surface_);
                staging_.assign(static_cast<std::size_t>(image_width) * image_height, 0);
                staging_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(
                    staging_.data(), image_width, image_height, 32, image_width * 4,
                    SDL_PIXELFORMAT_ARGB8888);
            }
            if (staging_surface_) {
                convert_frame(screen_->pixels(), argb, s, staging_.data(), image_width);
                SDL_Rect to{viewport_.left, viewport_.top, w, h};
                SDL_BlitSurface(staging_surface_, nullptr, surface, &to);
            }
        }
        if (lit) {
            // Rows 14-15 of the text cell, or its lower half while inserting.
            const int first_row = edit_insert_ ? 8 : 14;
            SDL_Rect bar{viewport_.left + (edit_column_ - 1) * 8 * s,
                         viewport_.top + ((edit_row_ - 1) * 16 + first_row) * s, 8 * s,
                         (16 - first_row) * s};
            SDL_FillRect(surface, &bar, colours[RasterScreen::default_colour]);
        }
        presented_changes_ = screen_->changes();
    }
    if (help_shown_) draw_help(surface);
    presented_cursor_lit_ = lit;
}

} // namespace cellpaint
