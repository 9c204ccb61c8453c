// Drops a file on an X window the way a file manager does, through the XDND protocol: enter,
// a position, the drop, then the file's URI handed over as the selection the window asks for.
// usage: send_drop WINDOW_ID FILE
// Exits 0 once the window has said it finished, 1 on any failure or after five seconds.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// main sets the display before the first atom lookup and both windows before the first message,
// because the helpers below read them from here.
Display* display = nullptr;
Window source = 0, target = 0;

// Passing False creates a name the server does not know yet, so an atom comes back even if no
// other client has used it.
Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

// The source window goes in the first long, where the target looks for whom to answer; callers
// supply the other four. Format 32 means an array of C longs, even where a long is 64 bits wide.
void send(const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The URI of a file name: file:// and the absolute path, with every byte that is not plain
// written as %XX.
std::string uri_of(const std::string& path) {
    std::string uri = "file://";
    // Bytes are read unsigned: a negative char would widen to int and print as FFFFFFC3 rather
    // than C3.
    for (const unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '.' || c == '-' || c == '_') {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    // Lines of text/uri-list end in CR LF, the last one too.
    return uri + "\r\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: send_drop WINDOW_ID FILE\n", stderr);
        return 1;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("send_drop: cannot open the display\n", stderr);
        return 1;
    }
    target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const std::string uri = uri_of(argv[2]);
    // This window is never mapped; it exists to own the selection and to receive the target's
    // replies.
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = atom("XdndSelection"), uri_list = atom("text/uri-list");
    // Ownership is taken before the first message, since the target may ask for the data as soon
    // as it hears of the drag.
    XSetSelectionOwner(display, selection, source, CurrentTime);

    // Version 5, one type given in the message itself.
    send("XdndEnter", 5L << 24, static_cast<long>(uri_list), None, None);
    // XDND positions are root coordinates with x in the upper 16 bits. For a target at (300,200)
    // the point (100,100) inside it is sent as 400 << 16 | 300.
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 100, 100, &x, &y, &child);
    send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
         static_cast<long>(atom("XdndActionCopy")));

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool dropped = false;
    while (std::chrono::steady_clock::now() < give_up) {
        // XNextEvent blocks on an empty queue and would outlast the deadline, so the loop polls
        // and sleeps 10 ms between looks.
        if (!XPending(display)) {
            struct timespec pause = {0, 10'000'000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
            // Bit 0 of this long is the target's consent. A target may send several statuses, and
            // the flag keeps the drop to one.
            if (!dropped && (event.xclient.data.l[1] & 1)) {
                send("XdndDrop", 0, CurrentTime, 0, 0);
                dropped = true;
            }
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion was refused; it stands for every type
            // but the URI list.
            reply.xselection.property = None;
            if (request.target == uri_list) {
                // The property is written before the notification below, which tells the requestor
                // that the data is ready to read.
                XChangeProperty(display, request.requestor, request.property, uri_list, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(uri.data()),
                                static_cast<int>(uri.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == atom("XdndFinished")) {
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fputs(dropped ? "send_drop: the window never finished the drop\n"
                       : "send_drop: the window never accepted the drop\n",
               stderr);
    XCloseDisplay(display);
    return 1;
}
