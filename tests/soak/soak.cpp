// A long random session of the whole program on the scripted host: strokes, fills, undo, the
// colour bar and its questions, the circle tool, every menu item with answers picked at random
// (names with "/" and ".." among them), keys, idle time, closing the window and Ctrl+End. The
// program starts again whenever it ends, in one confined folder, so later starts open what
// earlier ones saved. Run under the sanitizers, any fault or leak stops it.
//
// usage: cellpaint_soak [--passes N] [--seed S]
//
// Besides not failing:
// - at every mouse reading the grid size is 2..100, the drawing colour 0..15 and no file is
//   open; at every 16th reading every cell and undo value is 0..15;
// - every start ends normally, leaving every screen pixel a colour index and no descriptor open;
// - the folder holds only pictures the program saved, each one whole with cells 0..15, and
//   nothing appears beside the folder.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/startup.h"
#include "files/picture_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/state_checks.h"
#include "host/scripted/scripted_host.h"
#include "picture/layout.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/keys.h"

namespace cellpaint::soak {
namespace {

using fuzz::cells_in_range;
using fuzz::check;
using fuzz::StateCheckingHost;
using fuzz::within;
namespace keys = cellpaint::keys;

// Answers for every question the program asks: yes and no, file types, names (some refused,
// some through the folder made for them, some climbing out of the root), numbers and junk.
// clang-format off
const std::array<std::string_view, 48> answers = {
    "y", "Y", "n", "N", "y", "n", "", "x",
    "qpx", "get", "qpx", "QPX", "",
    "a", "b", "pic", "d/x", "d/../c", "/e", "../f", "./a", "D/X", "d/", "x.y", "toolong12", "/",
    "a", "pic", "d/x",
    "0", "1", "7", "15", "16", "-1", "63", "64", "2", "10", "20", "25", "100", "101", "3.5",
    "99999", "abc", " 5", "-0",
};
// clang-format on

// clang-format off
constexpr std::array<Key, 20> loose_keys = {{
    keys::enter, keys::esc, keys::backspace, keys::tab, keys::del, keys::left, keys::right,
    keys::home, keys::end, keys::ins, keys::up, keys::down, keys::f1, keys::character('y'),
    keys::character('n'), keys::character('5'), keys::character('/'), keys::character(255),
    keys::ctrl('U'), keys::alt('F')}};
// clang-format on

// Makes passes on demand: a start's host asks for more whenever its script runs low, until
// the soak has made all it was asked for.
class Passes {
  public:
    Passes(long total, std::uint64_t seed) : total_(total), random_(seed) {}

    bool done() const { return made_ >= total_; }
    long made() const { return made_; }
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    int in(const Rect& r) { return r.left + 1 + below(r.right - r.left - 1); }
    int in_y(const Rect& r) { return r.top + 1 + below(r.bottom - r.top - 1); }

    void add_one(ScriptedHost& h) {
        ++made_;
        const int kind = below(1000);
        if (kind < 250) {
            stroke(h);
        } else if (kind < 300) {
            click(h, 1, in(undo_strip), in_y(undo_strip));
        } else if (kind < 350) {
            click(h, 1, in(colour_bar), in_y(colour_bar));
        } else if (kind < 390) {
            click(h, 3, in(colour_bar), in_y(colour_bar));
            answer(h, 3);
        } else if (kind < 440) {
            click(h, 1, in(tool_area), in_y(tool_area));
            click(h, 1, in(grid_area), in_y(grid_area));
            answer(h, 1);
        } else if (kind < 700) {
            menu_item(h);
        } else if (kind < 800) {
            h.key(loose_keys[below(loose_keys.size())]);
        } else if (kind < 850) {
            h.key(keys::character(static_cast<std::uint8_t>(below(256))));
        } else if (kind < 900) {
            constexpr std::array<double, 6> seconds = {0.01, 0.1, 0.5, 1, 2, 30};
            h.idle(seconds[below(seconds.size())]);
        } else if (kind < 995) {
            for (int n = below(6); n >= 0; --n)
                h.reading(below(4), below(RasterScreen::width), below(RasterScreen::height));
        } else if (kind < 998) {
            h.close();
        } else if (kind < 999) {
            h.key(below(2) ? keys::ctrl_c : keys::ctrl_break);
        } else {
            h.key(keys::ctrl_end);
        }
    }

  private:
    void click(ScriptedHost& h, int buttons, int x, int y) {
        h.reading(buttons, x, y).reading(0, x, y);
    }

    // The snapshot holds the answers back until a question waits for them, so no key poll on
    // the way takes them; the soak never looks at it.
    void answer(ScriptedHost& h, int count) {
        h.snapshot();
        for (int n = 0; n < count; ++n) {
            h.type(answers[below(answers.size())]);
            h.key(keys::enter);
        }
    }

    void stroke(ScriptedHost& h) {
        constexpr std::array<int, 4> buttons = {1, 1, 2, 3};
        const int b = buttons[below(buttons.size())];
        for (int n = 1 + below(6); n > 0; --n)
            h.reading(b, in(grid_area), in_y(grid_area));
        h.reading(0, 0, 0);
    }

    void menu_item(ScriptedHost& h) {
        click(h, 1, in(menu_bar), in_y(menu_bar));
        const MenuItem& item = menu_items[below(menu_items.size())];
        h.reading(1, in(item.box()), in_y(item.box()));
        answer(h, 1 + below(4));
        h.reading(0, 0, 0);
        // Mostly the menu is closed again, by the bar or by Esc; else later passes meet it open.
        const int close = below(4);
        if (close < 2) click(h, 1, in(menu_bar), in_y(menu_bar));
        if (close == 2) h.key(keys::esc).reading(0, 0, 0);
    }

    long total_;
    long made_ = 0;
    std::mt19937_64 random_;
};

// The host of one start: it tops its script up from the passes, and checks what the program
// holds whenever the program reads the mouse.
class SoakHost : public StateCheckingHost {
  public:
    explicit SoakHost(Passes& passes) : passes_(passes) {}

    PointerReading read_pointer() override {
        top_up();
        return StateCheckingHost::read_pointer();
    }
    std::optional<Key> take_key() override {
        top_up();
        return ScriptedHost::take_key();
    }
    std::optional<Key> peek_key() override {
        top_up();
        return ScriptedHost::peek_key();
    }
    void wait_for_input(double until) override {
        top_up();
        ScriptedHost::wait_for_input(until);
    }

  protected:
    // The tables are large: every 16th reading is enough to catch a stray value soon.
    void on_reading(const ProgramState& s) override {
        check(within(s.current_colour, 0, 15), "the drawing colour is a colour index 0..15");
        if (++readings_ % 16 != 0) return;
        check(cells_in_range(s.picture().cells()), "every cell holds a colour index 0..15");
        check(cells_in_range(s.undo_cells), "every undo value is a colour index 0..15");
    }

  private:
    void top_up() {
        if (steps_left() >= 64) return;
        forget_snapshots();
        while (steps_left() < 256 && !passes_.done())
            passes_.add_one(*this);
    }

    Passes& passes_;
    long readings_ = 0;
};

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file in the folder is a picture the program saved, whole.
void check_folder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory()) continue;
        // A name may end in "/", which saves the picture as ".qpx" in that folder.
        check(entry.is_regular_file() && entry.path().string().ends_with(".qpx"),
              "the folder holds picture files alone");
        const auto bytes = file_bytes(entry.path());
        const PictureDecoding decoding = decode_picture(bytes);
        // Saving over a larger picture leaves the old file's tail behind the new content.
        check(decoding.picture.has_value() &&
                  bytes.size() >= picture_file_size(decoding.picture->grid_size()),
              "every saved picture is whole");
        check(cells_in_range(decoding.picture->cells()),
              "every saved cell is a colour index 0..15");
    }
}

} // namespace
} // namespace cellpaint::soak

int main(int argc, char** argv) {
    using namespace cellpaint;
    using fuzz::check;
    long total = 1000000;
    std::uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--passes")
            total = std::atol(argv[i + 1]);
        else if (option == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--passes N] [--seed S]\n", argv[0]);
            return 2;
        }
    }

    const auto began = std::chrono::steady_clock::now();
    fuzz::Sandbox sandbox;
    const std::filesystem::path folder = sandbox.fresh_folder();
    std::filesystem::create_directory(folder / "d");
    const FileRoot root = FileRoot::confined_to(folder);
    soak::Passes passes(total, seed);
    long starts = 0;
    const int descriptors = fuzz::open_descriptors();
    while (!passes.done()) {
        soak::SoakHost host(passes);
        // Now and then a start opens a picture an earlier one saved.
        std::vector<std::string> arguments;
        if (passes.below(4) == 0) arguments = {passes.below(2) ? "pic.qpx" : "d/x.qpx"};
        const int status = run_program(host, arguments, root, StartChoices{},
                                       [&](const ProgramState& state) { host.watch(state); });
        ++starts;
        check(status == 0, "every start ends normally, without an error report");
        for (const std::uint8_t pixel : host.last_frame().pixels)
            check(pixel <= 15, "every screen pixel holds a colour index 0..15");
        check(fuzz::open_descriptors() == descriptors, "a start leaves no file descriptor open");
        soak::check_folder(folder);
        check(std::distance(std::filesystem::directory_iterator(folder.parent_path()),
                            std::filesystem::directory_iterator()) == 1,
              "nothing appears beside the folder");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%ld passes in %ld starts, %.1f s\n", passes.made(), starts, seconds);
    return 0;
}
