// The window host's event rules, run on SDL's window-less video driver with injected events.
#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "host/common/frame_conversion.h"
#include "host/common/help_overlay.h"
#include "host/sdl/clock.h"
#include "host/sdl/presenter.h"
#include "host/sdl/termination_signals.h"
#include "platform/errors.h"
#include "platform/raster_screen.h"

// The window-less video driver keeps no pointer outside its event queue, so the tests stand in
// for the system's pointer, which the host asks when its window gets the focus back.
namespace {
Uint32 system_buttons = 0;
int system_x = 0, system_y = 0; // in window points
} // namespace

Uint32 SDLCALL SDL_GetGlobalMouseState(int* x, int* y) {
    int window_x = 0, window_y = 0;
    SDL_GetWindowPosition(SDL_GetWindowFromID(1), &window_x, &window_y);
    if (x) *x = window_x + system_x;
    if (y) *y = window_y + system_y;
    return system_buttons;
}

namespace cellpaint {
namespace {

struct Reading {
    int buttons, x, y;
    friend bool operator==(const Reading&, const Reading&) = default;
};
std::ostream& operator<<(std::ostream& out, const Reading& r) {
    return out << "{" << r.buttons << "," << r.x << "," << r.y << "}";
}

class SdlHostTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host = SdlHost::open();
        ASSERT_TRUE(host);
        host->attach_screen(&screen);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        hold(0, 0, 0);
    }
    void TearDown() override {
        if (host) host->attach_screen(nullptr);
    }

    Reading read() {
        const PointerReading r = host->read_pointer();
        return {r.buttons, r.x, r.y};
    }
    static void button(Uint8 which, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // What the system says of the pointer: the buttons held and where it is in the window.
    static void hold(Uint32 buttons, int x, int y) {
        system_buttons = buttons;
        system_x = x;
        system_y = y;
    }
    static void focus(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        e.window.windowID = 1;
        SDL_PushEvent(&e);
    }
    static void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    static void key(SDL_Keycode sym, Uint16 mod = 0, bool repeat = false,
                    SDL_Scancode scan = SDL_SCANCODE_UNKNOWN, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.keysym.scancode = scan;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    static void key_up(SDL_Keycode sym) { key(sym, 0, false, SDL_SCANCODE_UNKNOWN, SDL_KEYUP); }
    static bool fullscreen() {
        return (SDL_GetWindowFlags(SDL_GetWindowFromID(1)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    std::vector<Key> taken() {
        std::vector<Key> keys;
        while (auto k = host->take_key())
            keys.push_back(*k);
        return keys;
    }
    static void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static void quit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }

    RasterScreen screen;
    std::unique_ptr<SdlHost> host;
};

TEST_F(SdlHostTest, AHeldButtonIsReadWhereItMovedBeforeItGoesUp) {
    button(SDL_BUTTON_LEFT, true, 315, 110);
    motion(435, 110);
    button(SDL_BUTTON_LEFT, false, 435, 110);
    EXPECT_EQ(read(), (Reading{1, 315, 110}));
    EXPECT_EQ(read(), (Reading{1, 435, 110})) << "the stroke's last leg";
    EXPECT_EQ(read(), (Reading{0, 435, 110}));
}

TEST_F(SdlHostTest, TheLastFileDroppedWaitsForTheProgram) {
    EXPECT_EQ(host->take_dropped_file(), std::nullopt);
    for (const char* path : {"/tmp/first.qpx", "/tmp/second.qpx"}) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(path);
        SDL_PushEvent(&e);
    }
    (void)read();
    EXPECT_EQ(host->take_dropped_file(), std::optional<std::string>("/tmp/second.qpx"));
    EXPECT_EQ(host->take_dropped_file(), std::nullopt);
}

TEST_F(SdlHostTest, NoClickIsLostBetweenReadings) {
    motion(100, 50);
    button(SDL_BUTTON_LEFT, true, 100, 50);
    button(SDL_BUTTON_LEFT, false, 100, 50);
    button(SDL_BUTTON_RIGHT, true, 120, 60);
    button(SDL_BUTTON_LEFT, true, 120, 60);
    button(SDL_BUTTON_LEFT, false, 130, 60);
    button(SDL_BUTTON_RIGHT, false, 130, 60);
    const std::vector<Reading> want = {{1, 100, 50}, {0, 100, 50}, {2, 120, 60},
                                       {3, 120, 60}, {2, 130, 60}, {0, 130, 60}};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(read(), want[i]) << "reading " << i;
}

TEST_F(SdlHostTest, PressesOutsideTheImageDoNotCountAndDragsAreClamped) {
    button(SDL_BUTTON_LEFT, true, 700, 100);
    EXPECT_EQ(read(), (Reading{0, 639, 100}));
    button(SDL_BUTTON_LEFT, false, 600, 100);
    button(SDL_BUTTON_RIGHT, true, 600, 100);
    EXPECT_EQ(read(), (Reading{2, 600, 100}));
    motion(900, -20);
    EXPECT_EQ(read(), (Reading{2, 639, 0}));
    button(SDL_BUTTON_RIGHT, false, 900, -20);
    EXPECT_EQ(read(), (Reading{0, 639, 0}));
}

TEST_F(SdlHostTest, FocusLossDropsButtonsAndItsReturnTakesThoseHeldOverTheImage) {
    button(SDL_BUTTON_LEFT, true, 100, 50);
    hold(SDL_BUTTON_LMASK, 100, 50);
    EXPECT_EQ(read(), (Reading{1, 100, 50}));
    // A release made in another window is never seen: a drag must not go on painting.
    focus(false);
    EXPECT_EQ(read(), (Reading{0, 100, 50}));
    motion(200, 60);
    EXPECT_EQ(read(), (Reading{0, 200, 60}));
    // Back with the button still held over the image: it counts, where the pointer is now.
    hold(SDL_BUTTON_LMASK, 300, 70);
    focus(true);
    EXPECT_EQ(read(), (Reading{1, 300, 70}));
    button(SDL_BUTTON_LEFT, false, 300, 70);
    hold(0, 300, 70);
    EXPECT_EQ(read(), (Reading{0, 300, 70}));

    // The click in the letterbox that brings the focus back never counts, even when the
    // pointer has reached the image by then; once released it is forgotten.
    focus(false);
    button(SDL_BUTTON_RIGHT, true, 700, 100);
    hold(SDL_BUTTON_RMASK, 400, 100);
    focus(true);
    EXPECT_EQ(read(), (Reading{0, 400, 100}));
    button(SDL_BUTTON_RIGHT, false, 400, 100);
    hold(0, 400, 100);
    button(SDL_BUTTON_RIGHT, true, 400, 100);
    EXPECT_EQ(read(), (Reading{2, 400, 100}));
}

TEST_F(SdlHostTest, ButtonsWhileWaitingForTypingAreNotReplayed) {
    button(SDL_BUTTON_LEFT, true, 10, 10);
    button(SDL_BUTTON_LEFT, false, 10, 10);
    text("y");
    host->wait_for_input(Host::forever);
    EXPECT_EQ(read(), (Reading{0, 10, 10}));
    EXPECT_EQ(host->take_key(), (Key{'y', 0}));
}

TEST_F(SdlHostTest, KeyPollsLeaveButtonEventsForTheReading) {
    button(SDL_BUTTON_LEFT, true, 5, 6);
    button(SDL_BUTTON_LEFT, false, 5, 6);
    EXPECT_FALSE(host->take_key());
    EXPECT_EQ(read(), (Reading{1, 5, 6}));
    EXPECT_EQ(read(), (Reading{0, 5, 6}));
}

TEST_F(SdlHostTest, KeysKeepTheirOrderAndFullscreenKeysStayOut) {
    key(SDLK_UP);
    text("a\xC3\xA9");
    key(SDLK_F11);
    key(SDLK_RETURN, KMOD_LALT);
    key(SDLK_END, KMOD_LCTRL);
    text("\xE2\x82\xAC"); // not in the code page: refused
    key(SDLK_RETURN);
    const std::vector<Key> want = {{0, 72}, {'a', 0}, {130, 0}, {0, 117}, {13, 0}};
    for (const Key& k : want) {
        ASSERT_TRUE(host->key_waiting());
        EXPECT_EQ(host->take_key(), k) << int(k.code) << "," << int(k.scan);
    }
    EXPECT_FALSE(host->take_key());
    key(SDLK_DELETE);
    EXPECT_TRUE(host->key_waiting());
    host->discard_keys();
    EXPECT_FALSE(host->key_waiting());
}

TEST_F(SdlHostTest, KeyBeyondTheBufferLimitBeepsAndIsDropped) {
    constexpr int limit = 1024;
    for (int n = 0; n < limit; ++n)
        text("a");
    host->wait_for_input(0); // takes in the window's events once
    EXPECT_EQ(host->audio_device(), 0u) << "a key within the limit beeped";
    text("b");
    host->wait_for_input(0);
    EXPECT_NE(host->audio_device(), 0u) << "the key past the limit did not beep";
    const std::vector<Key> keys = taken();
    EXPECT_EQ(keys.size(), std::size_t{limit});
    EXPECT_EQ(keys.back(), (Key{'a', 0}));
}

TEST_F(SdlHostTest, HeldFullscreenKeyTogglesOnce) {
    ASSERT_TRUE(SDL_GetWindowFromID(1));
    ASSERT_FALSE(fullscreen());
    key(SDLK_F11);
    for (int n = 0; n < 3; ++n)
        key(SDLK_F11, 0, true);
    EXPECT_FALSE(host->key_waiting());
    EXPECT_TRUE(fullscreen());
    key(SDLK_RETURN, KMOD_LALT);
    key(SDLK_RETURN, KMOD_LALT, true);
    EXPECT_FALSE(host->key_waiting());
    EXPECT_FALSE(fullscreen());
}

TEST_F(SdlHostTest, KeysGivenAsCodesDoNotAlsoType) {
    struct Row {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
        SDL_Scancode scan;
        const char* typed; // the text the window sends after the key, if any
        Key want;
    };
    const std::vector<Row> rows = {
        {"Alt+A", SDLK_a, KMOD_LALT, SDL_SCANCODE_A, "a", {0, 30}},
        {"Ctrl+minus", SDLK_MINUS, KMOD_LCTRL, SDL_SCANCODE_MINUS, "-", {31, 0}},
        {"Ctrl+C on a Cyrillic layout", 0x441, KMOD_LCTRL, SDL_SCANCODE_C, "\xD1\x81", {3, 0}},
        {"Ctrl+C sending no text", SDLK_c, KMOD_LCTRL, SDL_SCANCODE_C, nullptr, {3, 0}},
    };
    for (const Row& r : rows) {
        key(r.sym, r.mod, false, r.scan);
        if (r.typed) text(r.typed);
        key_up(r.sym);
        text("b"); // typed by the next key, whose own key event carries no code
        EXPECT_EQ(taken(), (std::vector<Key>{r.want, Key{'b', 0}})) << r.name;
    }
}

TEST_F(SdlHostTest, SecondCloseRequestEndsTheProgram) {
    quit();
    read();
    EXPECT_TRUE(host->close_requested());
    quit();
    try {
        read();
        ADD_FAILURE() << "the second request did not end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
}

TEST_F(SdlHostTest, ALeftPressWithShiftHeldReadsAsBothButtons) {
    key(SDLK_LSHIFT, KMOD_LSHIFT);
    button(SDL_BUTTON_LEFT, true, 10, 20);
    button(SDL_BUTTON_LEFT, false, 10, 20);
    key_up(SDLK_LSHIFT);
    button(SDL_BUTTON_LEFT, true, 10, 20);
    button(SDL_BUTTON_LEFT, false, 10, 20);
    // With the right button really held, it stays down when the left one goes up; a right
    // release during the Shift press leaves both down until the left one goes.
    button(SDL_BUTTON_RIGHT, true, 30, 40);
    key(SDLK_RSHIFT, KMOD_RSHIFT);
    button(SDL_BUTTON_LEFT, true, 30, 40);
    button(SDL_BUTTON_LEFT, false, 30, 40);
    button(SDL_BUTTON_RIGHT, false, 30, 40);
    button(SDL_BUTTON_LEFT, true, 50, 60);
    key_up(SDLK_RSHIFT);
    button(SDL_BUTTON_RIGHT, true, 50, 60);
    button(SDL_BUTTON_RIGHT, false, 50, 60);
    button(SDL_BUTTON_LEFT, false, 50, 60);
    const std::vector<Reading> want = {{3, 10, 20}, {0, 10, 20}, {1, 10, 20}, {0, 10, 20},
                                       {2, 30, 40}, {3, 30, 40}, {2, 30, 40}, {0, 30, 40},
                                       {3, 50, 60}, {0, 50, 60}};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(read(), want[i]) << "reading " << i;
    EXPECT_FALSE(host->key_waiting()) << "Shift alone is no key";
}

TEST_F(SdlHostTest, HelpKeyNeverReachesTheProgram) {
    key(SDLK_F1);
    key(SDLK_F1, 0, true);
    key_up(SDLK_F1);
    key(SDLK_F1, KMOD_LCTRL);
    key_up(SDLK_F1);
    key(SDLK_F2);
    EXPECT_EQ(taken(), (std::vector<Key>{{0, 60}}));
}

TEST_F(SdlHostTest, TitlesReachTheWindowAsUtf8) {
    SDL_Window* window = SDL_GetWindowFromID(1);
    host->set_title("cat.qpx* - cellpaint");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "cat.qpx* - cellpaint");
    // A name typed in the code page is no UTF-8; a name given on the command line is.
    host->set_title("caf\x82.qpx - cellpaint");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "caf\xEF\xBF\xBD.qpx - cellpaint");
    host->set_title("\xC3\xA9t\xC3\xA9.qpx - cellpaint");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "\xC3\xA9t\xC3\xA9.qpx - cellpaint");
}

// The handlers stay for the rest of the process, so each case runs in a child of its own.
TEST(TerminationSignal, EndsTheProgramFromAWaitWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto ended_by = [](int signal) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        alarm(10); // a wait the signal did not end fails the case
        if (!catch_termination_signals()) _exit(2);
        auto host = SdlHost::open();
        if (!host) _exit(3);
        // The signal comes while the host sleeps, waiting for a key that never comes.
        const pid_t parent = getpid();
        if (fork() == 0) {
            usleep(300'000);
            kill(parent, signal);
            _exit(0);
        }
        try {
            host->wait_for_input(Host::forever);
        } catch (const ProgramEnd& end) {
            _exit(end.status == 0 && end.terminated ? 7 : 4);
        }
        _exit(5);
    };
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_EXIT(ended_by(signal), testing::ExitedWithCode(7), "") << strsignal(signal);
}

// Processor time of the whole process, every thread of SDL's included.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST_F(SdlHostTest, IdleReadingsSleepAndHeldButtonsArePaced) {
    read();
    double t = host->now();
    const double cpu = cpu_seconds();
    read(); // nothing new: the host sleeps in the event wait
    EXPECT_GT(host->now() - t, 0.1);
    // A sleep, not a busy wait; a loaded machine stretches the wall time, not this.
    EXPECT_LT(cpu_seconds() - cpu, 0.05);

    button(SDL_BUTTON_LEFT, true, 1, 1);
    read();
    t = host->now();
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(read().buttons, 1);
    const double spent = host->now() - t;
    EXPECT_GT(spent, 0.015);
    // Held readings never take the idle sleep, which would make these 20 last 5 seconds.
    EXPECT_LT(spent, 2.0);
}

TEST_F(SdlHostTest, WaitEndsAtItsTimeOrAtAKey) {
    double t = host->now();
    host->wait_for_input(t + 0.05);
    EXPECT_GE(host->now() - t, 0.05);
    text("k");
    t = host->now();
    host->wait_for_input(t + 5);
    EXPECT_LT(host->now() - t, 4.0) << "the key did not end the wait";
    EXPECT_TRUE(host->key_waiting());
    // A key already buffered is no news: the wait keeps its time.
    t = host->now();
    host->wait_for_input(t + 0.2);
    EXPECT_GE(host->now() - t, 0.19);
    EXPECT_TRUE(host->key_waiting());
}

// The end of a tone started between two readings of the clock lies its length after one of
// the moments between them, however long starting it took.
void expect_tone_end(double before, double end, double after, double seconds) {
    EXPECT_GE(end - seconds, before - 1e-9);
    EXPECT_LE(end - seconds, after + 1e-9);
}

TEST_F(SdlHostTest, ToneKeepsItsTime) {
    const double t = host->now();
    const double end = host->start_tone(500, 10 / 18.2);
    expect_tone_end(t, end, host->now(), 10 / 18.2);
}

TEST_F(SdlHostTest, ToneWithoutASoundDeviceKeepsItsTimeAndStderrEmpty) {
    // A device no machine has, on a driver whose library reports a missing device on stderr.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "cellpaint-no-such-device", 1);
    testing::internal::CaptureStderr();
    const double t = host->now();
    const double end = host->start_tone(500, 10 / 18.2);
    const double after = host->now();
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("AUDIODEV");
    EXPECT_EQ(said, "");
    EXPECT_EQ(host->audio_device(), 0u);
    expect_tone_end(t, end, after, 10 / 18.2);
}

TEST_F(SdlHostTest, ToneIsNotCutByBeepsAndTheDeviceRestsAfterIt) {
    const double seconds = 0.3;
    const double end = host->start_tone(500, seconds);
    const SDL_AudioDeviceID device = host->audio_device();
    if (!device) GTEST_SKIP() << "no sound device";
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
    text("\xE2\x82\xAC"); // refused: the host beeps
    EXPECT_FALSE(host->key_waiting());
    // A beep in its place would hold a tenth of a second at most.
    const Uint32 beep_bytes = 44100 / 10 * sizeof(std::int16_t);
    if (host->now() < end - 0.15) {
        EXPECT_GT(SDL_GetQueuedAudioSize(device), beep_bytes);
    }
    // The device plays on its own thread, which a loaded machine may hold back: wait for the
    // queue to run dry, however late.
    host->wait_for_input(end);
    for (int n = 0; n < 400 && SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_PAUSED; ++n)
        host->wait_for_input(host->now() + 0.05);
    EXPECT_EQ(SDL_GetQueuedAudioSize(device), 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PAUSED);
    host->start_tone(440, 0.1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
}

// --- Presenting ---

// A surface pixel as 8-bit components, whatever its format.
struct Rgb8 {
    Uint8 r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb8& c) {
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

Rgb8 surface_pixel(const SDL_Surface* surface, int x, int y) {
    const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                    x * surface->format->BytesPerPixel;
    Uint32 value = 0;
    SDL_memcpy(&value, p, surface->format->BytesPerPixel); // little-endian: the low bytes
    Rgb8 c;
    SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
    return c;
}

// The colour a surface of this format should show for a palette entry.
Rgb8 shown_as(const SDL_PixelFormat* format, Rgb6 entry) {
    Rgb8 c;
    SDL_GetRGB(SDL_MapRGB(format, expand_6_to_8(entry.red), expand_6_to_8(entry.green),
                          expand_6_to_8(entry.blue)),
               format, &c.r, &c.g, &c.b);
    return c;
}

TEST_F(SdlHostTest, EverySurfaceFormatShowsTheScreenInItsPaletteColours) {
    struct Case {
        const char* name;
        Uint32 format;
        int width, height; // of the surface
        int scale, left, top;
    };
    const std::vector<Case> cases = {
        {"16-bit", SDL_PIXELFORMAT_RGB565, 640, 480, 1, 0, 0},
        {"24-bit, scale 2 in a letterbox", SDL_PIXELFORMAT_RGB24, 1300, 970, 2, 10, 5},
        {"15-bit", SDL_PIXELFORMAT_RGB555, 640, 480, 1, 0, 0},
        {"32-bit, clipped", SDL_PIXELFORMAT_XRGB8888, 600, 400, 1, 0, 0},
        {"32-bit, in a letterbox", SDL_PIXELFORMAT_ARGB8888, 800, 600, 1, 80, 60},
    };
    // Components that use every bit, so a lost or shifted bit shows.
    for (int k = 0; k < 16; ++k)
        screen.set_palette_entry(k, 65536 * ((k * 17 + 5) & 63) + 256 * (63 - k * 4) + k * 4 + 3);
    for (int y = 0; y < RasterScreen::height; ++y)
        for (int x = 0; x < RasterScreen::width; ++x)
            screen.pixels()[y * RasterScreen::width + x] =
                static_cast<std::uint8_t>((x + 3 * y) % 16);
    const Clock clock;
    for (const Case& c : cases) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 0, c.format);
        ASSERT_TRUE(surface) << c.name;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
        Presenter presenter(SDL_GetWindowFromID(1), clock);
        presenter.attach_screen(&screen);
        presenter.draw(surface);
        int wrong = 0;
        for (int y = 0; y < c.height && wrong < 5; ++y)
            for (int x = 0; x < c.width && wrong < 5; ++x) {
                const int sx = (x - c.left) / c.scale, sy = (y - c.top) / c.scale;
                const bool on_image = x >= c.left && y >= c.top && sx < RasterScreen::width &&
                                      sy < RasterScreen::height;
                const Rgb8 want =
                    on_image ? shown_as(surface->format, screen.palette(screen.get_pixel(sx, sy)))
                             : Rgb8{};
                const Rgb8 got = surface_pixel(surface, x, y);
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << c.name << ": pixel (" << x << "," << y << ") is " << got
                                  << ", want " << want;
                }
            }
        SDL_FreeSurface(surface);
    }
}

TEST_F(SdlHostTest, PresentsSendOnlyWhatChangedAndTheWholeFrameForAPalette) {
    SDL_Window* window = SDL_GetWindowFromID(1);
    const Clock clock;
    Presenter presenter(window, clock);
    presenter.attach_screen(&screen);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_TRUE(surface);
    const Viewport v = fit_viewport(surface->w, surface->h);
    auto shown = [&](int x, int y) {
        return surface_pixel(surface, v.left + x * v.scale, v.top + y * v.scale);
    };
    auto colour = [&](int k) { return shown_as(surface->format, screen.palette(k)); };
    // A stray pixel in the window shows whether a present sent the whole frame again.
    const Rgb8 stray{255, 0, 255};
    auto spoil = [&] {
        SDL_Rect r{v.left + 600 * v.scale, v.top + 400 * v.scale, 1, 1};
        SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, stray.r, stray.g, stray.b));
    };
    auto present = [&] {
        SDL_Delay(20); // past one display refresh
        presenter.present_if_due();
    };

    screen.fill_box(at(0, 0), at(639, 479), 1);
    present();
    EXPECT_EQ(shown(600, 400), colour(1));
    spoil();

    screen.fill_box(at(10, 10), at(12, 12), 4);
    screen.set_pixel(at(420, 30), 4);
    screen.fill_box(at(100, 100), at(120, 120), 1); // drawn over with what was there
    present();
    EXPECT_EQ(shown(11, 11), colour(4));
    EXPECT_EQ(shown(420, 30), colour(4));
    EXPECT_EQ(shown(13, 13), colour(1));
    EXPECT_EQ(shown(600, 400), stray) << "a change of a few pixels sent the whole frame";

    // The edit cursor's bar comes and goes with its text cell alone.
    presenter.show_edit_cursor(26, 3, false);
    present();
    EXPECT_EQ(shown(16, 25 * 16 + 15), colour(15));
    presenter.show_edit_cursor(0, 0, false);
    present();
    EXPECT_EQ(shown(16, 25 * 16 + 15), colour(1));
    EXPECT_EQ(shown(600, 400), stray);

    screen.set_palette_entry(1, 4144959);
    present();
    EXPECT_EQ(shown(600, 400), colour(1));
    EXPECT_EQ(shown(11, 11), colour(4));
}

TEST_F(SdlHostTest, TheListOfControlsLiesOverTheFrameAndNeverInTheScreen) {
    for (int y = 0; y < RasterScreen::height; ++y)
        for (int x = 0; x < RasterScreen::width; ++x)
            screen.pixels()[y * RasterScreen::width + x] = static_cast<std::uint8_t>((x ^ y) % 16);
    const std::vector<std::uint8_t> before(screen.pixels(), screen.pixels() + 640 * 480);
    const HelpImage& help = help_image();
    ASSERT_GE(help.left, 0);
    ASSERT_GE(help.top, 0);
    ASSERT_LE(help.left + help.width, RasterScreen::width);
    ASSERT_LE(help.top + help.height, RasterScreen::height);
    const Clock clock;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1300, 970, 0, SDL_PIXELFORMAT_RGB24);
    ASSERT_TRUE(surface);
    Presenter presenter(SDL_GetWindowFromID(1), clock);
    presenter.attach_screen(&screen);
    const int scale = 2, left = 10, top = 5; // the image's place in that surface
    // Where the surface shows the list's pixel (x, y), and what it should show there.
    const auto shown = [&](int x, int y) {
        return surface_pixel(surface, left + (help.left + x) * scale + 1,
                             top + (help.top + y) * scale + 1);
    };
    const auto help_colour = [&](int x, int y) {
        const std::uint32_t argb = help.argb[static_cast<std::size_t>(y * help.width + x)];
        return Rgb8{static_cast<Uint8>(argb >> 16), static_cast<Uint8>(argb >> 8),
                    static_cast<Uint8>(argb)};
    };
    const auto frame_colour = [&](int x, int y) {
        return shown_as(surface->format,
                        screen.palette(screen.get_pixel(help.left + x, help.top + y)));
    };
    for (const bool held : {true, false}) {
        presenter.show_help(held);
        presenter.draw(surface);
        int wrong = 0;
        for (int y = 0; y < help.height && wrong < 5; y += 3)
            for (int x = 0; x < help.width && wrong < 5; x += 3) {
                const Rgb8 want = held ? help_colour(x, y) : frame_colour(x, y);
                if (shown(x, y) != want) {
                    ++wrong;
                    ADD_FAILURE() << (held ? "held" : "released") << ": list pixel (" << x << ","
                                  << y << ") is " << shown(x, y) << ", want " << want;
                }
            }
        EXPECT_EQ(
            surface_pixel(surface, left + (help.left - 1) * scale, top + (help.top - 1) * scale),
            frame_colour(-1, -1))
            << "beside the list";
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels()));
    SDL_FreeSurface(surface);
}

} // namespace
} // namespace cellpaint
