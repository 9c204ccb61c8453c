#include "platform/mouse.h"

#include "host_api/host.h"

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
    if (!decided_) {
        // A driver that answers its first call with AX = 0 still delivers that call's values.
        if (presence == PointerPresence::failing) ax = 0;
        present_ = ax != 0;
        decided_ = true;
    }
}

void Mouse::call_driver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    switch (ax) {
    case show_pointer:
        host_.show_pointer(true);
        break;
    case hide_pointer:
        host_.show_pointer(false);
        break;
    case read_pointer: {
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

void Mouse::mouse_show() {
    std::int16_t ax = show_pointer, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

void Mouse::mouse_hide() {
    std::int16_t ax = hide_pointer, bx = 0, cx = 0, dx = 0;
    mouse_call(ax, bx, cx, dx);
}

} // namespace cellpaint
