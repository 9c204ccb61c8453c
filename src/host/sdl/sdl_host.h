#pragma once

// The real window: SDL2 video, pointer, keyboard, audio and clock behind the Host interface.
//
// This file pumps the window's events and serves the host calls; it sleeps in the event wait
// whenever the program has nothing new to read. F1 (the list of controls, help_overlay.h) and
// F12 (a screenshot, screenshot.h) are the window's own and never reach the program; a
// termination signal (termination_signals.h) ends the program from the next host call. Presenting
// is the Presenter's job (presenter.h), tones the Speaker's (speaker.h). Colour indices reach
// window pixels in convert_rect, window pixels reach the screen in map_to_screen, keys reach PC
// codes in map_key and character_code; nothing else here knows about those translations.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "host/sdl/clock.h"
#include "host/sdl/presenter.h"
#include "host/sdl/speaker.h"
#include "host_api/host.h"
#include "platform/raster_screen.h"

struct SDL_Window;
union SDL_Event;

namespace cellpaint {

// How the window first opens.
struct WindowChoices {
    int scale = 0; // times 640 x 480, at most what fits the display; 0 for the largest that does
    bool fullscreen = false;
};

class SdlHost : public Host {
  public:
    // The window host, or null with one line on stderr when no display can be opened.
    static std::unique_ptr<SdlHost> open(const WindowChoices& choices = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void attach_screen(const RasterScreen* screen) override;
    PointerPresence pointer_presence() override { return PointerPresence::present; }
    PointerReading read_pointer() override;
    void show_pointer(bool shown) override;
    std::optional<Key> take_key() override;
    std::optional<Key> peek_key() override;
    std::optional<std::string> take_dropped_file() override { return std::exchange(dropped_, {}); }
    void discard_keys() override { keys_.clear(); }
    void wait_for_input(double until) override;
    double now() override { return clock_.now(); }
    void show_edit_cursor(int row, int column, bool insert) override;
    // Shown at once unless a note holds the title for a moment.
    void set_title(const std::string& title) override;
    void show_title_note(const std::string& note, double seconds) override;

    // The window's icon: `side` x `side` colour indices, row by row, through their palette.
    void set_icon(int side, std::span<const std::uint8_t> indices,
                  const std::array<Rgb6, 16>& palette);

    // The sound device once a tone has opened it, else 0; for checks from outside.
    std::uint32_t audio_device() const { return speaker_ ? speaker_->device() : 0; }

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
    // Takes or lets go of the pointer as the buttons ask, once the frame they drew is out.
    void capture_as_held();
    void push_key(Key key);
    // Milliseconds to sleep at most before something here falls due.
    int sleep_budget_ms(double until);
    // Sleeps until an event arrives or the milliseconds pass.
    void wait_for_event(int ms);
    // F12: the screen into a PNG file, its name in the title for a moment.
    void take_screenshot();
    void end_note_when_due();

    Clock clock_;
    SDL_Window* window_ = nullptr;
    // Made once the window is up; both go before the window and SDL itself.
    std::optional<Presenter> presenter_;
    std::optional<Speaker> speaker_;

    // The pointer as the driver reports it; a button pressed in the letterbox never counts.
    PointerReading pointer_{};
    std::int16_t letterbox_presses_ = 0; // pressed outside the image, ignored until released
    PointerReading last_reading_{};
    double last_reading_time_ = 0;
    double last_pump_ = -1;
    bool captured_ = false;

    // A left press with Shift held reads as both buttons, for pointing devices with one.
    bool shift_held_ = false;  // as of the last key event handled
    bool shift_chord_ = false; // the left button held now went down with Shift
    bool right_held_ = false;  // the right button itself, apart from a Shift chord

    std::string program_title_ = "cellpaint";
    double note_until_ = -1; // while the title shows a note, when it ends

    std::optional<std::string> dropped_;
    std::deque<Key> keys_;
    std::uint64_t keys_pushed_ = 0;
    bool drop_next_text_ = false; // the key just pressed was delivered as a code
};

} // namespace cellpaint
