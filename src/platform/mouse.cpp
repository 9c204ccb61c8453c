#include "platform/mouse.h"

#include "host/host.h"

namespace cellpaint {

void Mouse::mouse_call(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
    if (!decided_ && !host_.pointer_installed()) {
        decided_ = true;
        present_ = false;
    }
    if (decided_ && !present_) return;
    host_.pointer_driver(ax, bx, cx, dx);
    if (!decided_) {
        // A driver that answers its first call with AX = 0 still delivers that call's values.
        present_ = ax != 0;
        decided_ = true;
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
