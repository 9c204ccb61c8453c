#pragma once

// Presenting the screen in the window: the index frame through convert_rect, scaled and
// letterboxed, the pointer image at the image's scale, and the line editor's edit cursor and
// the list of controls (help_overlay.h) laid over the frame.
//
// Presents through the window surface (software path) only when the screen or the edit cursor
// changed: at once when the last present is a display refresh old, else once that refresh has
// passed. Only the 16 x 16 tiles the screen marked as changed since are converted and sent; a
// new window, surface or palette, and the list of controls, take the whole frame. A 32-bit
// surface that holds the whole image is written directly; any other takes the frame through a
// 32-bit staging copy that SDL converts.

#include <array>
#include <cstdint>
#include <vector>

#include "host/common/frame_conversion.h"
#include "host/sdl/clock.h"
#include "host/sdl/window_mapping.h"

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;

namespace cellpaint {

class RasterScreen;

class Presenter {
  public:
    // Starts with the pointer hidden, as the mouse driver does.
    Presenter(SDL_Window* window, const Clock& clock);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void attach_screen(const RasterScreen* screen);
    const RasterScreen* screen() const { return screen_; }
    void show_pointer(bool shown) { pointer_shown_ = shown; }
    void show_edit_cursor(int row, int column, bool insert);
    // The list of controls over the frame, or not.
    void show_help(bool shown);

    // Takes in the window's new size or mode.
    void update_geometry();
    // The window lost what it showed.
    void mark_dirty() { window_dirty_ = true; }
    // A window position in points as a screen pixel.
    ScreenPoint to_screen(int window_x, int window_y) const;

    // Applies the pointer's visibility, and presents if something changed and a display refresh
    // has passed since the last present.
    void present_if_due();
    // The latest clock time to wake at for a present or an edit cursor blink that falls due;
    // infinity when none will.
    double next_wake(double now) const;

    // Draws the whole screen and the edit cursor into a surface of any pixel format, as a
    // present does into the window's surface.
    void draw(SDL_Surface* surface);

  private:
    // The same, with the image placed in the part of the surface the window shows.
    void draw(SDL_Surface* surface, int visible_width, int visible_height);

    struct EditCursor {
        int row = 0, column = 0;
        bool insert = false;
        bool lit = false;
        friend bool operator==(const EditCursor&, const EditCursor&) = default;
    };

    void present();
    // Whether only parts of the frame need sending to the surface.
    bool partial_present_possible(const SDL_Surface* surface) const;
    // Converts the rectangles into the surface and draws the edit cursor over them.
    void draw_rects(SDL_Surface* surface, const std::vector<ScreenRect>& rects);
    // The window's pixel colours of the 16 indices, and the same as ARGB for the staging copy.
    void map_colours(const SDL_Surface* surface);
    EditCursor edit_cursor_now() const;
    // The rectangles of the tiles changed since the last present or holding an edit cursor
    // that changed.
    std::vector<ScreenRect> changed_rects(const EditCursor& cursor);
    // Lays the list of controls over the image, at its scale.
    void draw_help(SDL_Surface* surface);
    // Builds the pointer image again if the scale it was built for changed.
    void update_cursor_image();
    bool frame_stale() const;
    bool edit_cursor_lit() const;

    SDL_Window* window_;
    const Clock& clock_;
    SDL_Cursor* cursor_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the surface last drawn into
    const RasterScreen* screen_ = nullptr;

    Viewport viewport_{};
    double pixels_per_point_x_ = 1, pixels_per_point_y_ = 1; // HiDPI: window points to pixels
    int surface_width_ = 0, surface_height_ = 0;
    int visible_width_ = 0, visible_height_ = 0;             // the window's drawable
    int drawn_visible_width_ = 0, drawn_visible_height_ = 0; // what the viewport was fitted to
    int cursor_scale_ = 0; // the pointer image's scale, in the pointer's own units
    double refresh_period_ = 1.0 / 60;

    bool pointer_shown_ = false;
    bool cursor_applied_shown_ = true;

    // What the window shows, to tell when a present is needed and what it must send.
    std::uint64_t presented_changes_ = 0;
    bool presented_anything_ = false;
    bool window_dirty_ = true;
    EditCursor shown_cursor_{};
    double last_present_ = -1;
    std::array<Rgb6, 16> shown_palette_{};
    PixelColours colours_, argb_;

    int edit_row_ = 0, edit_column_ = 0;
    bool edit_insert_ = false;
    double edit_since_ = 0;

    bool help_shown_ = false;
    SDL_Surface* help_surface_ = nullptr; // the list at the scale it was last drawn at
    int help_scale_ = 0;

    // The 32-bit copy of the frame for surfaces it cannot be written into directly.
    std::vector<std::uint32_t> staging_;
    SDL_Surface* staging_surface_ = nullptr;
};

} // namespace cellpaint
