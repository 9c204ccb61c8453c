#pragma once

// The one place where colour indices become window or canvas pixels, for the frame and for the
// icon. Pure code: the host hands in the 16 colours already packed in its pixel format.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/colour_depth.h"
#include "platform/raster_screen.h"

namespace cellpaint {

// A rectangle of screen pixels: left, top, width and height.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The 16 colours, and the window pixels of every pair of neighbouring indices at scales 1 and
// 2, so a conversion writes two source pixels with each store. Built once per palette.
struct PixelColours {
    explicit PixelColours(const std::array<std::uint32_t, 16>& colours = {});

    std::array<std::uint32_t, 16> single;
    // Indexed by the left pixel's index plus 16 times the right one's.
    alignas(64) std::array<std::array<std::uint32_t, 2>, 256> pairs;
    alignas(64) std::array<std::array<std::uint32_t, 4>, 256> doubled_pairs;
};

// Writes a rectangle of an index image source_width pixels wide (the 640 x 480 frame unless
// told), each pixel as a scale x scale square, into a 32-bit destination that holds the whole
// scaled image from its top-left pixel, rows pitch_pixels apart; the rest of the destination
// stays as it was. Indices above 15 use their low four bits, so no byte of the image can read
// outside the table.
void convert_rect(const std::uint8_t* indices, const PixelColours& colours, int scale,
                  std::uint32_t* destination, int pitch_pixels, ScreenRect rect,
                  int source_width = RasterScreen::width);

// A palette colour as an opaque ARGB8888 pixel.
std::uint32_t opaque_argb(Rgb6 colour);

// The window icon: a square picture of indices in whole-pixel squares, as near 128 pixels a
// side as they go without growing past it (a picture larger than that keeps its size),
// opaque ARGB8888 row by row; no pixels when `indices` does not hold side x side of them.
struct IconPixels {
    int size = 0;
    std::vector<std::uint32_t> pixels;
};
IconPixels icon_pixels(int side, std::span<const std::uint8_t> indices,
                       const std::array<Rgb6, 16>& palette);

} // namespace cellpaint
