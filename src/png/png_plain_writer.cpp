// The PNG writer where libpng is not at hand (the web page), in plain C++: palette images with
// stored deflate blocks, which every reader takes; a 640 x 480 screen is about 150 KB, a
// 100 x 100 picture under 6 KB.

#include <algorithm>
#include <array>

#include "png/plain_parts.h"
#include "png/png_codec.h"

namespace cellpaint::png {

namespace {

using plain::crc_table;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
           std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < out.size(); ++i)
        crc = crc_table[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    put32(out, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks: no compression, so no dictionary to get wrong.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> data) {
    constexpr std::size_t block = 65535;
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(block, data.size() - at);
        const bool last = at + n == data.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, b << 16 | a);
    return out;
}

} // namespace

Encoding encode_indexed(int width, int height, std::span<const std::uint8_t> indices,
                        std::span<const Rgb> palette) {
    Encoding result;
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 16 ||
        indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        result.error = "invalid image";
        return result;
    }
    for (const std::uint8_t index : indices)
        if (index >= palette.size()) {
            result.error = "index outside the palette";
            return result;
        }
    // Each row: filter type 0, then two indices a byte, the high nibble first.
    const std::size_t row_bytes = 1 + (static_cast<std::size_t>(width) + 1) / 2;
    std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * row_bytes + 1;
        const std::uint8_t* source = indices.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x / 2] |= static_cast<std::uint8_t>(source[x] << (x % 2 ? 0 : 4));
    }
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(),
                  {4, 3, 0, 0, 0}); // depth 4, palette, deflate, filters, no interlace
    std::vector<std::uint8_t> colours;
    for (const Rgb& c : palette)
        colours.insert(colours.end(), {c.red, c.green, c.blue});

    auto& out = result.bytes;
    out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(out, "IHDR", header);
    chunk(out, "PLTE", colours);
    chunk(out, "IDAT", zlib_stored(raw));
    chunk(out, "IEND", {});
    return result;
}

} // namespace cellpaint::png
