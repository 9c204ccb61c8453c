/*
 * Turns four-bit colour indices into 32-bit window pixels. The PixelColours tables are built once
 * from the 16 packed colours; convert_rect then looks pixels up in them, with one path for scale
 * 1, one for scale 2 and a general one for the rest. icon_pixels sends a small square picture
 * through the same conversion, with a table packed by opaque_argb. No state is kept between calls.
 */
#include "host/common/frame_conversion.h"

#include <algorithm>
#include <cstring>

namespace cellpaint {

PixelColours::PixelColours(const std::array<std::uint32_t, 16>& colours) : single(colours) {
    for (int right = 0; right < 16; ++right)
        for (int left = 0; left < 16; ++left) {
            // The left pixel comes first in memory, so a plain byte copy of an entry puts both
            // pixels in screen order. Left 3 and right 5 give entry 3 + 16 * 5 = 83.
            const std::uint32_t a = colours[left], b = colours[right];
            pairs[left + 16 * right] = {a, b};
            doubled_pairs[left + 16 * right] = {a, a, b, b};
        }
}

namespace {

// Must match the table order of PixelColours. Masking both bytes keeps the key in 0 to 255,
// whatever the picture holds.
int pair_key(const std::uint8_t* source) {
    return (source[0] & 15) | (source[1] & 15) << 4;
}

} // namespace

std::uint32_t opaque_argb(Rgb6 colour) {
    return 0xFF000000u | std::uint32_t{expand_6_to_8(colour.red)} << 16 |
           std::uint32_t{expand_6_to_8(colour.green)} << 8 | expand_6_to_8(colour.blue);
}

IconPixels icon_pixels(int side, std::span<const std::uint8_t> indices,
                       const std::array<Rgb6, 16>& palette) {
    IconPixels image;
    if (side <= 0 || indices.size() != static_cast<std::size_t>(side) * side) return image;
    // Whole steps keep the cells sharp; desktops scale icons down better than up.
    const int scale = std::max(1, 128 / side);
    // A side of 48 gives scale 2 and a size of 96; a side of 200 gives 128 / 200 = 0, raised to 1,
    // and keeps its 200.
    image.size = side * scale;
    image.pixels.resize(static_cast<std::size_t>(image.size) * image.size);
    std::array<std::uint32_t, 16> argb{};
    for (std::size_t k = 0; k < argb.size(); ++k)
        argb[k] = opaque_argb(palette[k]);
    convert_rect(indices.data(), PixelColours(argb), scale, image.pixels.data(), image.size,
                 {0, 0, side, side}, side);
    return image;
}

void convert_rect(const std::uint8_t* indices, const PixelColours& colours, int scale,
                  std::uint32_t* destination, int pitch_pixels, ScreenRect rect, int source_width) {
    const int w = rect.w;
    // The width rounded down to even: of 7 pixels, 6 go through the pair tables and the last
    // through the single colours, so no byte past the rectangle is read.
    const int paired = w & ~1;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const std::uint8_t* source =
            indices + static_cast<std::ptrdiff_t>(y) * source_width + rect.x;
        // The rectangle's own offset is scaled too, so a partial update lands where it would in a
        // full conversion.
        std::uint32_t* row = destination + static_cast<std::ptrdiff_t>(y) * scale * pitch_pixels +
                             static_cast<std::ptrdiff_t>(rect.x) * scale;
        if (scale == 1) {
            for (int x = 0; x < paired; x += 2)
                std::memcpy(row + x, colours.pairs[pair_key(source + x)].data(), 8);
            if (paired < w) row[paired] = colours.single[source[paired] & 15];
            continue;
        }
        if (scale == 2) {
            // The most common window scale: both rows at once, so no row is read back to be
            // copied.
            std::uint32_t* below = row + pitch_pixels;
            for (int x = 0; x < paired; x += 2) {
                const std::uint32_t* four = colours.doubled_pairs[pair_key(source + x)].data();
                std::memcpy(row + 2 * x, four, 16);
                std::memcpy(below + 2 * x, four, 16);
            }
            if (paired < w) {
                const std::uint32_t c = colours.single[source[paired] & 15];
                row[2 * paired] = row[2 * paired + 1] = c;
                below[2 * paired] = below[2 * paired + 1] = c;
            }
            continue;
        }
        std::uint32_t* out = row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colours.single[source[x] & 15];
            for (int k = 0; k < scale; ++k)
                *out++ = c;
        }
        // The other rows of the square are copies of the first.
        for (int k = 1; k < scale; ++k)
            std::copy_n(row, w * scale, row + static_cast<std::ptrdiff_t>(k) * pitch_pixels);
    }
}

} // namespace cellpaint
