#pragma once

// A whole run of the program on a scripted host, its files in a folder of its own, and what the
// tests read back from the frames it showed.

#include <string>
#include <vector>

#include "editor/startup.h"
#include "files/files_fixture.h"
#include "picture/layout.h"
#include "support/screen_text.h"

namespace cellpaint::testing {

struct Program {
    Folder folder;
    ScriptedHost host;
    int status = -1;
    void start(const std::vector<std::string>& arguments = {}) {
        status = run_program(host, arguments, folder.root());
    }
    const Frame& shot(std::size_t k) const { return host.snapshots().at(k); }
};

// What a prompt row of a frame shows, over the prompt columns.
inline std::string row(const Frame& frame, int r) {
    return text_at(frame.pixels.data(), r, 1, prompt_columns);
}

// The cells of an n x n picture as the grid area shows them, column by column, for an n that
// divides 400.
inline std::vector<int> shown_cells(const Frame& frame, int n) {
    std::vector<int> cells;
    const int pitch = 400 / n;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            cells.push_back(frame.pixel(x * pitch + pitch / 2, y * pitch + pitch / 2));
    return cells;
}

// A picture's cells as shown_cells gives them, to compare the two.
inline std::vector<int> cell_values(const Picture& picture) {
    const std::vector<std::int16_t> cells = cells_of(picture);
    return {cells.begin(), cells.end()};
}

} // namespace cellpaint::testing
