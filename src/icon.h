#pragma once

// The program's icon: the picture file data/cellpaint-icon.qpx, built into the program, as
// colour indices and the palette they show through.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/raster_screen.h"

namespace cellpaint {

struct IconImage {
    int side = 0;
    std::vector<std::uint8_t> indices; // side x side, row by row from the top
    std::array<Rgb6, 16> palette{};
};

// A plain stand-in where the build found no icon picture.
IconImage icon_image();

} // namespace cellpaint
