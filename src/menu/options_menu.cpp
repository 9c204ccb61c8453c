#include "menu/options_menu.h"

#include <array>
#include <optional>

#include "files/opening.h"
#include "files/saving.h"
#include "files/unsaved_changes.h"
#include "menu/picture_commands.h"
#include "picture/questions.h"
#include "picture/redraws.h"
#include "platform/keys.h"

namespace cellpaint {

namespace {

constexpr const char* label_texts[label_count] = {
    "Options Menu", "Save Library", "Save File",  "Save File As",           "Save Library As",
    "New",          "Open",         "Dimmension", "Change color on screen", "Copy part of picture",
    "Exit"};

Outcome new_picture(ProgramState& state) {
    return save_changes_prompt(state) == SaveChoice::kept ? Outcome::go_on : Outcome::new_requested;
}

Outcome exit_program(ProgramState& state) {
    if (save_changes_prompt(state) == SaveChoice::kept) return Outcome::go_on;
    // Answered either way, the question settled what becomes of the picture.
    state.document.loss_agreed = true;
    return Outcome::end;
}

// A command that always leaves the menu open.
template <void (*command)(ProgramState&)> Outcome then_go_on(ProgramState& state) {
    command(state);
    return Outcome::go_on;
}

// In the order of `menu_items`.
using Command = Outcome (*)(ProgramState&);
constexpr std::array<Command, menu_items.size()> item_commands{then_go_on<save_library>,
                                                               then_go_on<save_file>,
                                                               then_go_on<save_file_as>,
                                                               then_go_on<save_library_as>,
                                                               new_picture,
                                                               then_go_on<open_picture>,
                                                               then_go_on<set_grid_dimension>,
                                                               then_go_on<replace_colour>,
                                                               then_go_on<copy_preview_to_cells>,
                                                               exit_program};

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

Outcome options_menu(ProgramState& state) {
    state.console.pause_seconds(1);
    draw_panel(state);
    PointerReading reading;
    for (;;) {
        // Each pass waits in the host's reading, so a held button repeats its command at the
        // host's pace and not as fast as the processor allows.
        reading = state.mouse.read_pointer(reading);
        if (state.host.close_requested()) {
            const Outcome outcome = close_program(state);
            if (outcome != Outcome::go_on) return outcome;
        }

        const bool left = reading.buttons == PointerReading::left;
        // A press that began elsewhere and slid onto the bar or an item does nothing there.
        if (left && menu_bar.strictly_contains(reading.x, reading.y) &&
            state.press_began_in(menu_bar))
            break;
        if (state.console.poll_key() == keys::esc) break;
        if (!left) continue;
        const std::optional<std::size_t> k = item_at(reading.x, reading.y);
        if (!k || !state.press_began_in(menu_items[*k].box())) continue;
        const Outcome outcome = run_menu_command(state, *k);
        if (outcome != Outcome::go_on) return outcome;
        show_window_title(state);
    }
    close_menu(state);
    return Outcome::go_on;
}

Outcome run_menu_command(ProgramState& state, std::size_t item) {
    // Each command that changes the picture is one step of the history, named as its item.
    state.history.begin_step(label_texts[menu_items[item].label]);
    Outcome outcome = Outcome::go_on;
    (void)run_leavable(state, [&] { outcome = item_commands[item](state); });
    state.history.end_step();
    return outcome;
}

void save_library(ProgramState&) {}

void save_library_as(ProgramState&) {}

Outcome close_program(ProgramState& state) {
    Outcome outcome = Outcome::go_on;
    (void)run_leavable(state, [&] { outcome = exit_program(state); });
    state.host.forget_close_request();
    return outcome;
}

} // namespace cellpaint
