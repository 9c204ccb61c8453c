// Opens the window host on the X display, sends a request on a connection of its own to a
// window already gone, shuts the host down and only then reads the error, the way SDL's
// wake-up message meets a window closed under it:
//   late_message  a message to a window already gone: the program goes on (status 0)
//   other_error   any other request on a window already gone: Xlib's report, status 1
#include <X11/Xlib.h>

#include <cstdio>
#include <string_view>

#include "host/sdl/sdl_host.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_errors late_message|other_error\n");
        return 2;
    }
    const std::string_view what = argv[1];
    auto host = cellpaint::SdlHost::open();
    Display* display = XOpenDisplay(nullptr);
    if (!host || !display) return 2;
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    if (what == "late_message") {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.format = 32;
        XSendEvent(display, gone, False, NoEventMask, &event);
    } else {
        XMapWindow(display, gone);
    }
    // The error is read once the host has shut down, as SDL reads the error of its own late
    // message while it closes its connections.
    host.reset();
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
