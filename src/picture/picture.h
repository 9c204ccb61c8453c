#pragma once

// The picture as one value: what a picture file holds (the size, the cells column by column and
// the 16 palette values), passed by every layer that draws, saves, exchanges or keeps it.

#include <array>
#include <cstdint>

#include "platform/raster_screen.h"

namespace cellpaint {

constexpr int min_grid_size = 2;
constexpr int max_grid_size = 100;
constexpr int start_grid_size = 20;

// Indexed [column][row].
using CellTable = std::array<std::array<std::int16_t, max_grid_size>, max_grid_size>;

// Packed 65536 x blue + 256 x green + red, 6-bit components; -1 leaves a screen colour as it is.
using Palette = std::array<float, 16>;

constexpr Palette default_palette{0,       2624005, 340485, 3289600, 50, 3276850, 660510, 3289650,
                                  1644825, 3932160, 15360,  3947520, 60, 3276850, 15420,  4144959};

// The colour of a packed value that is a colour (a whole number with components 0..63).
constexpr Rgb6 unpacked_colour(float packed) {
    const auto v = static_cast<std::uint32_t>(packed);
    return {static_cast<std::uint8_t>(v & 63), static_cast<std::uint8_t>((v >> 8) & 63),
            static_cast<std::uint8_t>((v >> 16) & 63)};
}

// Cells keep the values they were given, those outside 0..15 from a file included. The table
// holds the cells of the largest size, so cells beyond the size keep their values and a larger
// size shows them again; a file holds only the size's own.
class Picture {
  public:
    // The picture of a fresh start: 20 x 20 cells of 0 in the default palette.
    Picture() = default;

    int grid_size() const { return grid_size_; }
    // Refuses a size outside min_grid_size..max_grid_size and keeps the one there was, so no
    // size the table cannot hold reaches the drawing or the cells.
    [[nodiscard]] bool set_grid_size(int n) {
        if (n < min_grid_size || n > max_grid_size) return false;
        grid_size_ = static_cast<std::int16_t>(n);
        return true;
    }

    // Column and row 0..max_grid_size - 1.
    std::int16_t cell(int column, int row) const { return cells_[column][row]; }
    void set_cell(int column, int row, std::int16_t value) { cells_[column][row] = value; }
    const CellTable& cells() const { return cells_; }

    const Palette& palette() const { return palette_; }
    void set_palette_entry(int k, float value) { palette_[k] = value; }

    friend bool operator==(const Picture&, const Picture&) = default;

  private:
    std::int16_t grid_size_ = start_grid_size;
    CellTable cells_{};
    Palette palette_ = default_palette;
};

} // namespace cellpaint
