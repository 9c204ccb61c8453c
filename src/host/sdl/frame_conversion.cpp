#include "host/sdl/frame_conversion.h"

#include <algorithm>

namespace cellpaint {

void convert_frame(const std::uint8_t* indices, const std::array<std::uint32_t, 16>& colours,
                   int scale, std::uint32_t* destination, int pitch_pixels) {
    constexpr int w = RasterScreen::width;
    constexpr int h = RasterScreen::height;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* source = indices + y * w;
        std::uint32_t* row = destination + static_cast<std::ptrdiff_t>(y) * scale * pitch_pixels;
        if (scale == 1) {
            for (int x = 0; x < w; ++x)
                row[x] = colours[source[x] & 15];
            continue;
        }
        std::uint32_t* out = row;
        if (scale == 2) {
            // The most common window scale, with a loop the compiler can keep tight.
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = colours[source[x] & 15];
                out[2 * x] = c;
                out[2 * x + 1] = c;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = colours[source[x] & 15];
                for (int k = 0; k < scale; ++k)
                    *out++ = c;
            }
        }
        // The other rows of the square are copies of the first.
        for (int k = 1; k < scale; ++k)
            std::copy_n(row, w * scale, row + static_cast<std::ptrdiff_t>(k) * pitch_pixels);
    }
}

} // namespace cellpaint
