#include "host/sdl/frame_conversion.h"

#include <algorithm>
#include <cstring>

namespace cellpaint {

void convert_rect(const std::uint8_t* indices, const std::array<std::uint32_t, 16>& colours,
                  int scale, std::uint32_t* destination, int pitch_pixels, ScreenRect rect) {
    const int w = rect.w;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const std::uint8_t* source = indices + y * RasterScreen::width + rect.x;
        std::uint32_t* row = destination + static_cast<std::ptrdiff_t>(y) * scale * pitch_pixels +
                             static_cast<std::ptrdiff_t>(rect.x) * scale;
        if (scale == 1) {
            for (int x = 0; x < w; ++x)
                row[x] = colours[source[x] & 15];
            continue;
        }
        if (scale == 2) {
            // The most common window scale: each pair of pixels in one store, on both rows at
            // once, so no row is read back to be copied.
            std::uint32_t* below = row + pitch_pixels;
            for (int x = 0; x < w; ++x) {
                const std::uint64_t c = colours[source[x] & 15];
                const std::uint64_t pair = c | c << 32;
                std::memcpy(row + 2 * x, &pair, 8);
                std::memcpy(below + 2 * x, &pair, 8);
            }
            continue;
        } else {
            std::uint32_t* out = row;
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
