#include "editor/editing_loop.h"

#include "editor/picture.h"

namespace cellpaint {

void editing_loop(ProgramState& state) {
    for (;;) {
        std::int16_t ax = read_pointer, bx = 0, cx = 0, dx = 0;
        state.mouse.mouse_call(ax, bx, cx, dx);
        if (state.console.poll_key() == std::string{'\0', '\x75'}) end_program(state.platform.channel);
        if (state.host.close_requested()) end_program(state.platform.channel);
    }
}

} // namespace cellpaint
