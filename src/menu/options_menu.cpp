#include "menu/options_menu.h"

#include <array>
#include <optional>

#include "files/opening.h"
#include "files/saving.h"
#include "files/unsaved_changes.h"
#include "menu/picture_commands.h"
#include "picture/picture.h"
#include "platform/keys.h"

namespace cellpaint {

namespace {

constexpr const char* label_texts[label_count] = {
    "Options Menu", "Save Library", "Save File",  "Save File As",           "Save Library As",
    "New",          "Open",         "Dimmension", "Change color on screen", "Copy part of picture",
    "Exit"};

constexpr int left_button = 1;

void new_picture(ProgramState& state) {
    if (save_changes_prompt(state)) state.new_requested = 1;
}

void exit_program(ProgramState& state) {
    if (!save_changes_prompt(state)) return;
    // Answered either way, the question settled what becomes of the picture.
    state.loss_agreed = true;
    end_program();
}

// In the order of `menu_items`.
using Command = void (*)(ProgramState&);
constexpr std::array<Command, menu_items.size()> item_commands{
    save_library, save_file,          save_file_as,   save_library_as,       new_picture,
    open_picture, set_grid_dimension, replace_colour, copy_preview_to_cells, exit_program};

std::optional<std::size_t> item_at(int x, int y) {
    for (std::size_t k = 0; k < menu_items.size(); ++k)
        if (menu_items[k].box().strictly_contains(x, y)) return k;
    return std::nullopt;
}

// All backgrounds first, then the labels: each label's box shares its edge rows with the
// neighbours' backgrounds and must come out on top of them.
void draw_panel(ProgramState& state) {
    state.mouse.mouse_hide();
    for (const MenuItem& item : menu_items) {
        const Rect box = item.box();
        state.screen.fill_box(box.top_left(), box.bottom_right(), item.background);
    }
    for (const MenuItem& item : menu_items)
        state.screen.stamp_image(item.box().top_left(), state.label_images[item.label]);
    state.mouse.mouse_show();
}

void close_menu(ProgramState& state) {
    state.console.pause_seconds(1);
    state.mouse.mouse_hide();
    state.screen.fill_box(menu_panel.top_left(), menu_panel.bottom_right(), 0);
    // The panel's top row is the bar's bottom edge.
    state.screen.draw_line(menu_panel.top_left(), at(menu_panel.right, menu_panel.top), -1);
    state.mouse.mouse_show();
}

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

void options_menu(ProgramState& state) {
    state.console.pause_seconds(1);
    draw_panel(state);
    std::int16_t button_state = 0, pointer_x = 0, pointer_y = 0;
    for (;;) {
        // Each pass waits in the host's reading, so a held button repeats its command at the
        // host's pace and not as fast as the processor allows.
        std::int16_t function = read_pointer;
        state.mouse.mouse_call(function, button_state, pointer_x, pointer_y);
        state.press.note(button_state, pointer_x, pointer_y);
        if (state.host.close_requested()) close_program(state);

        const bool left = button_state == left_button;
        // A press that began elsewhere and slid onto the bar or an item does nothing there.
        if (left && menu_bar.strictly_contains(pointer_x, pointer_y) &&
            state.press.began_in(menu_bar))
            break;
        if (state.console.poll_key() == keys::esc) break;
        if (!left) continue;
        const std::optional<std::size_t> k = item_at(pointer_x, pointer_y);
        if (!k || !state.press.began_in(menu_items[*k].box())) continue;
        item_commands[*k](state);
        if (state.new_requested == 1) return;
        show_window_title(state);
    }
    close_menu(state);
}

void save_library(ProgramState&) {}

void save_library_as(ProgramState&) {}

void close_program(ProgramState& state) {
    exit_program(state);
    state.host.forget_close_request();
}

} // namespace cellpaint
