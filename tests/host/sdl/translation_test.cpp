/*
 * Checks the translation between an SDL window and the program's own screen and keys: window
 * pixels to screen points, palette frames to 32-bit pixels, and key events and text to PC codes.
 * The tests share no state and can run in any order. Most walk a table of inputs and expected
 * results, and name the failing row in the message. The pixel tests instead recompute each
 * expected pixel from its source cell, count the mismatches and report only the first four, so
 * that a broken conversion does not flood the log.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "host/common/frame_conversion.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/utf8_text.h"
#include "host/sdl/window_mapping.h"

namespace cellpaint {
namespace {

// The scale is the largest whole number that fits both ways, but at least 1, and each margin is
// half of what is left, rounded down. For 1920x1080 the width allows 3 and the height 2, so the
// scale is 2 and the margins are (1920-1280)/2 = 320 and (1080-960)/2 = 60. A window one pixel
// short of double size stays at scale 1.
TEST(WindowMapping, ScaleAndLetterbox) {
    struct Row {
        int width, height;
        Viewport want;
    };
    const std::vector<Row> rows = {
        {640, 480, {1, 0, 0}},      {1279, 959, {1, 319, 239}},  {1280, 960, {2, 0, 0}},
        {1920, 1080, {2, 320, 60}}, {3840, 2160, {4, 640, 120}}, {1000, 500, {1, 180, 10}},
        {300, 200, {1, 0, 0}}, // smaller than the image: no negative margin
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height);
        EXPECT_EQ(fit_viewport(r.width, r.height), r.want);
    }
}

// The margin is taken off before dividing by the scale: (1289,979) gives 1279/2 = 639 and 959/2 =
// 479, the last pixel. Outside points are still clamped, each axis by itself, and only the flag
// tells them apart: (5000,30) keeps its y of 5. At (9,20) the offset of -1 would divide to 0, so
// the flag cannot be judged from the quotient.
TEST(WindowMapping, WindowPixelsToScreen) {
    const Viewport v{2, 10, 20};
    struct Row {
        int x, y;
        ScreenPoint want;
    };
    const std::vector<Row> rows = {
        {10, 20, {0, 0, true}},         {11, 21, {0, 0, true}},
        {12, 22, {1, 1, true}},         {9, 20, {0, 0, false}},
        {10, 19, {0, 0, false}},        {1289, 979, {639, 479, true}},
        {1290, 979, {639, 479, false}}, {1289, 980, {639, 479, false}},
        {-5, -7, {0, 0, false}},        {5000, 30, {639, 5, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "(" << r.x << "," << r.y << ")");
        EXPECT_EQ(map_to_screen(v, r.x, r.y), r.want);
    }
}

// The wanted size is the window scale divided by the display's pixels per point, as a whole number
// of at least 1: 5 at 1.25 gives 4, and 3 at 2 gives 1.5, expected as 2. A density of 0 leaves the
// scale as it is instead of dividing by it.
TEST(WindowMapping, PointerImageScale) {
    struct Row {
        int scale;
        double pixels_per_point;
        int want;
    };
    const std::vector<Row> rows = {
        {1, 1, 1}, {3, 1, 3}, {4, 2, 2}, {3, 2, 2}, {1, 2, 1}, {2, 3, 1}, {5, 1.25, 4}, {2, 0, 2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(cursor_scale(r.scale, r.pixels_per_point), r.want)
            << r.scale << " at " << r.pixels_per_point;
}

// The values are those of repeating the top two bits at the bottom, v << 2 | v >> 4: 50 gives 200
// | 3 = 203, where scaling by 255/63 would round to 202. Both ends stay exact, 0 to 0 and 63 to
// 255.
TEST(FrameConversion, WidensSixBitComponents) {
    const std::vector<std::pair<int, int>> rows = {{0, 0}, {1, 4}, {32, 130}, {50, 203}, {63, 255}};
    for (auto [six, eight] : rows)
        EXPECT_EQ(expand_6_to_8(static_cast<std::uint8_t>(six)), eight) << six;
}

TEST(FrameConversion, ScalesEveryPixelIntoItsSquare) {
    std::vector<std::uint8_t> frame(RasterScreen::width * RasterScreen::height);
    // Because 7 and 16 share no factor, any 16 neighbouring pixels hold all 16 colour indices.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7 % 16);
    frame[5] = 0x1F; // a stray high bit must not read past the table
    std::array<std::uint32_t, 16> colours{};
    // Each index gets its own value, and none equals the 0xDEAD filler, so an unwritten pixel
    // cannot pass for a converted one.
    for (int k = 0; k < 16; ++k)
        colours[k] = 0x100u + static_cast<std::uint32_t>(k);
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // The pitch counts 32-bit pixels, not bytes.
        const int pitch =
            RasterScreen::width * scale + 5; // padding at each row end stays untouched
        std::vector<std::uint32_t> out(
            static_cast<std::size_t>(pitch) * RasterScreen::height * scale, 0xDEAD);
        convert_rect(frame.data(), PixelColours(colours), scale, out.data(), pitch,
                     {0, 0, RasterScreen::width, RasterScreen::height});
        int wrong = 0;
        for (int y = 0; y < RasterScreen::height * scale; ++y) {
            // The scan runs over the whole pitch, so the padding columns are checked against the
            // filler as well.
            for (int x = 0; x < pitch; ++x) {
                const std::uint32_t got = out[static_cast<std::size_t>(y) * pitch + x];
                // Whole-number division leads each output pixel back to its source: at scale 3,
                // columns 6 to 8 all come from column 2. The mask turns the stray 0x1F into index
                // 15.
                const std::uint32_t want =
                    x >= RasterScreen::width * scale
                        ? 0xDEAD
                        : colours[frame[(y / scale) * RasterScreen::width + x / scale] & 15];
                if (got != want && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(FrameConversion, ARectangleReachesItsSquaresAndNothingElse) {
    std::vector<std::uint8_t> frame(RasterScreen::width * RasterScreen::height);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 5 % 16);
    std::array<std::uint32_t, 16> colours{};
    for (int k = 0; k < 16; ++k)
        colours[k] = 0x200u + static_cast<std::uint32_t>(k);
    // The first rectangle lies inside the frame at odd offsets; the second ends exactly at the
    // bottom right corner, 624+16 = 640 and 464+16 = 480, where a step too far would leave the
    // buffers.
    for (const ScreenRect rect : {ScreenRect{37, 5, 9, 4}, ScreenRect{624, 464, 16, 16}})
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " at " << rect.x);
            const int pitch = RasterScreen::width * scale;
            std::vector<std::uint32_t> out(
                static_cast<std::size_t>(pitch) * RasterScreen::height * scale, 0xDEAD);
            // The output pointer is the start of the whole picture, not of the rectangle, so the
            // conversion has to find the place itself. At scale 2 the first rectangle covers
            // columns 74 to 91 and rows 10 to 17.
            convert_rect(frame.data(), PixelColours(colours), scale, out.data(), pitch, rect);
            int wrong = 0;
            for (int y = 0; y < RasterScreen::height * scale; ++y)
                for (int x = 0; x < pitch; ++x) {
                    const int sx = x / scale, sy = y / scale;
                    const bool inside = sx >= rect.x && sx < rect.x + rect.w && sy >= rect.y &&
                                        sy < rect.y + rect.h;
                    const std::uint32_t want =
                        inside ? colours[frame[sy * RasterScreen::width + sx]] : 0xDEAD;
                    if (out[static_cast<std::size_t>(y) * pitch + x] != want && ++wrong < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
        }
}

TEST(FrameConversion, TheIconInWholeSquaresOfItsCells) {
    std::array<Rgb6, 16> palette{};
    // Red rises while green falls and blue stays fixed, so swapped channels would show up as wrong
    // pixels.
    for (int k = 0; k < 16; ++k)
        palette[k] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(63 - k), 32};
    struct Row {
        int side, size;
    };
    // The expected sizes are the largest multiples of the side that do not pass 128: 64 times 2,
    // 42 times 3, and 100 once.
    for (const Row r : std::vector<Row>{{2, 128}, {3, 126}, {100, 100}}) {
        SCOPED_TRACE(testing::Message() << "side " << r.side);
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(r.side) * r.side);
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<std::uint8_t>(i * 5 % 32); // above 15 too: the low bits count
        const IconPixels icon = icon_pixels(r.side, cells, palette);
        // These two stop the test at once, because the loops below index the pixels by the
        // expected size.
        ASSERT_EQ(icon.size, r.size);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(r.size) * r.size);
        const int scale = r.size / r.side;
        int wrong = 0;
        for (int y = 0; y < r.size; ++y)
            for (int x = 0; x < r.size; ++x) {
                const Rgb6 c = palette[cells[(y / scale) * r.side + x / scale] & 15];
                // Pixels are opaque, with alpha in the top byte, then red, green and blue. Palette
                // entry 1 is (1,62,32), which widens to (4,251,130) and packs as 0xFF04FB82.
                const std::uint32_t want = 0xFF000000u | expand_6_to_8(c.red) << 16 |
                                           expand_6_to_8(c.green) << 8 | expand_6_to_8(c.blue);
                if (icon.pixels[static_cast<std::size_t>(y) * r.size + x] != want && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Three cells cannot fill a side of 2, which needs four, and a side of 0 has no cells at all;
    // both must give an empty picture.
    const std::vector<std::uint8_t> three(3);
    EXPECT_TRUE(icon_pixels(2, three, palette).pixels.empty());
    EXPECT_TRUE(icon_pixels(0, {}, palette).pixels.empty());
}

TEST(KeyMapping, KeysToPcCodes) {
    struct Row {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
        KeyMapping want;
        // Rows that leave the scancode out check that the key symbol alone is enough.
        SDL_Scancode scan = SDL_SCANCODE_UNKNOWN;
    };
    // A key carries either a character code or, with the character 0, an extended code; these two
    // helpers build one kind each.
    auto ch = [](int c) {
        return KeyMapping{KeyAction::key, Key{static_cast<std::uint8_t>(c), 0}};
    };
    auto ext = [](int s) {
        return KeyMapping{KeyAction::key, Key{0, static_cast<std::uint8_t>(s)}};
    };
    // Expected where the key press itself does nothing, as for plain letters, whose characters
    // come in as text.
    const KeyMapping none{};
    const KeyMapping toggle{KeyAction::toggle_fullscreen, {}};
    const KeyMapping help{KeyAction::show_help, {}};
    const KeyMapping screenshot{KeyAction::screenshot, {}};
    // Ctrl with a letter gives its place in the alphabet, C being 3, while Alt gives the letter's
    // PC scan code, Q being 16. The symbol decides first, and the physical place counts only for a
    // symbol of a non-Latin alphabet: Cyrillic 0x441 on the C key acts as C, but a comma on the M
    // key does not act as M. Ctrl together with right Alt is AltGr, which types a character and so
    // maps to nothing, though right Alt alone still works as Alt. Keypad keys move the cursor
    // unless NumLock is on.
    const std::vector<Row> rows = {
        {"Enter", SDLK_RETURN, 0, ch(13)},
        {"keypad Enter", SDLK_KP_ENTER, 0, ch(13)},
        {"Esc", SDLK_ESCAPE, 0, ch(27)},
        {"Backspace", SDLK_BACKSPACE, 0, ch(8)},
        {"Tab", SDLK_TAB, 0, ch(9)},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, ch(1)},
        {"Ctrl+C", SDLK_c, KMOD_RCTRL, ch(3)},
        {"Ctrl+Z", SDLK_z, KMOD_LCTRL, ch(26)},
        // The same character as Ctrl+B, told apart for the keys that mean more with Shift.
        {"Ctrl+Shift+B", SDLK_b, KMOD_LCTRL | KMOD_LSHIFT, {KeyAction::key, {2, 0, true}}},
        {"Ctrl+C on a Cyrillic layout", 0x441, KMOD_LCTRL, ch(3), SDL_SCANCODE_C},
        {"Ctrl+Z on a Greek layout", 0x3B6, KMOD_LCTRL, ch(26), SDL_SCANCODE_Z},
        {"Ctrl+A by symbol, not place", SDLK_a, KMOD_LCTRL, ch(1), SDL_SCANCODE_Q},
        {"Ctrl+comma on a letter's place", SDLK_COMMA, KMOD_LCTRL, none, SDL_SCANCODE_M},
        {"Cyrillic letter types", 0x441, 0, none, SDL_SCANCODE_C},
        {"Ctrl+backslash", SDLK_BACKSLASH, KMOD_LCTRL, ch(28)},
        {"Ctrl+]", SDLK_RIGHTBRACKET, KMOD_RCTRL, ch(29)},
        {"Ctrl+6", SDLK_6, KMOD_LCTRL, ch(30)},
        {"Ctrl+Shift+6", SDLK_6, KMOD_LCTRL | KMOD_LSHIFT, ch(30)},
        {"Ctrl+minus", SDLK_MINUS, KMOD_LCTRL, ch(31)},
        {"Ctrl+Shift+minus", SDLK_MINUS, KMOD_LCTRL | KMOD_RSHIFT, ch(31)},
        {"plain 6 types", SDLK_6, 0, none},
        {"AltGr+minus types", SDLK_MINUS, KMOD_LCTRL | KMOD_RALT, none},
        {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, ext(15)},
        {"Alt+Q", SDLK_q, KMOD_LALT, ext(16)},
        {"Alt+P", SDLK_p, KMOD_LALT, ext(25)},
        {"Alt+A", SDLK_a, KMOD_RALT, ext(30)},
        {"Alt+L", SDLK_l, KMOD_LALT, ext(38)},
        {"Alt+Z", SDLK_z, KMOD_LALT, ext(44)},
        {"Alt+M", SDLK_m, KMOD_LALT, ext(50)},
        {"Alt+Shift+X", SDLK_x, KMOD_LALT | KMOD_LSHIFT, ext(45)},
        {"Alt+F on a Cyrillic layout", 0x430, KMOD_LALT, ext(33), SDL_SCANCODE_F},
        {"AltGr+Q types", SDLK_q, KMOD_LCTRL | KMOD_RALT, none},
        {"plain letter types", SDLK_a, 0, none},
        {"Up", SDLK_UP, 0, ext(72)},
        {"Down", SDLK_DOWN, 0, ext(80)},
        {"Left", SDLK_LEFT, 0, ext(75)},
        {"Right", SDLK_RIGHT, 0, ext(77)},
        {"Home", SDLK_HOME, 0, ext(71)},
        {"End", SDLK_END, 0, ext(79)},
        {"PgUp", SDLK_PAGEUP, 0, ext(73)},
        {"PgDn", SDLK_PAGEDOWN, 0, ext(81)},
        {"Ins", SDLK_INSERT, 0, ext(82)},
        {"Del", SDLK_DELETE, 0, ext(83)},
        {"F2", SDLK_F2, 0, ext(60)},
        {"F10", SDLK_F10, 0, ext(68)},
        {"F1", SDLK_F1, 0, help},
        {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, help},
        {"F12", SDLK_F12, 0, screenshot},
        {"Shift+F12", SDLK_F12, KMOD_RSHIFT, screenshot},
        {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, ext(115)},
        {"Ctrl+Right", SDLK_RIGHT, KMOD_RCTRL, ext(116)},
        {"Ctrl+End", SDLK_END, KMOD_LCTRL, ext(117)},
        {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, ext(119)},
        {"Ctrl+Break", SDLK_PAUSE, KMOD_LCTRL, ext(0)},
        {"keypad Up", SDLK_KP_8, 0, ext(72)},
        {"keypad End", SDLK_KP_1, 0, ext(79)},
        {"keypad Ctrl+End", SDLK_KP_1, KMOD_LCTRL, ext(117)},
        {"keypad Del", SDLK_KP_PERIOD, 0, ext(83)},
        {"keypad digit with NumLock types", SDLK_KP_8, KMOD_NUM, none},
        {"F11", SDLK_F11, 0, toggle},
        {"Alt+Enter", SDLK_RETURN, KMOD_LALT, toggle},
        {"Shift", SDLK_LSHIFT, KMOD_LSHIFT, none},
    };
    for (const Row& r : rows)
        EXPECT_EQ(map_key(r.key, r.mod, r.scan), r.want) << r.name;
}

TEST(KeyMapping, TypedCharactersToCodePage) {
    struct Row {
        char32_t c;
        std::optional<std::uint8_t> want;
    };
    // Accented letters and blocks map to their places in code page 437, such as U+00C7 to 128.
    // Anything below 32, and 127, is refused even where the page has a symbol there, since those
    // codes would read as control keys.
    const std::vector<Row> rows = {
        {U' ', 32},
        {U'a', 97},
        {U'~', 126},
        {U'\x7f', std::nullopt},
        {U'\t', std::nullopt},
        {U'\u00C7', 128},
        {U'\u00E9', 130},
        {U'\u00DF', 225},
        {U'\u2588', 219},
        {U'\u00A0', 255},
        {U'\u263A', std::nullopt}, // code 1 is Ctrl+A
        {U'\u2302', std::nullopt}, // code 127, the delete control character
        {U'\u20AC', std::nullopt},
        {U'\uFFFD', std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(character_code(r.c), r.want) << "U+" << std::hex << int(r.c);
}

TEST(KeyMapping, DecodesUtf8) {
    struct Row {
        const char* text;
        std::u32string want;
    };
    // Each byte that cannot be part of a valid sequence becomes one U+FFFD, and decoding resumes
    // at the next byte: the surrogate's three bytes give three marks, and the bracket after a lone
    // 0xC3 survives.
    const std::vector<Row> rows = {
        {"a\xC3\xA9\xE2\x82\xAC", U"a\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3", U"\uFFFD"},                     // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"\xC3(", U"\uFFFD("},
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    for (const Row& r : rows)
        EXPECT_EQ(decode_utf8(r.text), r.want) << r.text;
}

TEST(KeyMapping, KeepsOnlyWellFormedUtf8ForTheWindow) {
    struct Row {
        std::string text, want;
    };
    const auto times = [](int n, const std::string& text) {
        std::string out;
        for (int k = 0; k < n; ++k)
            out += text;
        return out;
    };
    // The UTF-8 bytes of U+FFFD.
    const std::string replacement = "\xEF\xBF\xBD";
    // Each repeat is 6 bytes, a two-byte and a four-byte character, so the text runs to 1800
    // bytes.
    const std::string long_text = times(300, "\xC3\xA9\xF0\x9F\x98\x80"); // past any buffer
    // Valid text must come back byte for byte, and only the bad bytes are replaced. In the third
    // row 0x82 is a continuation byte with no lead before it; in the last, a lead byte is cut off
    // right at the end of the long text.
    const std::vector<Row> rows = {
        {"", ""},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"caf\x82.qpx", "caf" + replacement + ".qpx"},
        {"\xF8\x88\x80\x80\x80!", times(5, replacement) + "!"}, // five bytes: no UTF-8
        {long_text + "\xC3", long_text + replacement},
    };
    // Only the failure message is shortened to 20 bytes; the comparison covers the full text.
    for (const Row& r : rows)
        EXPECT_EQ(valid_utf8(r.text), r.want) << r.text.substr(0, 20);
}

} // namespace
} // namespace cellpaint
