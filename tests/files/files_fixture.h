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
#include "picture/picture.h"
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

// A picture of `n` cells per side whose cell (x, y) holds (x + 2y) mod 16, with a palette
// unlike the default one.
inline PictureData sample_picture(int n) {
    PictureData picture;
    picture.grid_size = n;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            picture.cells.push_back(static_cast<std::int16_t>((x + 2 * y) % 16));
    for (int k = 0; k < 16; ++k)
        picture.palette[k] = static_cast<float>(65536 * (63 - k) + 256 * (2 * k) + 3 * k);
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
            state.palette[k] = default_palette[k];
            platform.screen.set_palette_entry(
                k, static_cast<std::int32_t>(round_half_even(default_palette[k])));
        }
        draw_grid_lines(state);
    }

    // The exit status of an operation that ends the program, or -1 when it returned.
    template <typename Operation> int run(Operation operation) { return status_of(operation); }

    std::string row_text(int row, int length = prompt_columns) const {
        return text_at(platform.screen.pixels(), row, 1, length);
    }
    int pixel(int x, int y) const { return platform.screen.get_pixel(x, y); }

    // The picture the state holds, in the file's terms.
    PictureData picture() const {
        PictureData p;
        p.grid_size = state.grid_size();
        for (int x = 0; x < p.grid_size; ++x)
            for (int y = 0; y < p.grid_size; ++y)
                p.cells.push_back(state.cells[x][y]);
        p.palette = state.palette;
        return p;
    }
    void set_picture(const PictureData& p) {
        ASSERT_TRUE(state.set_grid_size(p.grid_size));
        for (int x = 0; x < p.grid_size; ++x)
            for (int y = 0; y < p.grid_size; ++y)
                state.cells[x][y] = p.cell(x, y);
        state.palette = p.palette;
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
