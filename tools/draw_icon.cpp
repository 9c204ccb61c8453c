// Draws the program's icon with the program itself: the real editor runs on the scripted host,
// sets the grid to 16 x 16, paints every cell of the design below with the mouse and saves the
// picture through the menu. usage: draw_icon OUT.qpx

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/startup.h"
#include "host/scripted/scripted_host.h"
#include "picture/layout.h"

namespace {

// One character a cell: '.' is colour 0, as the picture starts; 'w' white, 'r' and 'R' the two
// reds, and the strip below the canvas shows colours 1 to 14 of the default palette.
constexpr std::array<const char*, 16> design{{
    "................",
    ".wwwwwwwwwwwwww.",
    ".wwwwwwwwwwwwww.",
    ".wwrrrwwwwrrrww.",
    ".wrrrrrwwrrrrRw.",
    ".wrrwrrrrrrrrRw.",
    ".wrrrrrrrrrrRRw.",
    ".wwrrrrrrrrRRww.",
    ".wwwrrrrrrRRwww.",
    ".wwwwrrrrRRwwww.",
    ".wwwwwrrRRwwwww.",
    ".wwwwwwRRwwwwww.",
    ".wwwwwwwwwwwwww.",
    "................",
    ".123456789abcde.",
    "................",
}};

int colour_of(char c) {
    switch (c) {
    case 'w':
        return 15;
    case 'r':
        return 12;
    case 'R':
        return 4;
    default:
        return c >= '1' && c <= '9' ? c - '0' : c - 'a' + 10;
    }
}

constexpr int side = 16;
constexpr int pitch = cellpaint::grid_side / side;
constexpr int menu_x = 500, bar_y = 133, save_file_as_y = 181, dimmension_y = 245;

// A question takes only keys typed once it waits for them: each answer follows an idle step.
void click(cellpaint::ScriptedHost& host, int x, int y) {
    host.reading(1, x, y).reading(0, x, y);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: draw_icon OUT.qpx\n", stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path work =
        fs::temp_directory_path() / ("cellpaint-icon-" + std::to_string(getpid()));
    fs::create_directories(work);

    cellpaint::ScriptedHost host;
    host.reading(0, 0, 0);
    click(host, menu_x, bar_y);
    host.reading(1, menu_x, dimmension_y).idle(0).type("16\r").reading(0, menu_x, dimmension_y);
    click(host, menu_x, bar_y);
    for (int colour = 1; colour < 16; ++colour) {
        bool chosen = false;
        for (int column = 0; column < side; ++column)
            for (int row = 0; row < side; ++row) {
                const char c = design[row][column];
                if (c == '.' || colour_of(c) != colour) continue;
                if (!chosen) click(host, cellpaint::colour_bar_cell(colour).left + 7, 7);
                chosen = true;
                click(host, column * pitch + pitch / 2, row * pitch + pitch / 2);
            }
    }
    click(host, menu_x, bar_y);
    host.reading(1, menu_x, save_file_as_y)
        .idle(0)
        .type("y\ricon\r")
        .reading(0, menu_x, save_file_as_y);

    const int status = cellpaint::run_program(host, {}, cellpaint::FileRoot::confined_to(work));
    std::error_code failed;
    fs::copy_file(work / "icon.qpx", argv[1], fs::copy_options::overwrite_existing, failed);
    fs::remove_all(work);
    if (status != 0 || failed) {
        std::fprintf(stderr, "draw_icon: the program ended with %d%s\n", status,
                     failed ? " and saved no icon" : "");
        return 1;
    }
    return 0;
}
