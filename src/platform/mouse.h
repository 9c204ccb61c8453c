#pragma once

// The mouse driver calls in the driver's own register form, with the one-time decision whether
// a driver is there at all. The host offers plain pointer calls, and the program takes plain
// readings; this is the one place that turns function numbers and registers into them.

#include <cstdint>
#include <optional>

#include "host_api/host.h"
#include "platform/raster_screen.h"

namespace cellpaint {

// The driver functions the program uses, as callers pass them in AX.
enum MouseFunction : std::int16_t { show_pointer = 1, hide_pointer = 2, read_pointer = 3 };

class Mouse {
  public:
    explicit Mouse(Host& host) : host_(host) {}

    void mouse_call(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);
    void mouse_show();
    void mouse_hide();

    // The buttons and the position now (function 3, which starts from the caller's last
    // values): without a driver `last` comes back as it was.
    PointerReading read_pointer(PointerReading last);

    // Where the press now held began: the reading at which a button went down after a reading
    // with none. Every reading passes through here, whoever takes it, so areas that start
    // something can answer only to a press that began in them.
    std::optional<PixelPosition> press_start() const { return press_start_; }

    bool decided() const { return decided_; }
    bool present() const { return present_; }

  private:
    // One call that reaches the driver: AX comes back as it went in, as a working driver
    // leaves it; an unknown function changes nothing.
    void call_driver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);

    Host& host_;
    bool decided_ = false;
    bool present_ = false;
    std::optional<PixelPosition> press_start_;
};

} // namespace cellpaint
