#pragma once

// The host in a web page: the screen on a canvas, the pointer, touch and keys from the page's
// events, tones through Web Audio and the clock of the page.
//
// The program runs as one C++ stack that the browser's event loop must keep getting back: every
// wait of the program becomes a sleep that returns control to the browser (under Emscripten's
// ASYNCIFY) and ends at the next event or when its time is up. Nothing runs while the page is
// idle: no timer, no animation frame. The page's script (page/cellpaint.js) owns the document:
// it sizes the canvas, turns pointer and touch events into screen positions and hands every
// event to the entry points at the end of web_host.cpp, which queue it here. A frame is put on
// the canvas in the next animation frame after the screen changed, once per display frame at
// most.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/common/frame_conversion.h"
#include "host_api/host.h"
#include "platform/raster_screen.h"

namespace cellpaint {

class WebHost : public Host {
  public:
    WebHost();
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    void attach_screen(const RasterScreen* screen) override;
    PointerPresence pointer_presence() override { return PointerPresence::present; }
    PointerReading read_pointer() override;
    void show_pointer(bool shown) override;
    std::optional<Key> take_key() override;
    std::optional<Key> peek_key() override;
    void discard_keys() override { keys_.clear(); }
    void wait_for_input(double until) override;
    double now() override;
    void show_edit_cursor(int row, int column, bool insert) override;
    void set_title(const std::string& title) override;
    void show_title_note(const std::string& note, double seconds) override;

    // What the page's events bring; they only queue and wake the program's sleep.
    struct Event {
        enum class Kind { pointer, key, focus_lost } kind = Kind::pointer;
        PointerReading pointer{};
        Key key{};
    };
    void queue(const Event& event);
    // F1 held or let go.
    void show_help(bool shown);
    // The page is being hidden or closed: what the program keeps against a loss is kept at
    // the next host call.
    void note_page_hidden() { keep_due_ = true; }
    // The refused key's beep, from an event.
    void refuse_key() { beep_due_ = true; }
    // A file the page put in the program's folder ("Open a file", a drop on the canvas): it
    // opens as a file dropped on a window does; a later one replaces it.
    void give_file(std::string name) { dropped_file_ = std::move(name); }
    std::optional<std::string> take_dropped_file() override;
    // Puts the changed parts of the screen on the canvas; the page calls it in an animation
    // frame it asked for.
    void present();
    const RasterScreen* screen() const { return screen_; }

    // Where the page writes the text it hands over (a key's code and meaning, a file's name),
    // and where the host hands bytes to the page (a download).
    char page_text_a[256] = {};
    char page_text_b[256] = {};
    std::vector<std::uint8_t> outbox;

  protected:
    double sound(int hertz, double seconds) override;

  private:
    enum class Drain { to_button_change, before_button_event, everything };
    void drain(Drain how);
    // Gives the browser its turn until an event arrives or `until` on the host clock.
    void sleep_until(double until);
    // Asks the page for an animation frame when the canvas is out of date.
    void request_present_if_stale();
    // Takes what the events left for the host itself (a beep, a keep) and ends a note in the
    // title when it is due.
    void settle();
    void show_title(const std::string& title);
    bool edit_cursor_lit() const;
    double next_blink(double t) const;

    const RasterScreen* screen_ = nullptr;
    std::deque<Event> events_;
    std::deque<Key> keys_;
    std::uint64_t keys_pushed_ = 0;
    PointerReading pointer_{};
    PointerReading last_reading_{};
    double last_reading_time_ = 0;
    double last_yield_ = 0;

    // What the canvas shows: RGBA bytes as the canvas takes them, one pixel per screen pixel.
    std::vector<std::uint32_t> rgba_;
    std::array<Rgb6, 16> shown_palette_{};
    PixelColours colours_; // the palette as the canvas's RGBA pixels
    std::uint64_t presented_changes_ = 0;
    bool presented_anything_ = false;
    bool present_requested_ = false;
    bool help_shown_ = false;
    bool help_drawn_ = false;

    struct EditCursor {
        int row = 0, column = 0;
        bool insert = false;
        bool lit = false;
        friend bool operator==(const EditCursor&, const EditCursor&) = default;
    };
    EditCursor edit_cursor_now() const;
    int edit_row_ = 0, edit_column_ = 0;
    bool edit_insert_ = false;
    double edit_since_ = 0;
    EditCursor shown_cursor_{};

    std::optional<std::string> dropped_file_;
    bool keep_due_ = false;
    bool beep_due_ = false;
    std::string title_;       // the program's
    std::string shown_title_; // what the page's title is
    double note_until_ = -1;  // while the title shows a note, when it ends
};

} // namespace cellpaint
