#pragma once

// What every fuzz target shares: the entry point libFuzzer calls, a reader over the input
// bytes, and the check that turns a broken property into a crash the fuzzer keeps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace cellpaint::fuzz {

// Stops the run with a message: libFuzzer saves the input as a crash, a replay test fails.
inline void check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

// Takes the input from the front; past its end every byte reads as 0.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return next_ >= size_; }
    std::uint8_t byte() { return empty() ? 0 : data_[next_++]; }
    std::uint16_t word() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

// One directory per fuzzing process, under the system's temporary directory; each run gets a
// fresh, empty folder in it.
class Sandbox {
  public:
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cellpaint-fuzz-XXXXXX");
        check(::mkdtemp(pattern.data()) != nullptr, "a temporary directory can be made");
        base_ = pattern;
    }
    ~Sandbox() {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The run's folder, emptied; files put there before the run are the only ones it sees.
    std::filesystem::path fresh_folder() {
        const std::filesystem::path run = base_ / "run";
        std::filesystem::remove_all(run);
        std::filesystem::create_directory(run);
        return run;
    }
    FileRoot fresh_root() { return FileRoot::confined_to(fresh_folder()); }

  private:
    std::filesystem::path base_;
};

inline int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A PNG's bytes with the check value of each whole chunk after the signature recomputed, so
// that mutations reach past the checks into the chunks themselves.
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 255] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The bytes with the check value of each whole chunk after the signature recomputed.
inline std::vector<std::uint8_t> with_right_checks(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) break;
        const std::uint32_t crc = crc32(bytes.data() + at + 4, length + 4);
        for (int k = 0; k < 4; ++k)
            bytes[at + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        at += length + 12;
    }
    return bytes;
}

} // namespace cellpaint::fuzz
