#pragma once

// Palette components are 6 bits; the outside world counts in 8. Both directions are here so the
// window, screenshots and the PNG exchange agree on every colour.

#include <cstdint>

namespace cellpaint {

// A 6-bit component widened to 8 bits so that 63 reaches 255.
constexpr std::uint8_t expand_6_to_8(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The nearest 6-bit component; it undoes expand_6_to_8 exactly.
constexpr std::uint8_t reduce_8_to_6(std::uint8_t v) {
    return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}

} // namespace cellpaint
