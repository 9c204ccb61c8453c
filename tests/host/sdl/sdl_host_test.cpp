// The window host's event rules, run on SDL's window-less video driver with injected events.
#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "platform/raster_screen.h"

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

TEST_F(SdlHostTest, IdleReadingsSleepAndHeldButtonsArePaced) {
    read();
    double t = host->now();
    read(); // nothing new: the host sleeps in the event wait
    EXPECT_GT(host->now() - t, 0.1);

    button(SDL_BUTTON_LEFT, true, 1, 1);
    read();
    t = host->now();
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(read().buttons, 1);
    const double spent = host->now() - t;
    EXPECT_GT(spent, 0.015);
    EXPECT_LT(spent, 0.5);
}

TEST_F(SdlHostTest, WaitEndsAtItsTimeOrAtAKey) {
    double t = host->now();
    host->wait_for_input(t + 0.05);
    EXPECT_GE(host->now() - t, 0.05);
    text("k");
    t = host->now();
    host->wait_for_input(t + 5);
    EXPECT_LT(host->now() - t, 1.0);
    EXPECT_TRUE(host->key_waiting());
    // A key already buffered is no news: the wait keeps its time.
    t = host->now();
    host->wait_for_input(t + 0.2);
    EXPECT_GE(host->now() - t, 0.19);
    EXPECT_TRUE(host->key_waiting());
}

TEST_F(SdlHostTest, ToneKeepsItsTime) {
    const double t = host->now();
    const double end = host->start_tone(500, 10 / 18.2);
    EXPECT_NEAR(end - t, 10 / 18.2, 0.01);
}

TEST_F(SdlHostTest, ToneWithoutASoundDeviceKeepsItsTimeAndStderrEmpty) {
    // A device no machine has, on a driver whose library reports a missing device on stderr.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "cellpaint-no-such-device", 1);
    testing::internal::CaptureStderr();
    const double t = host->now();
    const double end = host->start_tone(500, 10 / 18.2);
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("AUDIODEV");
    EXPECT_EQ(said, "");
    EXPECT_EQ(host->audio_device(), 0u);
    EXPECT_NEAR(end - t, 10 / 18.2, 0.01);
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
    host->wait_for_input(end + 0.3);
    EXPECT_EQ(SDL_GetQueuedAudioSize(device), 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PAUSED);
    host->start_tone(440, 0.1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
}

} // namespace
} // namespace cellpaint
