// Arbitrary bytes as a picture or palette file, brought in the way a user brings one: named on
// the command line, or through the menu's Open. The first input byte says how, the rest is the
// file:
//   bit 0  the file is a palette file (".get", opened from the menu), else a picture (".qpx")
//   bit 1  a picture is opened from the menu, else it is named on the command line
//   bit 2  the menu's Open comes after a start from a picture of its own (cells 0..15 in a
//          pattern, a palette of its own), else after an empty start
// Besides not failing:
// - a file the loader takes is what the program then holds: its size, its cells (any value,
//   from the file's own bytes), its palette; nothing else changes, and every cell that did not
//   come from the file is 0..15;
// - a refused file changes nothing: size, cells, undo values, palette and name are as before;
// - the grid size is 2..100 and no file is open at every mouse reading, the run ends normally,
//   every screen pixel is a colour index and no file descriptor is left open.

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "editor/startup.h"
#include "files/picture_file.h"
#include "fuzz_support.h"
#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "state_checks.h"

namespace cellpaint::fuzz {
namespace {

// What a file may change, as the program holds it.
struct Held {
    int grid_size = 0;
    CellTable cells{};
    CellTable undo_cells{};
    std::array<std::uint32_t, 16> palette{}; // bit patterns, so -0 and 0 differ
    std::string file_name;
    bool operator==(const Held&) const = default;
};

Held held_by(const ProgramState& s) {
    Held held;
    held.grid_size = s.picture().grid_size();
    held.cells = s.picture().cells();
    held.undo_cells = s.undo_cells;
    for (int k = 0; k < 16; ++k)
        held.palette[k] = std::bit_cast<std::uint32_t>(s.picture().palette()[k]);
    held.file_name = s.document.file_name;
    return held;
}

// The file's fields read straight from its bytes, a byte past the end as 0.
struct RawFile {
    std::span<const std::uint8_t> bytes;
    std::uint32_t byte(std::size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
    std::int16_t int16(std::size_t at) const {
        return static_cast<std::int16_t>(byte(at) | byte(at + 1) << 8);
    }
    std::uint32_t bits32(std::size_t at) const {
        return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    }
};

// Whether every cell of `table` outside the n x n corner is 0..15.
bool rest_in_range(const CellTable& table, int n) {
    for (int x = 0; x < max_grid_size; ++x)
        for (int y = 0; y < max_grid_size; ++y)
            if ((x >= n || y >= n) && !within(table[x][y], 0, 15)) return false;
    return true;
}

// The picture a start from a picture of its own shows: every colour, a palette that is not
// the default one, an odd size.
std::vector<std::uint8_t> base_picture() {
    Picture picture;
    (void)picture.set_grid_size(25);
    for (int x = 0; x < 25; ++x)
        for (int y = 0; y < 25; ++y)
            picture.set_cell(x, y, static_cast<std::int16_t>((x * 3 + y) % 16));
    for (int k = 0; k < 16; ++k)
        picture.set_palette_entry(k, static_cast<float>(65536 * (k % 4) + 256 * k + 63 - k));
    return encode_picture(picture);
}

// Records what the program holds at its first and at its latest mouse reading.
class WatchingHost : public StateCheckingHost {
  public:
    Held first;
    Held latest;
    int readings() const { return readings_; }

  protected:
    void on_reading(const ProgramState& s) override {
        (readings_++ == 0 ? first : latest) = held_by(s);
    }

  private:
    int readings_ = 0;
};

void put_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(out), "the file can be put in the run's folder");
}

} // namespace
} // namespace cellpaint::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellpaint;
    using namespace cellpaint::fuzz;

    if (size == 0) return 0;
    const bool palette_file = data[0] & 1;
    const bool from_menu = palette_file || (data[0] & 2);
    const bool from_picture = from_menu && (data[0] & 4);
    const RawFile file{std::span(data + 1, size - 1)};

    static Sandbox sandbox;
    const std::filesystem::path folder = sandbox.fresh_folder();
    const char* extension = palette_file ? ".get" : ".qpx";
    put_file(folder / (std::string("fuzz") + extension), file.bytes);
    if (from_picture) put_file(folder / "base.qpx", base_picture());

    const int descriptors_before = open_descriptors();
    WatchingHost host;
    host.reading(0, 0, 0);
    if (from_menu) {
        // The menu bar, then Open with the file's type and name; the snapshot holds the keys
        // back until the question waits, so the menu's own key poll does not take them.
        host.reading(1, 500, 133).reading(0, 0, 0);
        host.reading(1, 500, 229).snapshot().type(palette_file ? "get\rfuzz\r" : "qpx\rfuzz\r");
        host.reading(0, 0, 0).reading(0, 0, 0);
    }
    std::vector<std::string> arguments;
    if (!from_menu) arguments = {"fuzz.qpx"};
    if (from_picture) arguments = {"base.qpx"};
    const int status = run_program(host, arguments, FileRoot::confined_to(folder), StartChoices{},
                                   [&](const ProgramState& state) { host.watch(state); });
    check(status == 0, "the program ends normally, without an error report");
    check(host.script_exhausted(), "the run takes its whole script");
    for (const std::uint8_t pixel : host.last_frame().pixels)
        check(pixel <= 15, "every screen pixel holds a colour index 0..15");
    check(open_descriptors() == descriptors_before, "a run leaves no file descriptor open");

    // On the command line the file is the first thing held; from the menu, what the start held
    // is the state before it.
    Held before;
    if (from_menu) {
        check(host.readings() >= 2, "the menu's Open ran between two readings");
        before = host.first;
    } else {
        before.grid_size = 20;
        for (int k = 0; k < 16; ++k)
            before.palette[k] = std::bit_cast<std::uint32_t>(default_palette[k]);
    }
    const Held& after = from_menu ? host.latest : host.first;
    check(rest_in_range(before.cells, 0) && rest_in_range(before.undo_cells, 0),
          "the start holds colour indices alone");

    Held expected = before;
    const bool taken = palette_file ? decode_palette(file.bytes).palette.has_value()
                                    : decode_picture(file.bytes).picture.has_value();
    if (taken) {
        const std::size_t palette_at =
            palette_file ? 0 : picture_file_size(file.int16(0)) - palette_block_size;
        // A file cut off before its palette ends leaves the palette shown.
        if (file.bytes.size() >= palette_at + palette_block_size)
            for (int k = 0; k < 16; ++k)
                expected.palette[k] = file.bits32(palette_at + 4 * static_cast<std::size_t>(k));
        if (!palette_file) {
            const int n = file.int16(0);
            check(within(n, min_grid_size, max_grid_size), "a picture taken has a size 2..100");
            expected.grid_size = n;
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y) {
                    const auto value = file.int16(2 + 2 * static_cast<std::size_t>(x * n + y));
                    expected.cells[x][y] = value;
                    if (!from_menu) expected.undo_cells[x][y] = value;
                }
            check(rest_in_range(after.cells, n), "cells not from the file are 0..15");
        }
        // A name typed from the menu is used as it is; the command line's comes upper-cased. A
        // palette keeps the picture's name.
        if (!palette_file) expected.file_name = from_menu ? "fuzz" : "FUZZ";
        check(after == expected, "a file taken is what the program holds");
    } else {
        // The command line's picture that cannot be loaded is never saved over by accident.
        if (!from_menu) expected.file_name = "";
        check(after == expected, "a refused file changes nothing");
    }
    return 0;
}
