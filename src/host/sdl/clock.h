#pragma once

// The window host's clock: seconds on the performance counter since the host started.

#include <cstdint>

namespace cellpaint {

class Clock {
  public:
    Clock();
    double now() const;

  private:
    std::uint64_t frequency_ = 1;
    std::uint64_t start_ = 0;
};

} // namespace cellpaint
