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

namespace cellpaint {

class RasterScreen;

// A key as the program sees it: a character (code 1..255), or code 0 with a PC scan code.
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// Mouse driver function numbers the program uses.
enum PointerFunction : std::int16_t { show_pointer = 1, hide_pointer = 2, read_pointer = 3 };

class Host {
public:
    static constexpr double forever = std::numeric_limits<double>::infinity();

    virtual ~Host() = default;

    // The screen this host presents (pixels, palette and change count); null when the run
    // that owns it ends.
    virtual void attach_screen(const RasterScreen* screen) = 0;

    // Whether a mouse driver is installed at all; asked once per start.
    virtual bool pointer_installed() = 0;

    // One mouse driver call: AX holds the function, BX/CX/DX its values, all in and out.
    // Function 3 gives the buttons in BX and the position in CX, DX. A reading may wait
    // while it would be the same as the last one and no button is held.
    virtual void pointer_driver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx,
                                std::int16_t& dx) = 0;

    // The oldest buffered key, taken from the buffer; nullopt at once when there is none.
    virtual std::optional<Key> take_key() = 0;

    // Whether a key is buffered, leaving it there.
    virtual bool key_waiting() = 0;

    // Drop every buffered key.
    virtual void discard_keys() = 0;

    // Sleep until some input arrives or the host clock reaches `until`, whichever is first.
    virtual void wait_for_input(double until) = 0;

    // Seconds on the host clock; only differences mean anything.
    virtual double now() = 0;

    // Start a square-wave tone; it sounds until now() reaches the returned time.
    virtual double start_tone(int hertz, double seconds) = 0;

    // Where the line editor's edit position is (text row and column), shown in the presented
    // frame only; row 0 shows none.
    virtual void show_edit_cursor(int row, int column, bool insert) = 0;

    // True once the user asked to close the window; the request stays until the program ends.
    // A second request ends the program at once by throwing ProgramEnd from the host's wait.
    virtual bool close_requested() = 0;
};

} // namespace cellpaint
