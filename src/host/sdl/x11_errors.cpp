#include "host/sdl/x11_errors.h"

#ifdef CELLPAINT_HAS_X11

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace cellpaint {

namespace {

XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

} // namespace

void let_late_window_messages_pass() {
    // Once per process: a host opened again must not wrap its own handler.
    if (previous_handler) return;
    previous_handler = XSetErrorHandler(on_x_error);
}

} // namespace cellpaint

#else

namespace cellpaint {

void let_late_window_messages_pass() {}

} // namespace cellpaint

#endif
