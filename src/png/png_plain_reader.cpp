// The PNG reader where libpng is not at hand (the web page), in plain C++: every standard
// image (all colour types and bit depths, interlaced or not) to the same samples as libpng with
// the transformations png_codec.cpp asks of it; its words for a damaged image are its own.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "png/plain_parts.h"
#include "png/png_codec.h"

namespace cellpaint::png {

namespace {

using plain::crc_table;
using plain::Damage;

// Turns the bytes of a PNG file into rows of samples and hands them to an ImageSink. decode checks
// the signature and calls read_png, which walks the chunks through chunk_at, gives the sink the
// finished header, joins and inflates the image data, then undoes the row filters pass by pass.
// The sink gets one header call first and then one pixels call for each row of each pass, and a
// false from either ends the work as stopped. Bad input is thrown as Damage from wherever it is
// noticed, and decode turns it into a failed Decoding.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The type and data are views into the caller's bytes, so a Chunk must not outlive them. end is
// the offset just past the check sum, where the next chunk starts, and holds only when whole is
// true.
struct Chunk {
    std::string_view type;
    std::span<const std::uint8_t> data;
    std::size_t end = 0;
    bool whole = false;
};

// The chunk at `at`; not whole where the bytes end inside it.
Chunk chunk_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    Chunk chunk;
    // Twelve bytes are the length, type and check sum of a chunk without data. The caller must
    // keep at no greater than bytes.size(), or the unsigned subtraction wraps.
    if (bytes.size() - at < 12) return chunk;
    const std::uint32_t length = be32(bytes.data() + at);
    if (length > 0x7FFFFFFFu) throw Damage{"a chunk is too long"};
    // Set before the length is tested, so that a chunk cut off in its data still shows its type;
    // read_png needs this to notice an IDAT that the file ends inside.
    chunk.type = {reinterpret_cast<const char*>(bytes.data() + at + 4), 4};
    if (bytes.size() - at - 12 < length) return chunk;
    chunk.data = bytes.subspan(at + 8, length);
    chunk.end = at + 12 + length;
    chunk.whole = true;
    std::uint32_t crc = 0xFFFFFFFFu;
    // The check sum covers the type and the data but not the length field. With length 0 the loop
    // runs over just the four type bytes.
    for (std::size_t i = at + 4; i < at + 8 + length; ++i)
        crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    if ((crc ^ 0xFFFFFFFFu) != be32(bytes.data() + at + 8 + length))
        throw Damage{"a chunk's check sum is wrong"};
    return chunk;
}

// 16-bit samples to 8 as libpng rounds them.
std::uint8_t scaled_16(unsigned v) {
    // Gives v / 257 to the nearest whole number without dividing: the high byte is the first
    // guess, and the shifted term corrects it by -1, 0 or 1. For 0x00FF the guess 0 gains 383 *
    // 65535 >> 24 = 1; for 0xFF00 the guess 255 gains -1 and becomes 254. The negative case relies
    // on the right shift keeping the sign.
    int high = static_cast<int>(v >> 8);
    high += ((static_cast<int>(v & 255) - high + 128) * 65535) >> 24;
    return static_cast<std::uint8_t>(high);
}

struct Pass {
    int x0, y0, dx, dy;
};
// In the order the passes are stored, which must stay as it is, since the rows are taken from the
// inflated bytes one after another.
constexpr std::array<Pass, 7> adam7 = {{{0, 0, 8, 8},
                                        {4, 0, 8, 8},
                                        {0, 4, 4, 8},
                                        {2, 0, 4, 4},
                                        {0, 2, 2, 4},
                                        {1, 0, 2, 2},
                                        {0, 1, 1, 2}}};

Decoding read_png(std::span<const std::uint8_t> bytes, ImageSink& sink) {
    Decoding result;
    Chunk chunk = chunk_at(bytes, 8);
    if (!chunk.whole || chunk.type != "IHDR" || chunk.data.size() != 13)
        throw Damage{"no image header"};
    const std::uint8_t* h = chunk.data.data();
    const std::uint32_t width = be32(h), height = be32(h + 4);
    const int depth = h[8], type = h[9];
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        throw Damage{"invalid image sides"};
    const bool depth_ok = type == 0
                              ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
                          : type == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                          : type == 2 || type == 4 || type == 6 ? depth == 8 || depth == 16
                                                                : false;
    if (!depth_ok || h[10] != 0 || h[11] != 0 || h[12] > 1) throw Damage{"an invalid image header"};
    const int channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;

    Header header;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.interlaced = h[12] == 1;
    header.bits_per_pixel = depth * channels;
    header.indexed = type == 3;
    // Kept at the file's own depth, because it is compared with samples before they are widened to
    // 8 bits.
    std::optional<std::array<unsigned, 3>> transparent;
    // Held aside until the chunk walk is over, so the alphas reach the palette whichever of the
    // two chunks comes first.
    std::vector<std::uint8_t> palette_alpha;
    std::size_t at = chunk.end;
    for (;;) {
        chunk = chunk_at(bytes, at);
        if (!chunk.whole) throw Damage{"the file ends early"};
        if (chunk.type == "IDAT") break;
        if (chunk.type == "IEND") throw Damage{"too little image data"};
        const auto data = chunk.data;
        if (chunk.type == "PLTE") {
            // An indexed image may not have more colours than its depth can number: at depth 2,
            // five entries (15 bytes) are refused.
            if (data.empty() || data.size() % 3 != 0 || data.size() > 3 * 256 ||
                (header.indexed && data.size() / 3 > (1u << depth)))
                throw Damage{"an invalid palette"};
            header.palette.clear();
            for (std::size_t k = 0; k < data.size(); k += 3)
                header.palette.push_back({data[k], data[k + 1], data[k + 2], 255});
        } else if (chunk.type == "tRNS") {
            if (type == 3) {
                palette_alpha.assign(data.begin(), data.end());
            } else if ((type == 0 && data.size() == 2) || (type == 2 && data.size() == 6)) {
                std::array<unsigned, 3> colour{};
                // Each value is stored as two bytes, high one first, whatever the depth; the mask
                // drops bits that no sample could have.
                for (std::size_t k = 0; k < data.size() / 2; ++k)
                    colour[k] = (data[2 * k] << 8 | data[2 * k + 1]) & ((1u << depth) - 1);
                if (type == 0) colour[1] = colour[2] = colour[0];
                transparent = colour;
            }
        } else if (chunk.type[0] >= 'A' && chunk.type[0] <= 'Z' && chunk.type != "IHDR") {
            // A capital first letter marks a chunk that a reader must understand to show the
            // image. Other unknown chunks are passed over, as is a repeated IHDR.
            throw Damage{"an unknown critical chunk"};
        }
        at = chunk.end;
    }
    if (header.indexed) {
        if (header.palette.empty()) throw Damage{"no palette"};
        // Entries without an alpha of their own stay at 255, and surplus alphas are ignored.
        for (std::size_t k = 0; k < header.palette.size() && k < palette_alpha.size(); ++k)
            header.palette[k].alpha = palette_alpha[k];
    } else {
        // A palette in a true-colour image is only a suggestion, so the sink sees one only for
        // indexed images.
        header.palette.clear();
    }
    if (!sink.header(header)) {
        result.failure = Failure::stopped;
        return result;
    }

    // What the compressed rows inflate to: each row of each pass a filter byte and its bytes.
    const std::array<Pass, 7> one_pass = {{{0, 0, 1, 1}}};
    const auto& passes = header.interlaced ? adam7 : one_pass;
    const int pass_count = header.interlaced ? 7 : 1;
    std::uint64_t needed = 0;
    for (int p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[static_cast<std::size_t>(p)];
        // Rounds up the columns from x0 on in steps of dx. In the second interlaced pass (x0 4, dx
        // 8) a width of 5 gives 8 / 8 = 1 column, and a width of 4 gives 7 / 8 = 0.
        const std::uint64_t columns = (width + pass.dx - 1 - pass.x0) / pass.dx;
        const std::uint64_t rows = (height + pass.dy - 1 - pass.y0) / pass.dy;
        // A pass without pixels has no bytes at all, not even filter bytes, so both this loop and
        // the one that reads the rows must skip it.
        if (columns == 0 || rows == 0) continue;
        needed +=
            rows * (1 + (columns * static_cast<std::uint64_t>(header.bits_per_pixel) + 7) / 8);
    }
    if (needed > (std::uint64_t{1} << 30)) throw Damage{"too large an image"};
    std::vector<std::uint8_t> compressed;
    bool cut = false;
    // The compressed stream runs on across neighbouring IDAT chunks, so they are joined before
    // inflating. The first chunk of another type ends the loop, as does the end of the bytes,
    // where chunk_at leaves the type empty. Nothing after that chunk is read.
    for (; chunk.type == "IDAT"; chunk = chunk_at(bytes, at)) {
        if (!chunk.whole) {
            cut = true;
            break;
        }
        compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
        at = chunk.end;
    }
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(needed));
    try {
        plain::inflate(compressed, raw, static_cast<std::size_t>(needed));
    } catch (const Damage& damage) {
        // Inflating ran out where the file was cut short.
        if (!cut || std::string_view(damage.why) != "the image data ends early") throw;
    }
    // The row loop below takes bytes from raw without testing its size, so its pass arithmetic
    // must stay in step with the sum in needed.
    if (raw.size() < needed) throw Damage{cut ? "the file ends early" : "too little image data"};

    // Filters work on bytes, not pixels: with less than 8 bits per pixel, left means the byte
    // before.
    const int bytes_per_pixel = std::max(1, header.bits_per_pixel / 8);
    const unsigned mask = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    std::vector<std::uint8_t> prior, samples;
    std::size_t next = 0;
    for (int p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[static_cast<std::size_t>(p)];
        const std::size_t columns = (width + pass.dx - 1 - pass.x0) / pass.dx;
        const std::size_t rows = (height + pass.dy - 1 - pass.y0) / pass.dy;
        if (columns == 0 || rows == 0) continue;
        const std::size_t row_bytes =
            (columns * static_cast<std::size_t>(header.bits_per_pixel) + 7) / 8;
        // The first row of each pass is filtered against a row of zeros, not against the last row
        // of the pass before.
        prior.assign(row_bytes, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            const int filter = raw[next++];
            // Rows are rebuilt in place inside raw, so left below reads bytes that are already
            // restored.
            std::uint8_t* row = raw.data() + next;
            next += row_bytes;
            for (std::size_t i = 0; i < row_bytes; ++i) {
                const int left = i >= static_cast<std::size_t>(bytes_per_pixel)
                                     ? row[i - static_cast<std::size_t>(bytes_per_pixel)]
                                     : 0;
                const int up = prior[i];
                const int corner = i >= static_cast<std::size_t>(bytes_per_pixel)
                                       ? prior[i - static_cast<std::size_t>(bytes_per_pixel)]
                                       : 0;
                int add = 0;
                switch (filter) {
                case 0:
                    break;
                case 1:
                    add = left;
                    break;
                case 2:
                    add = up;
                    break;
                case 3:
                    add = (left + up) / 2;
                    break;
                case 4: {
                    // Picks whichever neighbour is nearest to left + up - corner, with ties going
                    // to left, then up. For left 10, up 20, corner 12 the estimate is 18, the
                    // distances are 8, 2 and 6, and up is added.
                    const int estimate = left + up - corner;
                    const int pa = std::abs(estimate - left), pb = std::abs(estimate - up),
                              pc = std::abs(estimate - corner);
                    add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
                    break;
                }
                default:
                    throw Damage{"an unknown row filter"};
                }
                // The sum is meant to wrap at 256, as the filters are defined on bytes.
                row[i] = static_cast<std::uint8_t>(row[i] + add);
            }
            prior.assign(row, row + row_bytes);
            const auto sample = [&](std::size_t k) -> unsigned {
                if (depth == 16) return unsigned{row[2 * k]} << 8 | row[2 * k + 1];
                if (depth == 8) return row[k];
                // Small samples are packed from the high bits down: at depth 2, sample 1 starts at
                // bit 2 and is shifted right by 8 - 2 - 2 = 4.
                const std::size_t bit = k * static_cast<std::size_t>(depth);
                return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & mask;
            };
            const auto widened = [&](unsigned v) -> std::uint8_t {
                // 255 divides evenly by each mask up to 8 bits, so the largest sample becomes 255:
                // at depth 2 the factor is 85 and 2 becomes 170.
                return depth == 16 ? scaled_16(v) : static_cast<std::uint8_t>(v * (255 / mask));
            };
            samples.clear();
            for (std::size_t i = 0; i < columns; ++i) {
                const std::size_t k = i * static_cast<std::size_t>(channels);
                if (header.indexed) {
                    const unsigned index = sample(k);
                    // Indexes pass through unwidened, one byte per pixel, while other images give
                    // four. The check matters because a palette may be shorter than the depth
                    // allows.
                    if (index >= header.palette.size()) throw Damage{"an index beyond the palette"};
                    samples.push_back(static_cast<std::uint8_t>(index));
                    continue;
                }
                const bool colour = type == 2 || type == 6;
                const unsigned r = sample(k), g = colour ? sample(k + 1) : r,
                               b = colour ? sample(k + 2) : r;
                // The transparent colour is matched on the raw samples, so of two 16-bit colours
                // that round to the same 8 bits only the exact one turns clear.
                unsigned alpha = 255;
                if (type == 4 || type == 6)
                    alpha = widened(sample(k + (type == 4 ? 1 : 3)));
                else if (transparent && r == (*transparent)[0] && g == (*transparent)[1] &&
                         b == (*transparent)[2])
                    alpha = 0;
                samples.insert(samples.end(), {widened(r), widened(g), widened(b),
                                               static_cast<std::uint8_t>(alpha)});
            }
            // Sample i of the row belongs at column first + i * step of image row y. In the fourth
            // interlaced pass, r = 1 gives y = 4 and columns 2, 6, 10 and so on.
            Pixels pixels;
            pixels.y = static_cast<int>(static_cast<std::size_t>(pass.y0) +
                                        r * static_cast<std::size_t>(pass.dy));
            pixels.first = pass.x0;
            pixels.step = pass.dx;
            pixels.count = static_cast<int>(columns);
            pixels.samples = samples;
            if (!sink.pixels(pixels)) {
                result.failure = Failure::stopped;
                return result;
            }
        }
    }
    return result;
}

} // namespace

// Damage and failed allocations come back as a failure, not as an exception. Rows are handed over
// as they are rebuilt, so a sink may already hold a header and some rows when damaged is returned.
Decoding decode(std::span<const std::uint8_t> bytes, ImageSink& sink) {
    Decoding result;
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first so that memcmp does not read past a short input; it also gives
    // read_png the 8 bytes it skips.
    if (bytes.size() < sizeof signature || std::memcmp(bytes.data(), signature, sizeof signature)) {
        result.failure = Failure::not_png;
        return result;
    }
    try {
        return read_png(bytes, sink);
    } catch (const Damage& damage) {
        result.failure = Failure::damaged;
        result.error = damage.why;
    } catch (const std::bad_alloc&) {
        result.failure = Failure::damaged;
        result.error = "out of memory";
    }
    return result;
}

} // namespace cellpaint::png
