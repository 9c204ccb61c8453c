#pragma once

// The mouse driver calls, with the one-time decision whether a driver is there at all.

#include <cstdint>

namespace cellpaint {

class Host;

class Mouse {
  public:
    explicit Mouse(Host& host) : host_(host) {}

    void mouse_call(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);
    void mouse_show();
    void mouse_hide();

    bool decided() const { return decided_; }
    bool present() const { return present_; }

  private:
    Host& host_;
    bool decided_ = false;
    bool present_ = false;
};

} // namespace cellpaint
