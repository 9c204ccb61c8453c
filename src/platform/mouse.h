#pragma once

// The mouse driver calls in the driver's own register form, with the one-time decision whether
// a driver is there at all. The host offers plain pointer calls; this is the one place that
// turns function numbers and registers into them.

#include <cstdint>

namespace cellpaint {

class Host;

// The driver functions the program uses, as callers pass them in AX.
enum MouseFunction : std::int16_t { show_pointer = 1, hide_pointer = 2, read_pointer = 3 };

class Mouse {
  public:
    explicit Mouse(Host& host) : host_(host) {}

    void mouse_call(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);
    void mouse_show();
    void mouse_hide();

    bool decided() const { return decided_; }
    bool present() const { return present_; }

  private:
    // One call that reaches the driver: AX comes back as it went in, as a working driver
    // leaves it; an unknown function changes nothing.
    void call_driver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);

    Host& host_;
    bool decided_ = false;
    bool present_ = false;
};

} // namespace cellpaint
