#pragma once

// The one place where colour indices become window pixels. Pure code: the window host hands in
// the 16 colours already packed in its surface's pixel format.

#include <array>
#include <cstdint>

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

// Writes a rectangle of the 640 x 480 index frame, each pixel as a scale x scale square, into a
// 32-bit destination that holds the whole scaled image from its top-left pixel, rows
// pitch_pixels apart; the rest of the destination stays as it was. Indices above 15 use their
// low four bits, so no byte of the frame can read outside the table.
void convert_rect(const std::uint8_t* indices, const PixelColours& colours, int scale,
                  std::uint32_t* destination, int pitch_pixels, ScreenRect rect);

inline void convert_rect(const std::uint8_t* indices, const std::array<std::uint32_t, 16>& colours,
                         int scale, std::uint32_t* destination, int pitch_pixels, ScreenRect rect) {
    convert_rect(indices, PixelColours(colours), scale, destination, pitch_pixels, rect);
}

// The whole frame.
inline void convert_frame(const std::uint8_t* indices, const std::array<std::uint32_t, 16>& colours,
                          int scale, std::uint32_t* destination, int pitch_pixels) {
    convert_rect(indices, colours, scale, destination, pitch_pixels,
                 {0, 0, RasterScreen::width, RasterScreen::height});
}

} // namespace cellpaint
