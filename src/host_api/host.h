#pragma once

// The one interface between the platform services and the outside world. The window host
// (host/sdl) and the scripted host (host/scripted) implement it; nothing above the platform
// layer can tell them apart.
//
// Every wait of the program goes through these calls, so a host can pump its window events,
// present the screen at most once per display frame and sleep while nothing changes.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace cellpaint {

class RasterScreen;

// Thrown to leave the program from any depth; main returns the status.
struct ProgramEnd {
    int status = 0;
    // A termination signal: the status is 0 whatever the program was doing.
    bool terminated = false;
};

// A key as the program sees it: a character (code 1..255), or code 0 with a PC scan code.
// Ctrl with Shift and a letter types the same character as Ctrl and the letter; `shift` tells
// the two apart for the keys that mean something else with Shift (Ctrl+Shift+Z redoes).
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    bool shift = false;
    friend bool operator==(const Key&, const Key&) = default;
};

// The pointer as the mouse driver reports it: button bits and the position in screen pixels.
struct PointerReading {
    static constexpr std::int16_t left = 1;
    static constexpr std::int16_t right = 2;
    static constexpr std::int16_t left_and_right = left | right;
    static constexpr std::int16_t middle = 4;

    std::int16_t buttons = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const PointerReading&, const PointerReading&) = default;
};

// What mouse driver the host has.
enum class PointerPresence {
    absent,  // none: no pointer call reaches the host
    present, // one that carries out every call
    failing, // one that carries out its first call but reports failure, so it counts as absent
};

class Host {
  public:
    static constexpr double forever = std::numeric_limits<double>::infinity();

    virtual ~Host() = default;

    // The screen this host presents (pixels, palette and change count); null when the run
    // that owns it ends.
    virtual void attach_screen(const RasterScreen* screen) = 0;

    // Which mouse driver there is; asked once per start, before the first pointer call.
    virtual PointerPresence pointer_presence() = 0;

    // The buttons and position now. A reading may wait while it would be the same as the last
    // one and no button is held.
    virtual PointerReading read_pointer() = 0;

    // Shows or hides the pointer; it never alters the screen's pixels.
    virtual void show_pointer(bool shown) = 0;

    // The oldest buffered key, taken from the buffer; nullopt at once when there is none.
    virtual std::optional<Key> take_key() = 0;

    // The oldest buffered key, left in the buffer; nullopt when there is none.
    virtual std::optional<Key> peek_key() = 0;
    bool key_waiting() { return peek_key().has_value(); }

    // Drop every buffered key.
    virtual void discard_keys() = 0;

    // Sleep until some input arrives or the host clock reaches `until`, whichever is first.
    virtual void wait_for_input(double until) = 0;

    // Seconds on the host clock; only differences mean anything.
    virtual double now() = 0;

    // Start a square-wave tone in place of any sound before it; it sounds until now() reaches
    // the returned time.
    double start_tone(int hertz, double seconds) { return tone_end_ = sound(hertz, seconds); }

    // When the last tone started ends on the host clock.
    double tone_end() const { return tone_end_; }

    // The one short signal for a refused key, whether the program or the host refuses it. It is
    // left out while a tone sounds: the tone is heard already, and a beep would cut it short.
    void beep() {
        if (now() >= tone_end_) sound(beep_hertz, beep_seconds);
    }
    static constexpr int beep_hertz = 880;
    static constexpr double beep_seconds = 0.1;

    // Where the line editor's edit position is (text row and column), shown in the presented
    // frame only; row 0 shows none.
    virtual void show_edit_cursor(int row, int column, bool insert) = 0;

    // The file last dropped on the window and not taken yet, as the file system names it; a
    // later drop replaces an earlier one. A host without a window never has one.
    virtual std::optional<std::string> take_dropped_file() { return std::nullopt; }

    // The window's title, UTF-8; a host without a title ignores it.
    virtual void set_title(const std::string& title) { (void)title; }

    // A short note shown in the title in place of the program's title until `seconds` have
    // passed on the host clock or the next note comes; an empty note ends the one shown. A host
    // without a title ignores it.
    virtual void show_title_note(const std::string& note, double seconds) {
        (void)note;
        (void)seconds;
    }

    // True once the user asked to close the window; the request stays until the program ends
    // or the program forgets it.
    bool close_requested() const { return close_requests_ > 0; }

    // The program kept running after a close request (a save it asked for failed): the request
    // is dropped, so the next one is again only noted and asks again.
    void forget_close_request() { close_requests_ = 0; }

  protected:
    // The one place where the user's request to close the window takes effect: every host hands
    // each request here from whichever call it was serving. The first is only noted, so the
    // program ends where it can stop cleanly (the editing loop at its next pass, a question
    // once it is answered). A second ends the program at once with status 0, by throwing
    // ProgramEnd out of the host call, so no wait of the program can keep the window open.
    // A request the program forgot (forget_close_request) no longer counts.
    void request_close() {
        if (++close_requests_ > 1) throw ProgramEnd{0};
    }

    // A termination signal (a logout, a kill) ends the program at once with status 0, thrown
    // out of the host call that sees it, whatever question waits.
    [[noreturn]] void request_termination() { throw ProgramEnd{0, true}; }

    // Sounds a square wave at once, in place of whatever sounds; returns when it ends on the
    // host clock. Without a sound device it is silent but keeps its time.
    virtual double sound(int hertz, double seconds) = 0;

  private:
    int close_requests_ = 0;
    double tone_end_ = 0;
};

} // namespace cellpaint
