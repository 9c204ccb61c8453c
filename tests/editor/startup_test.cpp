#include "editor/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "picture/picture.h"
#include "host/scripted/scripted_host.h"
#include "platform/font_8x16.h"

namespace cellpaint::testing {
namespace {

// The start screen built pixel by pixel from the layout, independently of the drawing code.
std::vector<std::uint8_t> expected_start_screen() {
    std::vector<std::uint8_t> screen(640 * 480, 0);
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

    for (int a = 0; a <= 400; a += 20) {
        vline(a, 0, 400);
        hline(0, 400, a);
    }
    for (int k = 0; k < 16; ++k)
        for (int y = 0; y <= 15; ++y)
            for (int x = 401 + 15 * k; x <= 416 + 15 * k; ++x)
                set(x, y, k);

    for (int y = 125; y <= 141; ++y)
        for (int x = 420; x <= 620; ++x)
            set(x, y, 5);
    hline(420, 620, 125);
    hline(420, 620, 141);
    vline(420, 125, 141);
    vline(620, 125, 141);
    const std::string label = "Options Menu";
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
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{" ", " "}}) {
        SCOPED_TRACE(arguments.size());
        ScriptedHost host;
        EXPECT_EQ(run_program(host, arguments), 0);
        const Frame& frame = host.last_frame();
        const std::vector<std::uint8_t> expected = expected_start_screen();
        int differences = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (frame.pixel(x, y) != expected[y * 640 + x] && ++differences <= 10)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << frame.pixel(x, y)
                                  << ", expected " << int(expected[y * 640 + x]);
        EXPECT_EQ(differences, 0);
        for (int k = 0; k < 16; ++k) {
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
    EXPECT_FALSE(host.script_exhausted());
    EXPECT_EQ(host.pointer_log(), "");
}

} // namespace
} // namespace cellpaint::testing
