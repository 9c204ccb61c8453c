#pragma once

// One start's picture state on a scripted host, for driving operations directly and reading
// the cells, the undo store and the screen afterwards. A table test makes a session for each
// row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/errors.h"
#include "support/program_end.h"

namespace cellpaint::testing {

// Every cell of the table, through the one place where the picture changes.
inline void set_cells(ProgramState& state, const CellTable& cells) {
    for (int i = 0; i < max_grid_size; ++i)
        for (int j = 0; j < max_grid_size; ++j)
            state.edits.set_cell(i, j, cells[i][j]);
}

struct PictureSession {
    ScriptedHost host;
    Platform platform{host, ""};
    ProgramState state{platform};

    // The exit status of an operation that ends the program, or -1 when it returned.
    template <typename Operation> int run(Operation operation) { return status_of(operation); }

    // What the last loop run by run_outcome returned.
    Outcome outcome = Outcome::go_on;
    // A loop of the program (the editing loop, the menu): the exit status where it ended the
    // program, 0 where it returned to end it, or -1 where it returned to go on or start again.
    template <typename Loop> int run_outcome(Loop loop) {
        const int status = run([&] { outcome = loop(); });
        return status == -1 && outcome == Outcome::end ? 0 : status;
    }

    int pixel(int x, int y) const { return platform.screen.get_pixel(x, y); }
    int preview(int i, int j) const {
        const PixelPosition p = preview_pixel(i, j);
        return pixel(p.x, p.y);
    }
    // Lays a picture of rows of digits/letters (0-9, a-f) into the cells, row j from the top.
    void set_picture(const std::vector<const char*>& rows) {
        int j = 0;
        for (const char* row : rows) {
            for (int i = 0; row[i]; ++i) {
                const char c = row[i];
                state.edits.set_cell(i, j,
                                     static_cast<std::int16_t>(c <= '9' ? c - '0' : c - 'a' + 10));
            }
            ++j;
        }
    }
    std::string picture_rows() const {
        std::string out;
        for (int j = 0; j < state.picture().grid_size(); ++j) {
            for (int i = 0; i < state.picture().grid_size(); ++i)
                out += "0123456789abcdef"[state.picture().cell(i, j) & 15];
            out += '\n';
        }
        return out;
    }
};

class PictureFixture : public ::testing::Test, public PictureSession {};

} // namespace cellpaint::testing
