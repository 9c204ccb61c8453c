#pragma once

// What the plain PNG codec's writer and reader share (png_plain_writer.cpp,
// png_plain_reader.cpp, png_inflate.cpp); nothing outside png/ uses it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cellpaint::png::plain {

// The check value of PNG chunks and zlib's CRC-32.
inline constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// Why an image cannot be read; thrown inside the reader only, caught where decoding ends.
struct Damage {
    const char* why;
};

// Appends to `out` what the zlib stream `in` inflates to, until `out` holds `limit` bytes or
// the stream ends; throws Damage for a stream that is not sound, "the image data ends early"
// where it is cut short.
void inflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::size_t limit);

} // namespace cellpaint::png::plain
