// The whole program on the scripted host, its clock virtual, driven by steps decoded from the
// input; the run ends when the input does. Besides not failing:
// - at every mouse reading the grid size is 2..100, every cell and undo value and the drawing
//   colour are 0..15, and no file is open (commands close their files before they return);
// - the run ends normally (status 0), never with an error report;
// - every screen pixel holds a colour index 0..15, and the run leaves no file descriptor open.
// Every file access of a run is confined to a fresh directory of its own, whatever names are
// typed ("/" and ".." included), so no run touches a file outside it or sees another's files.
// Writes outside the screen and the cell tables are the sanitizers' part (the build checks
// array indices too).
//
// Each step starts with one byte whose range says what it is:
//   00..7f  mouse reading: buttons = byte & 7, region = byte >> 3; two 16-bit words place it
//   80..bf  a key from a short list of the keys the questions use
//   c0      any character key: the next byte is its code
//   c1      any extended key: the next byte is its scan code
//   c8..cf  idle time: 10 ms to 30 s
//   d0      a request to close the window
// Bytes of other ranges are passed over: they are kept for steps still to come (files put on
// disk before the start, the command line), so inputs kept now keep their meaning.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/startup.h"
#include "fuzz_support.h"
#include "host/scripted/scripted_host.h"
#include "picture/layout.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/file_system.h"
#include "platform/font_8x16.h"
#include "platform/keys.h"
#include "state_checks.h"
#include "support/screen_text.h"

namespace cellpaint::fuzz {
namespace {

namespace keys = cellpaint::keys;

// Readings land in the whole screen or in one of its working regions, so that short inputs
// reach each of them; the grid, where most work happens, gets the most.
constexpr std::array<Rect, 16> regions = {{
    {0, 0, RasterScreen::width - 1, RasterScreen::height - 1},
    {0, 0, RasterScreen::width - 1, RasterScreen::height - 1},
    grid_area,
    grid_area,
    grid_area,
    grid_area,
    {colour_bar.left, colour_bar.top, RasterScreen::width - 1, colour_bar.bottom},
    {colour_bar.left, colour_bar.top, RasterScreen::width - 1, colour_bar.bottom},
    menu_bar,
    menu_bar,
    menu_panel,
    menu_panel,
    {undo_strip.left + 1, undo_strip.top, undo_strip.right, RasterScreen::height - 1},
    {tool_area.left, tool_area.top, RasterScreen::width - 1, RasterScreen::height - 1},
    colour_swatch,
    preview_frame(max_grid_size),
}};

// The keys of the questions: the characters of numbers, names and yes-or-no answers, then the
// keys that edit a line, end it, or break off, and a few that only beep.
constexpr std::string_view common_characters = "0123456789-+.,&HOED \"yYnNaqpx/\\:";
// clang-format off
constexpr std::array<Key, 32> common_keys = {{
    keys::enter, keys::enter, keys::enter, keys::enter, keys::backspace, keys::tab, keys::esc,
    keys::del, keys::left, keys::right, keys::home, keys::end, keys::ins, keys::ctrl_left,
    keys::ctrl_right, keys::up, keys::down, keys::f1, keys::ctrl('E'), keys::ctrl('U'),
    keys::ctrl('G'), keys::ctrl('J'), keys::ctrl('T'), keys::ctrl_c, keys::ctrl_break,
    keys::ctrl_end, keys::character(255), keys::character(127), keys::character(1),
    keys::shift_tab, keys::ctrl_home, keys::alt('F'),
}};
// clang-format on
static_assert(common_characters.size() == 32);

constexpr std::array<double, 8> idle_seconds = {0.01, 0.05, 0.1, 0.3, 0.5, 1, 2, 30};

// What a run starts with besides its script; the command line stays empty until picture
// files exist.
struct Run {
    std::vector<std::string> arguments;
};

Run decode(Bytes& bytes, ScriptedHost& host) {
    Run run;
    while (!bytes.empty()) {
        const std::uint8_t step = bytes.byte();
        if (step < 0x80) {
            const Rect& r = regions[step >> 3];
            const int x = r.left + bytes.word() % (r.right - r.left + 1);
            const int y = r.top + bytes.word() % (r.bottom - r.top + 1);
            host.reading(step & 7, x, y);
        } else if (step < 0xa0) {
            host.key(keys::character(static_cast<std::uint8_t>(common_characters[step - 0x80])));
        } else if (step < 0xc0) {
            host.key(common_keys[step - 0xa0]);
        } else if (step == 0xc0) {
            const std::uint8_t code = bytes.byte();
            host.key(code != 0 ? keys::character(code) : keys::ctrl_break);
        } else if (step == 0xc1) {
            host.key(keys::extended(bytes.byte()));
        } else if (step >= 0xc8 && step <= 0xcf) {
            host.idle(idle_seconds[step - 0xc8]);
        } else if (step == 0xd0) {
            host.close();
        }
    }
    return run;
}

// Besides the grid size, the tables and the drawing colour.
class CheckingHost : public StateCheckingHost {
  protected:
    void on_reading(const ProgramState& s) override {
        check(cells_in_range(s.picture().cells()), "every cell holds a colour index 0..15");
        check(cells_in_range(s.undo_cells), "every undo value is a colour index 0..15");
        check(within(s.current_colour, 0, 15), "the drawing colour is a colour index 0..15");
    }
};

// Whether text row `row` of the frame starts with `text`, in the console's colours.
bool row_starts_with(const Frame& frame, int row, std::string_view text) {
    for (std::size_t n = 0; n < text.size(); ++n) {
        const Glyph& glyph = glyph_for(static_cast<std::uint8_t>(text[n]));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool ink = glyph[y] & (0x80 >> x);
                if (frame.pixel(8 * static_cast<int>(n) + x, 16 * (row - 1) + y) != (ink ? 15 : 0))
                    return false;
            }
    }
    return true;
}

void describe_report(const Frame& frame) {
    for (int row = 3; row <= RasterScreen::text_rows; ++row)
        if (row_starts_with(frame, row, "Hit any key to return to system"))
            std::fprintf(stderr, "error report: %s\n",
                         testing::text_at(frame.pixels.data(), row - 2, 1, 60).c_str());
}

} // namespace
} // namespace cellpaint::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellpaint;
    using fuzz::check;

    // Long runs find nothing short ones miss and only slow the search down.
    if (size > 8192) return 0;
    static fuzz::Sandbox sandbox;
    const FileRoot root = sandbox.fresh_root();
    const int descriptors_before = fuzz::open_descriptors();
    int status = 0;
    {
        fuzz::CheckingHost host;
        fuzz::Bytes bytes(data, size);
        const fuzz::Run run = fuzz::decode(bytes, host);
        // No recovery directory: an abrupt end keeps nothing anywhere.
        status = run_program(host, run.arguments, root, StartChoices{},
                             [&](const ProgramState& state) { host.watch(state); });
        const Frame& frame = host.last_frame();
        if (status != 0) fuzz::describe_report(frame);
        check(status == 0, "the program ends normally, without an error report");
        for (const std::uint8_t pixel : frame.pixels)
            check(pixel <= 15, "every screen pixel holds a colour index 0..15");
    }
    check(fuzz::open_descriptors() == descriptors_before, "a run leaves no file descriptor open");
    return 0;
}
