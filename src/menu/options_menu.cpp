#include "menu/options_menu.h"

#include "picture/picture.h"

namespace cellpaint {

namespace {

constexpr const char* label_texts[label_count] = {
    "Options Menu", "Save Library", "Save File",  "Save File As",           "Save Library As",
    "New",          "Open",         "Dimmension", "Change color on screen", "Copy part of picture",
    "Exit"};

} // namespace

void build_label_images(ProgramState& state) {
    for (int k = 0; k < label_count; ++k) {
        state.console.set_cursor(2, 2);
        state.console.print_line(label_texts[k]);
        state.screen.draw_box(at(5, 15), at(205, 31), -1);
        state.screen.capture_image(at(5, 15), at(205, 31), state.label_images[k]);
        if (k < label_count - 1) state.screen.screen_clear();
    }
}

// The menu's commands come later; until then the bar does nothing.
void options_menu(ProgramState&) {}

} // namespace cellpaint
