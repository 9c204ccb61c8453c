#pragma once

// The window host's tones: square waves queued on the default sound device, which opens at the
// first tone and rests between tones. Without a sound device a tone is silent but keeps its
// time, and nothing about the missing device reaches stderr.

#include <cstdint>

#include "host/sdl/clock.h"

namespace cellpaint {

class Speaker {
  public:
    explicit Speaker(const Clock& clock) : clock_(clock) {}
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Sounds a square wave at once, in place of whatever sounds; returns its end on the clock.
    double sound(int hertz, double seconds);
    // Pauses the sound device once everything queued has been played.
    void settle();
    // The latest clock time to wake at so the device can rest after a tone; infinity while it
    // rests.
    double next_wake(double now) const;
    // The sound device once a tone has opened it, else 0.
    std::uint32_t device() const { return device_; }

  private:
    void open();

    const Clock& clock_;
    std::uint32_t device_ = 0;
    bool failed_ = false;
    bool running_ = false; // unpaused
    double tone_end_ = 0;
    int rate_ = 0;
};

} // namespace cellpaint
