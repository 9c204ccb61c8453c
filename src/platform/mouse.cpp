/*
 * Carries out mouse driver calls, given as a function number and registers, through the host's
 * pointer calls. The first call decides for good whether a driver is there; without one, later
 * calls leave the registers untouched. Showing, hiding and reading all pass through `mouse_call`,
 * so whichever comes first makes that decision.
 */
#include "platform/mouse.h"

namespace cellpaint {

void Mouse::mouse_call(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    PointerPresence presence = PointerPresence::present;
    if (!decided_) {
        presence = host_.pointer_presence();
        if (presence == PointerPresence::absent) {
            decided_ = true;
            present_ = false;
        }
    }
    if (decided_ && !present_) return;
    call_driver(ax, bx, cx, dx);
    // With a failing driver, a first call of function 3 still fills BX, CX and DX, but AX comes
    // back 0 and later calls do nothing.
    if (!decided_) {
        // A driver that answers its first call with AX = 0 still delivers that call's values.
        if (presence == PointerPresence::failing) ax = 0;
        present_ = ax != 0;
        decided_ = true;
    }
}

void Mouse::call_driver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    switch (ax) {
    case MouseFunction::show_pointer:
        host_.show_pointer(true);
        break;
    case MouseFunction::hide_pointer:
        host_.show_pointer(false);
        break;
    case MouseFunction::read_pointer: {
        const PointerReading reading = host_.read_pointer();
        bx = reading.buttons;
        cx = reading.x;
        dx = reading.y;
        break;
    }
    default:
        break;
    }
}

PointerReading Mouse::read_pointer(PointerReading last) {
    std::int16_t function = MouseFunction::read_pointer;
    mouse_call(function, last.buttons, last.x, last.y);
    // The start is kept until a reading without buttons, so dragging or pressing a second button
    // does not move it.
    if (last.buttons == 0)
        press_start_.reset();
    else if (!press_start_)
        press_start_ = PixelPosition{last.x, last.y};
    return last;
}

void Mouse::mouse_show() {
    std::int16_t ax = MouseFunction::show_pointer, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

void Mouse::mouse_hide() {
    std::int16_t ax = MouseFunction::hide_pointer, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

} // namespace cellpaint
