#pragma once

#include <cmath>
#include <cstdint>

namespace cellpaint {

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4): every conversion
// of a real to an integer in the program rounds this way.
inline double round_half_even(double value) {
    return value - std::remainder(value, 1.0);
}

} // namespace cellpaint
