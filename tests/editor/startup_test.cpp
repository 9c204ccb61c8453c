/*
 * Runs the whole program through run_program on a scripted host and judges it by its exit status,
 * its last frame, the pointer calls and standard error. The start screen is compared with a second
 * drawing made here from plain coordinates. The failure tests use a host that throws from a mouse
 * reading or a key poll, and follow the error from there to the report on the screen, the wait for
 * a key and status 255. If the report itself fails, a line on standard error takes its place.
 */
#include "editor/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/errors.h"
#include "platform/font_8x16.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

// The start screen built pixel by pixel from the layout, independently of the drawing code.
std::vector<std::uint8_t> expected_start_screen() {
    // Later shapes overwrite earlier ones, so the order of the blocks below counts wherever they
    // overlap. What no block touches stays colour 0.
    std::vector<std::uint8_t> screen(640 * 480, 0);
    // Drops points off the screen, which the colour bar needs: its last cell would reach x 416 +
    // 15 * 15 = 641.
    auto set = [&](int x, int y, int colour) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480)
            screen[y * 640 + x] = static_cast<std::uint8_t>(colour);
    };
    auto hline = [&](int x1, int x2, int y) {
        for (int x = x1; x <= x2; ++x)
            set(x, y, 15);
    };
    auto vline = [&](int x, int y1, int y2) {
        for (int y = y1; y <= y2; ++y)
            set(x, y, 15);
    };

    for (int y = 350; y <= 450; y += 50)
        hline(420, 620, y);
    for (int x = 420; x <= 620; x += 50)
        vline(x, 350, 450);
    // The icon steps a row once the true line is a quarter pixel past the midpoint.
    for (int j = 0; j <= 40; ++j)
        set(425 + j, 360 + (4 * 30 * j + 3 * 40) / (4 * 40), 15);

    // Lines at 0, 20, ... 400 in both directions bound 20 by 20 cells; the last line, at 400, is
    // part of the grid.
    for (int a = 0; a <= 400; a += 20) {
        vline(a, 0, 400);
        hline(0, 400, a);
    }
    // Cells are 16 pixels wide but only 15 apart, so each cell after the first takes over the last
    // column of the one before. Cell 4 covers x 461 to 476, and cell 5 then repaints column 476.
    for (int k = 0; k < 16; ++k)
        for (int y = 0; y <= 15; ++y)
            for (int x = 401 + 15 * k; x <= 416 + 15 * k; ++x)
                set(x, y, k);

    for (int y = 125; y <= 141; ++y)
        for (int x = 420; x <= 620; ++x)
            set(x, y, 5);
    // The frame goes on after the fill, which covers the same edge pixels in colour 5.
    hline(420, 620, 125);
    hline(420, 620, 141);
    vline(420, 125, 141);
    vline(620, 125, 141);
    const std::string label = "Options Menu";
    // The top bit of a glyph row is its leftmost pixel. Only set bits are drawn, so the box colour
    // shows through between them. The 16 glyph rows run from y 126 to 141, the last of them on the
    // lower frame line.
    for (std::size_t n = 0; n < label.size(); ++n) {
        const Glyph& glyph = glyph_for(static_cast<std::uint8_t>(label[n]));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (glyph[y] & (0x80 >> x)) set(423 + 8 * static_cast<int>(n) + x, 126 + y, 15);
    }

    hline(409, 430, 21);
    hline(409, 430, 42);
    vline(409, 21, 42);
    vline(430, 21, 42);
    return screen;
}

TEST(StartupTest, DrawsTheStartScreenPixelForPixel) {
    // No arguments and two blank ones must lead to the same screen.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{" ", " "}}) {
        SCOPED_TRACE(arguments.size());
        ScriptedHost host;
        EXPECT_EQ(run_program(host, arguments), 0);
        const Frame& frame = host.last_frame();
        const std::vector<std::uint8_t> expected = expected_start_screen();
        // Every wrong pixel is counted but only the first ten are printed, so that one shifted
        // shape doesn't flood the log.
        int differences = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (frame.pixel(x, y) != expected[y * 640 + x] && ++differences <= 10)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << frame.pixel(x, y)
                                  << ", expected " << int(expected[y * 640 + x]);
        EXPECT_EQ(differences, 0);
        for (int k = 0; k < 16; ++k) {
            // Red sits in the low byte and blue in the high one: a packed 50 * 65536 + 50 comes
            // apart as {50, 0, 50}.
            const auto packed = static_cast<std::int32_t>(default_palette[k]);
            EXPECT_EQ(frame.palette[k], (Rgb6{static_cast<std::uint8_t>(packed & 255),
                                              static_cast<std::uint8_t>((packed >> 8) & 255),
                                              static_cast<std::uint8_t>(packed >> 16)}))
                << "entry " << k;
        }
        EXPECT_TRUE(host.pointer_visible());
        EXPECT_EQ(host.pointer_log(), "S") << "shown once before the loop reads";
    }
}

TEST(StartupTest, EndsWithoutAPointerDriverOnCtrlEnd) {
    ScriptedHost host(ScriptedHost::Driver::absent);
    host.extended(117);
    EXPECT_EQ(run_program(host, {}), 0);
    // An unfinished script proves that the key ended the run, not the lack of further input. The
    // empty log below shows that no pointer call was made without a driver.
    EXPECT_FALSE(host.script_exhausted());
    EXPECT_EQ(host.pointer_log(), "");
}

// A host whose first mouse reading or first key poll fails, as a broken device would; with
// every_key_poll each key poll fails, the error report's too.
class FailingHost : public ScriptedHost {
  public:
    enum class Where { reading, key_poll, every_key_poll };
    // The throw is passed in as a function, so that a case can raise any type, even a plain int.
    FailingHost(Where where, std::function<void()> raise)
        : where_(where), raise_(std::move(raise)) {}

    PointerReading read_pointer() override {
        // Only the first reading fails. Later ones go to the script, which lets the error report
        // run on a working host.
        if (where_ == Where::reading && !failed_) fail();
        return ScriptedHost::read_pointer();
    }
    std::optional<Key> take_key() override {
        if ((where_ == Where::key_poll && !failed_) || where_ == Where::every_key_poll) fail();
        return ScriptedHost::take_key();
    }

  private:
    // The flag is set before raise_ runs, because raise_ leaves by throwing and nothing after it
    // would be reached.
    void fail() {
        failed_ = true;
        raise_();
    }
    Where where_;
    std::function<void()> raise_;
    bool failed_ = false;
};

TEST(StartupTest, AnyFailureInARunEndsWithTheErrorReport) {
    struct Case {
        const char* name;
        FailingHost::Where where;
        std::function<void()> raise;
        std::string message;
        // Stays empty for platform errors and lack of memory, which are told on the screen alone.
        // Internal errors also print the exception's text, or "unknown exception" if there is none
        // to ask.
        std::string on_stderr = "";
    };
    using Where = FailingHost::Where;
    const std::vector<Case> cases = {
        {"platform error from a reading", Where::reading,
         [] { throw PlatformError(device_io_error); },
         "Device I/O error in module CELLPAINT at address 0000:0039"},
        {"platform error from a key poll", Where::key_poll, [] { throw PlatformError(disk_full); },
         "Disk full in module CELLPAINT at address 0000:003D"},
        {"out of memory", Where::reading, [] { throw std::bad_alloc(); },
         "Out of memory in module CELLPAINT at address 0000:0007"},
        {"any other exception", Where::key_poll, [] { throw std::out_of_range("cell"); },
         "Internal error in module CELLPAINT at address 0000:0033",
         "cellpaint: internal error: cell\n"},
        {"not even an exception", Where::reading, [] { throw 7; },
         "Internal error in module CELLPAINT at address 0000:0033",
         "cellpaint: internal error: unknown exception\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingHost host(c.where, c.raise);
        // The report waits for the key that comes a second later.
        host.reading(0, 0, 0).idle(1).type("x");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_program(host, {}), 255);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.on_stderr);
        EXPECT_FALSE(host.script_exhausted()) << "ended by the key, not by the script";
        // The report must take the key as well as wait for it: none is left over, and the clock
        // has passed the idle second.
        EXPECT_FALSE(host.key_waiting());
        EXPECT_GE(host.now(), 1.0);
        const std::uint8_t* shown = host.last_frame().pixels.data();
        EXPECT_EQ(text_at(shown, 2, 1, static_cast<int>(c.message.size())), c.message);
        EXPECT_EQ(text_at(shown, 4, 1, 31), "Hit any key to return to system");
    }
}

TEST(StartupTest, AFailingErrorReportEndsWithALineOnStandardError) {
    // The first failing poll ends the run and brings up the report; the report's own poll then
    // fails too. Status 255 is kept, and the error goes to standard error without the module and
    // address.
    FailingHost host(FailingHost::Where::every_key_poll,
                     [] { throw PlatformError(device_io_error); });
    host.reading(0, 0, 0).idle(1).type("x");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_program(host, {}), 255);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cellpaint: cannot show the error report: Device I/O error\n");
}

} // namespace
} // namespace cellpaint::testing
