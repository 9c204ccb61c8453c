#include "editor/startup.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "editor/editing_loop.h"
#include "files/opening.h"
#include "files/recovery.h"
#include "files/unsaved_changes.h"
#include "menu/options_menu.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace cellpaint {

namespace {

// The outline (its bottom and right edges continuing from the pen), the row divider, the
// column dividers, then the icon.
void draw_tool_panel(RasterScreen& screen) {
    const Rect& p = tool_panel;
    screen.draw_line(p.top_left(), at(p.right, p.top), -1);
    screen.draw_line(p.top_left(), at(p.left, p.bottom), -1);
    screen.draw_line(p.bottom_right(), -1);
    screen.draw_line(at(p.right, p.top), -1);
    screen.draw_line(at(p.left, p.top + tool_square), at(p.right, p.top + tool_square), -1);
    for (int x = p.left + tool_square; x < p.right; x += tool_square)
        screen.draw_line(at(x, p.top), at(x, p.bottom), -1);
    screen.draw_line(at(tool_icon.from.x, tool_icon.from.y), at(tool_icon.to.x, tool_icon.to.y),
                     -1);
}

// One start of the program, up to the editing loop's return.
Outcome start(ProgramState& state, bool recover) {
    state.console.on_report([&state] { keep_unsaved_picture(state); });
    state.screen.screen_init();
    build_label_images(state);
    // A new picture has the default palette.
    for (int k = 0; k < 16; ++k)
        state.screen.set_palette_entry(
            k, static_cast<std::int32_t>(round_half_even(state.picture().palette()[k])));
    state.screen.screen_clear();
    // The empty picture is the one to compare with until a file replaces it.
    note_picture_saved(state);
    const std::string argument = trim_right(state.platform.command_tail);
    if (recover)
        load_recovered_picture(state);
    else if (!argument.empty())
        load_startup_picture(state, argument, trim_right(state.platform.typed_command_tail));
    draw_tool_panel(state.screen);
    draw_grid_lines(state.screen, state.picture());
    draw_colour_bar(state.screen);
    state.screen.fill_box(menu_bar.top_left(), menu_bar.bottom_right(), menu_bar_colour);
    state.screen.stamp_image(menu_bar.top_left(), state.label_images[0]);
    draw_preview_frame(state.screen, state.picture(), 15);
    state.mouse.mouse_show();
    show_window_title(state);
    return editing_loop(state);
}

// Starts the program again after every New until it ends; any failure on the way becomes the
// error report. Only a failure of the report itself leaves here as an exception.
int run_starts(Platform& platform, bool recover, const StartWatch& watch) {
    try {
        try {
            for (;;) {
                // A restart drops every piece of state and begins again from the first step.
                auto state = std::make_unique<ProgramState>(platform);
                if (watch) watch(*state);
                Outcome outcome;
                try {
                    outcome = start(*state, std::exchange(recover, false));
                } catch (...) {
                    // Any end but the one the user agreed to keeps what is not saved, before
                    // an error report waits for its key.
                    keep_unsaved_picture(*state);
                    throw;
                }
                if (outcome == Outcome::end) {
                    keep_unsaved_picture(*state);
                    return 0;
                }
            }
        } catch (const ProgramEnd&) {
            throw; // the normal way out, not a failure
        } catch (const PlatformError& error) {
            platform.console.fatal_error(error);
        } catch (const std::bad_alloc&) {
            platform.console.fatal_error(PlatformError(out_of_memory));
        } catch (const std::exception& error) {
            // The report has no room for the cause; whoever started the program may want it.
            std::fprintf(stderr, "cellpaint: internal error: %s\n", error.what());
            platform.console.fatal_error(PlatformError(internal_error));
        } catch (...) {
            std::fputs("cellpaint: internal error: unknown exception\n", stderr);
            platform.console.fatal_error(PlatformError(internal_error));
        }
    } catch (const ProgramEnd& end) {
        return end.status;
    }
}

} // namespace

int run_program(Host& host, const std::vector<std::string>& arguments, const FileRoot& root,
                const StartChoices& choices, const StartWatch& watch) {
    constexpr int error_status = 255;
    try {
        Platform platform(host, make_command_tail(arguments), typed_command_tail(arguments), root);
        platform.recovery_places = choices.recovery_places;
        return run_starts(platform, choices.recover, watch);
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cellpaint: cannot show the error report: %s\n", error.what());
        return error_status;
    } catch (...) {
        std::fputs("cellpaint: cannot show the error report: unknown exception\n", stderr);
        return error_status;
    }
}

} // namespace cellpaint
