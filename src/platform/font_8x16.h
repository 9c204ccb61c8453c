#pragma once

#include <array>
#include <cstdint>

namespace cellpaint {

// One 8 x 16 glyph per character code: 16 rows, top first, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;
const Glyph& glyph_for(std::uint8_t code);

} // namespace cellpaint
