#pragma once

// The picture state of one start of the program and the redraw operations that the menu and
// the editor share.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/layout.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/raster_screen.h"

namespace cellpaint {

constexpr int min_grid_size = 2;
constexpr int max_grid_size = 100;
// Indexed [column][row].
using CellTable = std::array<std::array<std::int16_t, max_grid_size>, max_grid_size>;

// Packed 65536 x blue + 256 x green + red, 6-bit components.
constexpr std::array<float, 16> default_palette{0,      2624005, 340485,  3289600, 50,    3276850,
                                                660510, 3289650, 1644825, 3932160, 15360, 3947520,
                                                60,     3276850, 15420,   4144959};

// The colour of a packed value that is a colour (a whole number with components 0..63).
constexpr Rgb6 unpacked_colour(float packed) {
    const auto v = static_cast<std::uint32_t>(packed);
    return {static_cast<std::uint8_t>(v & 63), static_cast<std::uint8_t>((v >> 8) & 63),
            static_cast<std::uint8_t>((v >> 16) & 63)};
}

constexpr int label_count = 11;

// Where the press now held began: the reading at which a button went down after a reading with
// none. Areas that start something (undo, the circle tool, the menu bar and its items) answer
// only to a press that began in them, so a held button that slides in starts nothing there.
class PressOrigin {
  public:
    // Every mouse reading of the program passes through here, whoever takes it.
    void note(int buttons, int x, int y) {
        if (buttons == 0) {
            held_ = false;
        } else if (!held_) {
            held_ = true;
            x_ = x;
            y_ = y;
        }
    }
    bool held() const { return held_; }
    bool began_in(const Rect& area) const { return held_ && area.strictly_contains(x_, y_); }

  private:
    bool held_ = false;
    int x_ = 0;
    int y_ = 0;
};

// Everything one start of the program owns. A restart drops it and builds a new one.
class ProgramState {
  public:
    explicit ProgramState(Platform& p);
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Platform& platform;
    Host& host;
    RasterScreen& screen;
    Console& console;
    Mouse mouse;

    // Cells per side of the picture, always min_grid_size..max_grid_size.
    std::int16_t grid_size() const { return grid_size_; }
    // Refuses any other size and keeps the one there was, so no size the tables cannot hold
    // reaches the drawing or the cells.
    [[nodiscard]] bool set_grid_size(int n);

    CellTable cells{};
    CellTable undo_cells{};
    std::array<float, 16> palette{};
    std::string file_name;
    // The letters of `file_name` as typed, kept only while the name came from the command line,
    // which hands it over upper-cased: saving it back then finds the file by letter case.
    std::optional<std::string> file_name_as_typed;
    // A name used exactly as it is, as every name is but the command line's.
    void set_file_name(std::string name) {
        file_name = std::move(name);
        file_name_as_typed.reset();
    }
    std::int16_t new_requested = 0;
    // The picture as its file's bytes when it was last saved or loaded (at start, the empty
    // picture's); empty until start-up has set it.
    std::vector<std::uint8_t> saved_picture;
    // A recovered picture is in no file of the user's until it is saved.
    bool saved_nowhere = false;
    // The user agreed to drop the picture (Exit after its save question), or it was kept for
    // recovery already: an abrupt end keeps nothing more.
    bool loss_agreed = false;
    bool kept_for_recovery = false;
    // The recovery file that holds the picture as it was when last kept while the program went
    // on (or the one it was recovered from); "" for none.
    std::string kept_for_now;
    // The window title last set, so it is sent only when it changes.
    std::string shown_title;
    std::array<ImageBuffer, label_count> label_images{};
    // The editing loop's drawing colour; the tools read it and palette editing sets it.
    std::int16_t current_colour = 0;
    PressOrigin press;

  private:
    std::int16_t grid_size_ = 20;
};

struct Cell {
    int column = 0;
    int row = 0;
};

// Step of the grid lines and divisor of the pointer-to-cell rule.
int cell_pitch(const ProgramState& state);
// The cell under a pointer position; none left of or above the grid, or past the last cell
// of a size that does not divide 400.
std::optional<Cell> cell_at(const ProgramState& state, int x, int y);

void draw_grid_lines(ProgramState& state);
void draw_cell(ProgramState& state, int i, int j, int colour);
void draw_picture(ProgramState& state);
void draw_preview(ProgramState& state);
void draw_preview_frame(ProgramState& state, int colour);
void draw_colour_bar_cell(ProgramState& state, int k);
void draw_colour_bar(ProgramState& state);
void clear_prompt_row(ProgramState& state, int row);
// The grid's bottom line lies in the first prompt row; clearing that row takes it away.
void draw_bottom_grid_line(ProgramState& state);
// Every cell of the picture becomes its own undo value, so one undo brings the whole picture back.
void keep_picture_for_undo(ProgramState& state);

// Where the preview shows cell (column, row).
inline PixelPosition preview_pixel(int column, int row) {
    return {preview_origin.x + column, preview_origin.y + row};
}

} // namespace cellpaint
