#pragma once

// Reads printed text back from screen pixels by matching the font's glyphs, so tests can say
// what a row shows instead of comparing raw pixels.

#include <cstdint>
#include <string>

#include "platform/font_8x16.h"
#include "platform/raster_screen.h"

namespace cellpaint::testing {

// The character whose glyph (in colour 15 on 0) fills the text cell, or '?' if none does.
inline char char_at(const std::uint8_t* pixels, int row, int column) {
    const int left = 8 * (column - 1);
    const int top = 16 * (row - 1);
    for (int code = 32; code <= 126; ++code) {
        const Glyph& glyph = glyph_for(static_cast<std::uint8_t>(code));
        bool same = true;
        for (int y = 0; y < 16 && same; ++y)
            for (int x = 0; x < 8 && same; ++x) {
                const bool ink = glyph[y] & (0x80 >> x);
                same = pixels[(top + y) * RasterScreen::width + left + x] == (ink ? 15 : 0);
            }
        if (same) return static_cast<char>(code);
    }
    return '?';
}

inline std::string text_at(const std::uint8_t* pixels, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c)
        text += char_at(pixels, row, c);
    return text;
}

} // namespace cellpaint::testing
