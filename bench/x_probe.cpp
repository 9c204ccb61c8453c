// Drives and watches programs through the X server for bench/compare.sh, the way a user would
// see them: when the first window appears, how long a click takes to change a pixel, and
// pointer motion or a held button for the CPU figures.
//
//   x_probe map-time PROGRAM [ARGS...]   ms from exec to the first mapped window, then ends it
//   x_probe click BUTTON X Y [X Y ...]   per point: press, ms until the pixel there changes
//   x_probe motion X Y WIDTH HEIGHT SECONDS
//   x_probe hold BUTTON X Y SECONDS
//
// Positions are root-window pixels. Every wait is bounded; a click whose pixel never changes
// prints "timeout".

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

double ms_since(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void sleep_ms(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

int usage() {
    std::fputs("usage: x_probe map-time PROGRAM [ARGS...]\n"
               "       x_probe click BUTTON X Y [X Y ...]\n"
               "       x_probe motion X Y WIDTH HEIGHT SECONDS\n"
               "       x_probe hold BUTTON X Y SECONDS\n",
               stderr);
    return 2;
}

unsigned long pixel_at(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// Ends a started program the way a window manager would, then for certain.
void end_child(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        sleep_ms(20);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

int map_time(Display* display, char** argv) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    const auto start = SteadyClock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    const int fd = ConnectionNumber(display);
    double mapped = -1;
    while (mapped < 0 && ms_since(start) < 10000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root &&
                !event.xmap.override_redirect)
                mapped = ms_since(start);
        }
        if (mapped >= 0) break;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "x_probe: %s ended before it showed a window\n", argv[0]);
            return 1;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 5);
    }
    end_child(child);
    if (mapped < 0) {
        std::puts("timeout");
        return 1;
    }
    std::printf("%.2f\n", mapped);
    return 0;
}

int click(Display* display, unsigned button, const std::vector<int>& points) {
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        const int x = points[i], y = points[i + 1];
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
        sleep_ms(30);
        const unsigned long before = pixel_at(display, x, y);
        const auto start = SteadyClock::now();
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XFlush(display);
        double seen = -1;
        while (ms_since(start) < 2000) {
            if (pixel_at(display, x, y) != before) {
                seen = ms_since(start);
                break;
            }
        }
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
        if (seen < 0)
            std::puts("timeout");
        else
            std::printf("%.3f\n", seen);
        std::fflush(stdout);
        // Back to idle before the next press, so each one meets a sleeping program.
        sleep_ms(150);
    }
    return 0;
}

int motion(Display* display, int x, int y, int width, int height, double seconds) {
    // About the report rate of a common mouse, on an ellipse inside the area.
    constexpr double step_ms = 8;
    const auto start = SteadyClock::now();
    for (int n = 0; ms_since(start) < seconds * 1000; ++n) {
        const double a = n * 0.05;
        const int px = x + static_cast<int>(width * (0.5 + 0.45 * std::cos(a)));
        const int py = y + static_cast<int>(height * (0.5 + 0.45 * std::sin(a)));
        XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
        XFlush(display);
        sleep_ms(step_ms);
    }
    XSync(display, False);
    return 0;
}

int hold(Display* display, unsigned button, int x, int y, double seconds) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    sleep_ms(seconds * 1000);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("x_probe: cannot open the display\n", stderr);
        return 1;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fputs("x_probe: the X server has no XTest extension\n", stderr);
        return 1;
    }
    const std::string command = argv[1];
    std::vector<double> numbers;
    for (int i = 2; i < argc; ++i)
        numbers.push_back(std::atof(argv[i]));
    int status = 0;
    if (command == "map-time") {
        status = map_time(display, argv + 2);
    } else if (command == "click" && argc >= 5 && (argc - 3) % 2 == 0) {
        std::vector<int> points;
        for (std::size_t i = 1; i < numbers.size(); ++i)
            points.push_back(static_cast<int>(numbers[i]));
        status = click(display, static_cast<unsigned>(numbers[0]), points);
    } else if (command == "motion" && argc == 7) {
        status = motion(display, static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                        static_cast<int>(numbers[2]), static_cast<int>(numbers[3]), numbers[4]);
    } else if (command == "hold" && argc == 6) {
        status = hold(display, static_cast<unsigned>(numbers[0]), static_cast<int>(numbers[1]),
                      static_cast<int>(numbers[2]), numbers[3]);
    } else {
        status = usage();
    }
    XCloseDisplay(display);
    return status;
}
