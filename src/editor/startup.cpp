#include "editor/startup.h"

#include <cstdio>
#include <memory>
#include <new>

#include "editor/editing_loop.h"
#include "picture/picture.h"
#include "menu/options_menu.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace cellpaint {

namespace {

void draw_tool_panel(RasterScreen& screen) {
    screen.draw_line(at(420, 350), at(620, 350), -1);
    screen.draw_line(at(420, 350), at(420, 450), -1);
    screen.draw_line(at(620, 450), -1);
    screen.draw_line(at(620, 350), -1);
    screen.draw_line(at(420, 400), at(620, 400), -1);
    screen.draw_line(at(470, 350), at(470, 450), -1);
    screen.draw_line(at(520, 350), at(520, 450), -1);
    screen.draw_line(at(570, 350), at(570, 450), -1);
    screen.draw_line(at(425, 360), at(465, 390), -1);
}

// One start of the program, up to the editing loop's return after New.
void start(ProgramState& state) {
    state.screen.screen_init();
    build_label_images(state);
    for (int k = 0; k < 16; ++k) {
        state.palette[k] = default_palette[k];
        state.screen.set_palette_entry(
            k, static_cast<std::int32_t>(round_half_even(state.palette[k])));
    }
    state.screen.screen_clear();
    const std::string argument = trim_right(state.platform.command_tail);
    if (!argument.empty()) {
        // Pictures named on the command line are loaded once picture files exist.
        std::fprintf(stderr, "cellpaint: opening pictures is not available yet; ignoring %s\n",
                     argument.c_str());
    }
    draw_tool_panel(state.screen);
    draw_grid_lines(state);
    state.swatch_size = 15;
    draw_colour_bar(state);
    state.screen.fill_box(at(420, 125), at(620, 141), 5);
    state.screen.stamp_image(at(420, 125), state.label_images[0]);
    draw_preview_frame(state, 15);
    state.mouse.mouse_show();
    editing_loop(state);
}

} // namespace

int run_program(Host& host, const std::vector<std::string>& arguments) {
    Platform platform(host, make_command_tail(arguments));
    try {
        try {
            for (;;) {
                // A restart drops every piece of state and begins again from the first step.
                auto state = std::make_unique<ProgramState>(platform);
                start(*state);
                platform.channel.file_close_all();
            }
        } catch (const PlatformError& error) {
            platform.console.fatal_error(error);
        } catch (const std::bad_alloc&) {
            platform.console.fatal_error(PlatformError(out_of_memory));
        }
    } catch (const ProgramEnd& end) {
        platform.channel.file_close_all();
        return end.status;
    }
}

} // namespace cellpaint
