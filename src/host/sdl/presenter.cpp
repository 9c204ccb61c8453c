/*
 * Shows a palette-indexed screen in an SDL window and remembers what the window already holds, so
 * that a present can send just the difference. The show and attach calls record state;
 * present_if_due compares it with what was last shown and calls present, which converts either the
 * rectangles from changed_rects or the whole frame through draw. In both cases draw_rects writes
 * the frame's pixels and takes the edit cursor from shown_cursor_, so that member must be set
 * first. A new window size has to come in through update_geometry, which forgets the last surface
 * and so makes the next draw refit and clear.
 */
#include "host/sdl/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "host/common/frame_conversion.h"
#include "host/common/help_overlay.h"
#include "host/sdl/drawable_size.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// The pointer image: 'X' outline, '.' fill, blank transparent; the hot spot is the tip.
constexpr const char* arrow_rows[] = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "X    X..X  ", "     X..X  ", "      XX   ",
};
// Has to equal the length of each string above, because update_cursor_image indexes the rows by
// it.
constexpr int arrow_width = 11;
constexpr int arrow_height = sizeof(arrow_rows) / sizeof(arrow_rows[0]);

// Seconds the edit cursor stays lit, and then dark, so a full blink takes 0.5.
constexpr double blink_phase = 0.25;

} // namespace

Presenter::Presenter(SDL_Window* window, const Clock& clock) : window_(window), clock_(clock) {
    SDL_DisplayMode mode;
    // SDL gives a negative index when it cannot tell the window's display; the first display is
    // asked then. A failed query or a rate of 0, which means unknown, leaves the default of 60
    // presents a second.
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
        mode.refresh_rate > 0)
        refresh_period_ = 1.0 / mode.refresh_rate;
    SDL_ShowCursor(SDL_DISABLE);
    // Records what was just applied, as the member starts out true; present_if_due calls SDL again
    // when the wanted state differs.
    cursor_applied_shown_ = false;
    update_geometry();
}

// The surface from SDL_GetWindowSurface belongs to the window and is not freed here. The staging
// surface goes while staging_, whose memory it uses, still exists, since members are destroyed
// after this body.
Presenter::~Presenter() {
    if (help_surface_) SDL_FreeSurface(help_surface_);
    if (staging_surface_) SDL_FreeSurface(staging_surface_);
    if (cursor_) SDL_FreeCursor(cursor_);
}

// The change counts of two screens cannot be compared, so the next present must take the whole
// frame. The screen is not owned and is read at later presents, so it has to stay alive while
// attached.
void Presenter::attach_screen(const RasterScreen* screen) {
    screen_ = screen;
    presented_anything_ = false;
}

void Presenter::show_edit_cursor(int row, int column, bool insert) {
    // Repeating the same position must not restart the blink, or a caller that repeats it often
    // would keep the cursor lit for good.
    if (row == edit_row_ && column == edit_column_ && insert == edit_insert_) return;
    edit_row_ = row;
    edit_column_ = column;
    edit_insert_ = insert;
    // A cursor that moves is lit at once, so typing never shows it missing.
    edit_since_ = clock_.now();
}

void Presenter::show_help(bool shown) {
    if (shown == help_shown_) return;
    help_shown_ = shown;
    // The frame comes back where the list lay.
    window_dirty_ = true;
}

// The enlarged list is kept between calls and built again when the scale changes. help_scale_
// starts at 0, so the first call builds it.
void Presenter::draw_help(SDL_Surface* surface) {
    const HelpImage& help = help_image();
    const int s = viewport_.scale;
    if (help_scale_ != s) {
        if (help_surface_) SDL_FreeSurface(help_surface_);
        help_surface_ = SDL_CreateRGBSurfaceWithFormat(0, help.width * s, help.height * s, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
        // After a failed allocation the 0 differs from the viewport's scale, so the next draw
        // tries again; this one goes without the list.
        help_scale_ = help_surface_ ? s : 0;
        if (!help_surface_) return;
        for (int y = 0; y < help.height * s; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(
                static_cast<std::uint8_t*>(help_surface_->pixels) + y * help_surface_->pitch);
            // Each image pixel becomes an s x s square by integer division: at scale 2, x = 4 and
            // x = 5 both read column 2.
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
    // A window reported without size keeps the earlier ratios instead of dividing by zero.
    if (points_w > 0 && points_h > 0) {
        pixels_per_point_x_ = static_cast<double>(pixels_w) / points_w;
        pixels_per_point_y_ = static_cast<double>(pixels_h) / points_h;
    }
    // The image is placed in what the window really shows, which SDL's own figure need not be.
    const PixelSize drawable = drawable_size(window_);
    visible_width_ = drawable.width;
    visible_height_ = drawable.height;
    viewport_ = fit_viewport(visible_width_, visible_height_);
    // Needs the new viewport and the new pixel ratio, as the pointer's scale comes from both.
    update_cursor_image();
    window_dirty_ = true;
    // No surface equals null, so the next draw fits the viewport again and blackens the borders.
    surface_ = nullptr;
}

// Fractions of a pixel are cut off: at 1.5 pixels a point, window_x = 101 gives 151.5 and is
// looked up as pixel 151.
ScreenPoint Presenter::to_screen(int window_x, int window_y) const {
    return map_to_screen(viewport_, static_cast<int>(window_x * pixels_per_point_x_),
                         static_cast<int>(window_y * pixels_per_point_y_));
}

void Presenter::update_cursor_image() {
    const int s = cursor_scale(viewport_.scale, pixels_per_point_x_);
    if (s == cursor_scale_) return;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, arrow_width * s, arrow_height * s, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    // cursor_scale_ is still the old one on this and the later early return, so the next call
    // tries again.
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
    // The new pointer is set before the old one is freed, so the pointer in use is never the one
    // being freed.
    SDL_SetCursor(cursor);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = cursor;
    cursor_scale_ = s;
}

// Rows and columns count from 1, and a position outside the text screen hides the cursor. The lit
// half comes first: 0.1 s after the last move it is lit, at 0.3 s dark, at 0.6 s lit again.
bool Presenter::edit_cursor_lit() const {
    if (edit_row_ < 1 || edit_row_ > RasterScreen::text_rows || edit_column_ < 1 ||
        edit_column_ > RasterScreen::text_columns)
        return false;
    const double t = clock_.now() - edit_since_;
    return std::fmod(t, 2 * blink_phase) < blink_phase;
}

// A dark cursor is returned as the default value, whatever its position, so moves outside the text
// screen compare equal and cause no present.
Presenter::EditCursor Presenter::edit_cursor_now() const {
    const bool lit = edit_cursor_lit();
    return lit ? EditCursor{edit_row_, edit_column_, edit_insert_, true} : EditCursor{};
}

// A blink needs no event of its own: when the phase flips, edit_cursor_now differs from what was
// last drawn.
bool Presenter::frame_stale() const {
    return window_dirty_ || !presented_anything_ ||
           (screen_ && screen_->changes() != presented_changes_) ||
           edit_cursor_now() != shown_cursor_;
}

double Presenter::next_wake(double now) const {
    double wake = std::numeric_limits<double>::infinity();
    // May already lie in the past, which means the present is due now.
    if (frame_stale()) wake = last_present_ + refresh_period_;
    if (edit_row_ != 0) {
        const double phase = (now - edit_since_) / blink_phase;
        // The next flip between lit and dark. With edit_since_ = 10 and now = 10.6 the phase is
        // 2.4, so the wake falls at 10 + 3 * 0.25 = 10.75.
        wake = std::min(wake, edit_since_ + (std::floor(phase) + 1) * blink_phase);
    }
    return wake;
}

void Presenter::present_if_due() {
    // Pointer visibility does not wait for the refresh limit, which applies to frames alone.
    if (pointer_shown_ != cursor_applied_shown_) {
        SDL_ShowCursor(pointer_shown_ ? SDL_ENABLE : SDL_DISABLE);
        cursor_applied_shown_ = pointer_shown_;
    }
    if (frame_stale() && clock_.now() - last_present_ >= refresh_period_) present();
}

bool Presenter::partial_present_possible(const SDL_Surface* surface) const {
    // Limited exactly as draw does it, because the drawn_visible_ members hold limited values;
    // comparing the raw sizes could rule out partial presents for good.
    const int visible_width =
        visible_width_ > 0 ? std::min(visible_width_, surface->w) : surface->w;
    const int visible_height =
        visible_height_ > 0 ? std::min(visible_height_, surface->h) : surface->h;
    // The list of controls lies over everything: while it shows, every present is whole.
    return presented_anything_ && !window_dirty_ && !help_shown_ && screen_ &&
           surface == surface_ && surface->w == surface_width_ && surface->h == surface_height_ &&
           visible_width == drawn_visible_width_ && visible_height == drawn_visible_height_ &&
           screen_->palette() == shown_palette_;
}

void Presenter::present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        // Tried again a refresh later, never in a tight loop.
        last_present_ = clock_.now();
        return;
    }
    if (partial_present_possible(surface)) {
        const EditCursor cursor = edit_cursor_now();
        // Must come before the two assignments below, since it compares against the old cursor and
        // the old change count. The cursor must in turn be stored before draw_rects, which draws
        // the bar from it.
        const std::vector<ScreenRect> rects = changed_rects(cursor);
        shown_cursor_ = cursor;
        presented_changes_ = screen_->changes();
        if (!rects.empty()) {
            draw_rects(surface, rects);
            const int s = viewport_.scale;
            std::vector<SDL_Rect> window_rects;
            window_rects.reserve(rects.size());
            for (const ScreenRect& r : rects) {
                // Cut to a window too small for the image.
                SDL_Rect w{viewport_.left + r.x * s, viewport_.top + r.y * s, r.w * s, r.h * s};
                w.w = std::min(w.w, surface->w - w.x);
                w.h = std::min(w.h, surface->h - w.y);
                if (w.w > 0 && w.h > 0) window_rects.push_back(w);
            }
            if (!window_rects.empty())
                SDL_UpdateWindowSurfaceRects(window_, window_rects.data(),
                                             static_cast<int>(window_rects.size()));
            // Moved on only when something was sent, so an empty result does not delay the next
            // real change.
            last_present_ = clock_.now();
        }
        return;
    }
    draw(surface, visible_width_, visible_height_);
    SDL_UpdateWindowSurface(window_);
    presented_anything_ = true;
    window_dirty_ = false;
    last_present_ = clock_.now();
}

// Marks the dirty tiles, then gathers them into few rectangles in screen pixels. Three dirty tiles
// from column 2 in tile rows 3 and 4, for example, become the single rectangle x 32, y 48, 48
// wide, 32 high.
std::vector<ScreenRect> Presenter::changed_rects(const EditCursor& cursor) {
    constexpr int tile = RasterScreen::tile_size;
    constexpr int columns = RasterScreen::tile_columns, rows = RasterScreen::tile_rows;
    std::array<bool, columns * rows> dirty{};
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            dirty[row * columns + column] =
                screen_->tile_changed_at(column, row) > presented_changes_;
    // The edit cursor's text cell lies in one tile: where it was, the frame comes back; where
    // it is, the bar is drawn again.
    if (cursor != shown_cursor_) {
        // Two 8-pixel text cells share a 16-pixel tile: columns 5 and 6 give 32 / 16 and 40 / 16,
        // both tile 2. The lit test also keeps the default cursor's row 0 from indexing before the
        // array.
        for (const EditCursor& c : {cursor, shown_cursor_})
            if (c.lit) dirty[(c.row - 1) * columns + (c.column - 1) * 8 / tile] = true;
    }

    // Runs of dirty tiles in each tile row, joined with the run of the same columns above.
    std::vector<ScreenRect> rects;
    std::vector<std::size_t> open; // rects that reach the row above, by index
    for (int row = 0; row < rows; ++row) {
        std::vector<std::size_t> reaching;
        for (int column = 0; column < columns;) {
            if (!dirty[row * columns + column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns && dirty[row * columns + column])
                ++column;
            const ScreenRect run{first * tile, row * tile, (column - first) * tile, tile};
            // Stands for no match, and is at the same time the index a newly pushed run will get,
            // so it is right for reaching either way.
            std::size_t joined = rects.size();
            for (const std::size_t k : open)
                if (rects[k].x == run.x && rects[k].w == run.w) joined = k;
            if (joined < rects.size())
                rects[joined].h += tile;
            else
                rects.push_back(run);
            reaching.push_back(joined);
        }
        // A rectangle that this row did not extend drops out here, so nothing is joined across a
        // gap.
        open = std::move(reaching);
    }
    // Many scattered rectangles cost more to send one by one than their bounds at once.
    constexpr std::size_t most_rects = 32;
    if (rects.size() > most_rects) {
        // Starting from the far edges lets the first rectangle set all four bounds. Unchanged
        // tiles inside the bounds are converted again from the same frame.
        int left = RasterScreen::width, top = RasterScreen::height, right = 0, bottom = 0;
        for (const ScreenRect& r : rects) {
            left = std::min(left, r.x);
            top = std::min(top, r.y);
            right = std::max(right, r.x + r.w);
            bottom = std::max(bottom, r.y + r.h);
        }
        rects.assign(1, ScreenRect{left, top, right - left, bottom - top});
    }
    return rects;
}

void Presenter::map_colours(const SDL_Surface* surface) {
    std::array<std::uint32_t, 16> mapped{}, argb{};
    for (int k = 0; k < 16; ++k) {
        const Rgb6 c = screen_->palette(k);
        mapped[k] = SDL_MapRGB(surface->format, expand_6_to_8(c.red), expand_6_to_8(c.green),
                               expand_6_to_8(c.blue));
        argb[k] = opaque_argb(c);
    }
    // Building the pair tables costs far more than this comparison, so they are kept while the 16
    // colours stay the same.
    if (mapped != colours_.single) colours_ = PixelColours(mapped);
    if (argb != argb_.single) argb_ = PixelColours(argb);
}

void Presenter::draw(SDL_Surface* surface) {
    draw(surface, surface->w, surface->h);
}

void Presenter::draw(SDL_Surface* surface, int visible_width, int visible_height) {
    // A window surface may be larger than what the window shows of it (see drawable_size.h).
    visible_width = visible_width > 0 ? std::min(visible_width, surface->w) : surface->w;
    visible_height = visible_height > 0 ? std::min(visible_height, surface->h) : surface->h;
    // The frame never covers the borders around the image, so they are blackened here, once for
    // each new surface or size.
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
    // Read once, so the cursor drawn and the cursor remembered agree even if the blink flips
    // meanwhile.
    const EditCursor cursor = edit_cursor_now();
    if (screen_) {
        map_colours(surface);
        shown_palette_ = screen_->palette();
        shown_cursor_ = cursor;
        draw_rects(surface, {ScreenRect{0, 0, RasterScreen::width, RasterScreen::height}});
        presented_changes_ = screen_->changes();
    }
    // Needed without a screen too, or a lit cursor would keep the frame stale.
    shown_cursor_ = cursor;
    if (help_shown_) draw_help(surface);
}

void Presenter::draw_rects(SDL_Surface* surface, const std::vector<ScreenRect>& rects) {
    const int s = viewport_.scale;
    // The image is clipped to a window too small for it at scale 1.
    const int w = std::min(RasterScreen::width * s, surface->w - viewport_.left);
    const int h = std::min(RasterScreen::height * s, surface->h - viewport_.top);
    const int image_width = RasterScreen::width * s, image_height = RasterScreen::height * s;
    // convert_rect does no clipping, so the direct way needs room for the whole image. A surface
    // 600 pixels wide with the image at left 0 gives w = 600 against 640 and goes through the
    // staging copy, where the blit clips.
    const bool direct =
        surface->format->BytesPerPixel == 4 && w == image_width && h == image_height;
    if (direct) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        // Byte address of the image's top-left pixel. The pitch counts bytes, while convert_rect
        // takes it in pixels, hence the division by 4 below.
        auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                       viewport_.top * surface->pitch + viewport_.left * 4;
        for (const ScreenRect& r : rects)
            convert_rect(screen_->pixels(), colours_, s, reinterpret_cast<std::uint32_t*>(origin),
                         surface->pitch / 4, r);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Width alone tells a new scale, as the height grows with it.
        if (!staging_surface_ || staging_surface_->w != image_width) {
            // The surface points into staging_ without owning it, so it goes before the vector's
            // memory may move.
            if (staging_surface_) SDL_FreeSurface(staging_surface_);
            staging_.assign(static_cast<std::size_t>(image_width) * image_height, 0);
            staging_surface_ =
                SDL_CreateRGBSurfaceWithFormatFrom(staging_.data(), image_width, image_height, 32,
                                                   image_width * 4, SDL_PIXELFORMAT_ARGB8888);
        }
        if (staging_surface_) {
            for (const ScreenRect& r : rects) {
                convert_rect(screen_->pixels(), argb_, s, staging_.data(), image_width, r);
                SDL_Rect from{r.x * s, r.y * s, r.w * s, r.h * s};
                // A blit ignores the target's width and height; the size comes from the source
                // rectangle.
                SDL_Rect to{viewport_.left + r.x * s, viewport_.top + r.y * s, 0, 0};
                SDL_BlitSurface(staging_surface_, &from, surface, &to);
            }
        }
    }
    // Comes after the rectangles, since converting the cursor's tile wipes the bar.
    if (shown_cursor_.lit) {
        // Rows 14-15 of the text cell, or its lower half while inserting.
        const int first_row = shown_cursor_.insert ? 8 : 14;
        // At scale 2, a cursor at row 1, column 1 that is not inserting gives a bar 28 pixels
        // below the image's top, 16 wide and 4 high.
        SDL_Rect bar{viewport_.left + (shown_cursor_.column - 1) * 8 * s,
                     viewport_.top + ((shown_cursor_.row - 1) * 16 + first_row) * s, 8 * s,
                     (16 - first_row) * s};
        // The fill goes straight into the target surface, so the colour is taken from the table in
        // that surface's format, even when the frame came through the ARGB staging copy.
        SDL_FillRect(surface, &bar, colours_.single[RasterScreen::default_colour]);
    }
}

} // namespace cellpaint
