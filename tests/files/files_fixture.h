#pragma once

// A picture session whose every file name resolves inside a directory of its own, removed
// afterwards with everything in it, so no test reads or writes a file elsewhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/picture_file.h"
#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "support/program_end.h"
#include "support/screen_text.h"

namespace cellpaint::testing {

using Bytes = std::vector<std::uint8_t>;

class Folder {
  public:
    Folder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "cellpaint-files-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary directory");
        path_ = name;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    FileRoot root() const { return FileRoot::confined_to(path_); }

    void put(const std::string& name, const Bytes& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        std::ofstream out(*this / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes get(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool has(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(*this / name));
    }
    // Every entry below the top, by relative path: where a stray file would show.
    std::set<std::string> entries() const {
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            result.insert(std::filesystem::relative(entry.path(), path_).string());
        return result;
    }

  private:
    std::string path_;
};

// A picture of `n` cells per side in the default palette, its cells given column by column
// (the rest 0).
inline Picture picture_with_cells(int n, const std::vector<std::int16_t>& cells = {}) {
    Picture picture;
    if (!picture.set_grid_size(n)) throw std::invalid_argument("no such grid size");
    for (std::size_t i = 0; i < cells.size(); ++i)
        picture.set_cell(static_cast<int>(i) / n, static_cast<int>(i) % n, cells[i]);
    return picture;
}

// The cells of the picture's size, column by column, as its file holds them.
inline std::vector<std::int16_t> cells_of(const Picture& picture) {
    std::vector<std::int16_t> cells;
    const int n = picture.grid_size();
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            cells.push_back(picture.cell(x, y));
    return cells;
}

// A picture of `n` cells per side whose cell (x, y) holds (x + 2y) mod 16, with a palette
// unlike the default one.
inline Picture sample_picture(int n) {
    Picture picture;
    if (!picture.set_grid_size(n)) throw std::invalid_argument("no such grid size");
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            picture.set_cell(x, y, static_cast<std::int16_t>((x + 2 * y) % 16));
    for (int k = 0; k < 16; ++k)
        picture.set_palette_entry(k, static_cast<float>(65536 * (63 - k) + 256 * (2 * k) + 3 * k));
    return picture;
}

struct FileSession {
    Folder folder;
    ScriptedHost host;
    Platform platform;
    ProgramState state{platform};

    // The state as start-up leaves it: the default palette, the 20 x 20 grid drawn;
    // `before_replace` runs right before a save replaces its file, to fail it there.
    explicit FileSession(std::function<int()> before_replace = nullptr)
        : platform(host, "", "", folder.root().with_before_replace(std::move(before_replace))) {
        for (int k = 0; k < 16; ++k) {
            state.edits.set_palette_entry(k, default_palette[k]);
            platform.screen.set_palette_entry(
                k, static_cast<std::int32_t>(round_half_even(default_palette[k])));
        }
        draw_grid_lines(state.screen, state.picture());
    }

    // The exit status of an operation that ends the program, or -1 when it returned.
    template <typename Operation> int run(Operation operation) { return status_of(operation); }

    std::string row_text(int row, int length = prompt_columns) const {
        return text_at(platform.screen.pixels(), row, 1, length);
    }
    int pixel(int x, int y) const { return platform.screen.get_pixel(x, y); }

    // As after a save or load of another picture: what is shown now has unsaved changes.
    void mark_unsaved() { state.document.saved_picture = {0}; }

    // The picture the state holds, in the file's terms: the cells beyond its size left out.
    Picture picture() const {
        Picture p;
        EXPECT_TRUE(p.set_grid_size(state.picture().grid_size()));
        for (int x = 0; x < p.grid_size(); ++x)
            for (int y = 0; y < p.grid_size(); ++y)
                p.set_cell(x, y, state.picture().cell(x, y));
        for (int k = 0; k < 16; ++k)
            p.set_palette_entry(k, state.picture().palette()[k]);
        return p;
    }
    void set_picture(const Picture& p) {
        ASSERT_TRUE(state.edits.set_grid_size(p.grid_size()));
        for (int x = 0; x < p.grid_size(); ++x)
            for (int y = 0; y < p.grid_size(); ++y)
                state.edits.set_cell(x, y, p.cell(x, y));
        for (int k = 0; k < 16; ++k)
            state.edits.set_palette_entry(k, p.palette()[k]);
    }
};

// How many files the test program holds open: a load or save must leave none behind.
inline int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Text the way a row shows it: `text` and blanks up to the prompt columns.
inline std::string shown(const std::string& text) {
    return text + std::string(prompt_columns - text.size(), ' ');
}

} // namespace cellpaint::testing
