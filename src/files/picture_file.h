#pragma once

// The picture file: the grid size, the cells column by column and the 16 palette entries, all
// little-endian, with no header. Bytes in, bytes out: nothing here touches the program's
// state, so the loaders, the exchange with other formats and the fuzz targets share it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace cellpaint {

constexpr std::size_t palette_block_size = 64;

// Bytes of a picture of `grid_size` cells per side: the size, the cells and the palette.
constexpr std::size_t picture_file_size(int grid_size) {
    const auto n = static_cast<std::size_t>(grid_size);
    return 2 + 2 * n * n + palette_block_size;
}
// Nothing beyond this is ever read from a picture file.
constexpr std::size_t largest_picture_file_size = picture_file_size(max_grid_size);

struct PictureDecoding {
    std::optional<Picture> picture; // none when the file is refused
    std::string refusal;            // why it was refused
    // The file ends before its palette does: the picture has the default palette, and one
    // shown already should keep its own.
    bool palette_cut_off = false;
};

struct PaletteDecoding {
    std::optional<Palette> palette; // none when refused or cut off
    std::string refusal;
    // Shorter than a palette: nothing in it is taken.
    bool cut_off = false;
};

// A packed colour with components 0..63, or -1, which leaves a screen colour as it is. Any
// other value (NaN, infinities and fractions included) cannot be shown.
bool valid_palette_value(float value);

// A picture of size 2..100 with a valid palette; cells may hold any value, and those beyond the
// size are 0. Bytes missing at the end read as 0, so a short file still decodes, but a palette
// that is missing or cut off is not taken; bytes past the content are ignored.
PictureDecoding decode_picture(std::span<const std::uint8_t> bytes);

// The 16 entries of a palette file from its first 64 bytes; a shorter file is cut off.
PaletteDecoding decode_palette(std::span<const std::uint8_t> bytes);

// The picture's bytes, picture_file_size(grid_size) of them.
std::vector<std::uint8_t> encode_picture(const Picture& picture);

} // namespace cellpaint
