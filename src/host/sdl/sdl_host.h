#pragma once

// The real window: SDL2 video, pointer, keyboard, audio and clock behind the Host interface.
//
// Presents through the window surface (software path) at most once per display refresh and
// only when the screen, the pointer's visibility or the edit cursor changed; sleeps in the
// event wait whenever the program has nothing new to read. Colour indices reach window pixels
// in convert_frame, window pixels reach the screen in map_to_screen, keys reach PC codes in
// map_key and character_code; nothing else here knows about those translations.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

#include "host/host.h"
#include "host/sdl/window_mapping.h"

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;
union SDL_Event;

namespace cellpaint {

class SdlHost : public Host {
  public:
    // The window host, or null with one line on stderr when no display can be opened.
    static std::unique_ptr<SdlHost> open();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void attach_screen(const RasterScreen* screen) override;
    PointerPresence pointer_presence() override { return PointerPresence::present; }
    PointerReading read_pointer() override;
    void show_pointer(bool shown) override { pointer_shown_ = shown; }
    std::optional<Key> take_key() override;
    bool key_waiting() override;
    void discard_keys() override { keys_.clear(); }
    void wait_for_input(double until) override;
    double now() override;
    void show_edit_cursor(int row, int column, bool insert) override;

    // The sound device once a tone has opened it, else 0; for checks from outside.
    std::uint32_t audio_device() const { return audio_device_; }

  protected:
    double sound(int hertz, double seconds) override;

  private:
    SdlHost() = default;

    // How far one pass over the event queue goes with button events.
    enum class Drain { to_button_change, before_button_event, everything };

    // Takes queued events in order.
    void drain(Drain how);
    // Acts on one event; returns whether it changed the buttons.
    bool handle(const SDL_Event& event);
    bool handle_button(std::uint8_t button, bool down, int window_x, int window_y);
    // Moves the pointer to a window position (in points); true if it lies on the image.
    bool move_pointer(int window_x, int window_y);
    bool resync_buttons();
    bool set_buttons(std::int16_t buttons);
    void push_key(Key key);
    // Pauses the sound device once everything queued has been played.
    void settle_audio();

    void update_geometry();
    // Builds the pointer image again if the scale it was built for changed.
    void update_cursor_image();
    // Presents if something changed and a display refresh has passed since the last present.
    void present_if_due();
    void present();
    bool frame_stale() const;
    // Milliseconds to sleep at most before something here falls due.
    int sleep_budget_ms(double until);
    bool edit_cursor_lit() const;

    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the window surface as last presented to
    const RasterScreen* screen_ = nullptr;

    Viewport viewport_{};
    double pixels_per_point_x_ = 1, pixels_per_point_y_ = 1; // HiDPI: window points to pixels
    int surface_width_ = 0, surface_height_ = 0;
    int cursor_scale_ = 0; // the pointer image's scale, in the pointer's own units
    double refresh_period_ = 1.0 / 60;
    std::uint64_t counter_frequency_ = 1;
    std::uint64_t counter_start_ = 0;

    // The pointer as the driver reports it; a button pressed in the letterbox never counts.
    PointerReading pointer_{};
    std::int16_t letterbox_presses_ =
        0; // buttons pressed outside the image, ignored until released
    PointerReading last_reading_{};
    double last_reading_time_ = 0;
    bool pointer_shown_ = false;
    bool cursor_applied_shown_ = true;

    std::deque<Key> keys_;
    std::uint64_t keys_pushed_ = 0;
    bool drop_next_text_ = false; // the key just pressed was delivered as a code

    // What the window shows, to tell when a present is needed.
    std::uint64_t presented_changes_ = 0;
    bool presented_anything_ = false;
    bool window_dirty_ = true;
    bool presented_cursor_lit_ = false;
    double last_present_ = -1;

    int edit_row_ = 0, edit_column_ = 0;
    bool edit_insert_ = false;
    double edit_since_ = 0;

    std::uint32_t audio_device_ = 0;
    bool audio_failed_ = false;
    bool audio_running_ = false; // unpaused
    double tone_end_ = 0;
    int audio_rate_ = 0;
};

} // namespace cellpaint
