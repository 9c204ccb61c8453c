#pragma once

// The one place where colour indices become window pixels. Pure code: the window host hands in
// the 16 colours already packed in its surface's pixel format.

#include <array>
#include <cstdint>

#include "platform/colour_depth.h"
#include "platform/raster_screen.h"

namespace cellpaint {

// Writes the whole 640 x 480 index frame, each pixel as a scale x scale square, into a 32-bit
// destination whose rows are pitch_pixels apart. Indices above 15 use their low four bits, so no
// byte of the frame can read outside the table.
void convert_frame(const std::uint8_t* indices, const std::array<std::uint32_t, 16>& colours,
                   int scale, std::uint32_t* destination, int pitch_pixels);

} // namespace cellpaint
