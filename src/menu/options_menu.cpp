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
        state.console.set_cursor(label_text_row, label_text_column);
        state.console.print_line(label_texts[k]);
        state.screen.draw_box(label_box.top_left(), label_box.bottom_right(), -1);
        state.screen.capture_image(label_box.top_left(), label_box.bottom_right(),
                                   state.label_images[k]);
        if (k < label_count - 1) state.screen.screen_clear();
    }
}

// The menu's commands come later; until then the bar does nothing.
void options_menu(ProgramState&) {}

} // namespace cellpaint
