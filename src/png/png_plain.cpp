// The PNG codec where libpng is not at hand (the web page), in plain C++. Palette images are
// written with stored deflate blocks, which every reader takes: a 640 x 480 screen is about
// 150 KB, a 100 x 100 picture under 6 KB. Reading takes every standard image (all colour types
// and bit depths, interlaced or not) to the same samples as libpng with the transformations
// png_codec.cpp asks of it; its words for a damaged image are its own.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "png/png_codec.h"

namespace cellpaint::png {

namespace {

// Writes palette images as PNG and reads PNG images into an ImageSink without any library.
// encode_indexed packs the indices into rows, wraps them in a stored zlib stream and sets the
// chunks one after another. decode checks the signature and leaves the rest to read_png, which
// walks the chunks, shows the sink the header, joins and inflates the image data, undoes the row
// filters and passes on the rows. Inside the reader, faults in the bytes travel as a thrown Damage
// that decode turns into a result. Both directions use this one CRC table.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Pushes one byte through the CRC's eight bit steps ahead of time, so that checking takes
        // one lookup a byte. For 128 the only set bit reaches the bottom after seven shifts, and
        // the eighth step gives 0xEDB88320 itself.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// PNG stores its numbers high byte first: 640 becomes 00 00 02 80. The zlib check value has the
// same order, so zlib_stored uses this too.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// `type` is a four-letter literal; its closing zero makes the array five long and is not written.
// The length in front counts the data only, while the check sum covers type and data.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
           std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // This CRC starts from all ones and is inverted at the end; chunk_at computes it the same way
    // when reading.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < out.size(); ++i)
        crc = crc_table[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    put32(out, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks: no compression, so no dictionary to get wrong.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> data) {
    // The most a block's 16-bit length field can hold; longer data is split over several blocks.
    constexpr std::size_t block = 65535;
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    // Runs at least once, so that empty data still gets a final block, of length 0.
    do {
        const std::size_t n = std::min(block, data.size() - at);
        const bool last = at + n == data.size();
        // A whole byte for the block's header: bit 0 says whether it is the last, the two type
        // bits are 0 for stored, and the other five are padding up to the byte boundary where the
        // length must start.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length again with its bits inverted, which a reader compares: 5 is written as 05 00,
        // then FA FF.
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    // Adler-32: `a` is 1 plus the sum of the bytes, `b` the sum of the values `a` takes, both
    // modulo 65521. A single byte 5 makes both 6, written as 00 06 00 06. It covers the data
    // before it was split into blocks.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, b << 16 | a);
    return out;
}

} // namespace

// Checks all the input first and builds the file only then, so a refused image comes back with an
// error and no bytes.
Encoding encode_indexed(int width, int height, std::span<const std::uint8_t> indices,
                        std::span<const Rgb> palette) {
    Encoding result;
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 16 ||
        indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        result.error = "invalid image";
        return result;
    }
    // The packing below relies on this: with at most 16 entries a checked index fits in four bits,
    // while a 17 in an odd column would spill into its neighbour's half of the byte.
    for (const std::uint8_t index : indices)
        if (index >= palette.size()) {
            result.error = "index outside the palette";
            return result;
        }
    // Each row: filter type 0, then two indices a byte, the high nibble first.
    const std::size_t row_bytes = 1 + (static_cast<std::size_t>(width) + 1) / 2;
    // The zeros matter: they are each row's filter byte, the unused half byte after an odd width,
    // and the ground the nibbles are ORed onto. A row 1 2 3 4 5 becomes 00 12 34 50.
    std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // Past the filter byte, which stays 0.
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
    // The order is the format's: the header first, the palette before the pixels that use it, the
    // empty end chunk last.
    chunk(out, "IHDR", header);
    chunk(out, "PLTE", colours);
    chunk(out, "IDAT", zlib_stored(raw));
    chunk(out, "IEND", {});
    return result;
}

// ---- Reading ----

namespace {

// Why an image cannot be read; thrown inside the reader only, caught in decode.
struct Damage {
    // Points at string literals, so nothing has to be freed; decode copies the text into the
    // result.
    const char* why;
};

// A zlib stream inflated as far as it is needed.
class Inflater {
  public:
    // Keeps a view only: the compressed bytes must outlive the object.
    explicit Inflater(std::span<const std::uint8_t> in) : in_(in) {}

    // Appends to `out` until it holds `limit` bytes or the stream ends.
    void inflate(std::vector<std::uint8_t>& out, std::size_t limit) {
        // Refuses a method other than deflate, a window above 32 KB, a preset dictionary, and a
        // header whose two bytes, read as one number, do not divide by 31. The 0x78 0x01 that
        // zlib_stored writes passes, as 30721 is 31 * 991.
        if (in_.size() < 2 || (in_[0] & 15) != 8 || (in_[0] >> 4) > 7 || (in_[1] & 32) != 0 ||
            (in_[0] * 256 + in_[1]) % 31 != 0)
            throw Damage{"not a zlib stream"};
        at_ = 2;
        bool last = false;
        // Ends with the last block or as soon as `out` is full, possibly in the middle of a block.
        while (!last && out.size() < limit) {
            last = bits(1) != 0;
            switch (bits(2)) {
            case 0:
                stored(out, limit);
                break;
            case 1:
                codes(out, limit, fixed().first, fixed().second);
                break;
            case 2: {
                Huffman lengths, distances;
                dynamic(lengths, distances);
                codes(out, limit, lengths, distances);
                break;
            }
            default:
                throw Damage{"an invalid block type"};
            }
        }
    }

  private:
    // Holds no codes, only the number of symbols per bit length and the symbols in code order;
    // symbol() works out the codes from these as it reads.
    struct Huffman {
        std::array<std::uint16_t, 16> count{};
        std::array<std::uint16_t, 288> symbol{};
    };

    // The lowest bit of a byte comes first and lands lowest in the result. Throws as soon as a bit
    // is wanted beyond the input, the case read_png recognises by its message.
    int bits(int n) {
        int value = 0;
        for (int k = 0; k < n; ++k) {
            if (at_ >= in_.size()) throw Damage{"the image data ends early"};
            value |= ((in_[at_] >> bit_) & 1) << k;
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return value;
    }

    // Sorts the symbols by code length and, within a length, by value, which is the order
    // canonical codes are given out in. Entries of length 0 are counted but get no place among the
    // symbols.
    static Huffman build(const std::uint8_t* lengths, int n) {
        Huffman h;
        for (int s = 0; s < n; ++s)
            ++h.count[lengths[s]];
        int left = 1;
        for (int length = 1; length < 16; ++length) {
            // Codes free at this length. Three symbols of length 1 would leave 2 - 3 = -1: more
            // than one bit can tell apart.
            left = 2 * left - h.count[length];
            if (left < 0) throw Damage{"an invalid code"};
        }
        std::array<std::uint16_t, 16> offset{};
        for (int length = 1; length < 15; ++length)
            offset[length + 1] = static_cast<std::uint16_t>(offset[length] + h.count[length]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) h.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
        return h;
    }

    // Adds a bit at a time until the code falls among those of its length. `first` is the lowest
    // code of that length and `index` the number of symbols with shorter codes; after 15 bits
    // without a match the code is not one of the table's.
    int symbol(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length < 16; ++length) {
            code |= bits(1);
            const int count = h.count[length];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw Damage{"an invalid code"};
    }

    // The tables the format sets for type 1 blocks, built on first use and then shared by all
    // Inflaters. Literal codes 286 and 287 are there to fill the code, though codes() refuses
    // them.
    static const std::pair<Huffman, Huffman>& fixed() {
        static const std::pair<Huffman, Huffman> tables = [] {
            std::array<std::uint8_t, 288> lengths{};
            for (int s = 0; s < 288; ++s)
                lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            std::array<std::uint8_t, 30> distances{};
            distances.fill(5);
            return std::pair{build(lengths.data(), 288), build(distances.data(), 30)};
        }();
        return tables;
    }

    // Copies no more than `limit` allows but steps over the whole block. A length of 0 is fine and
    // adds nothing.
    void stored(std::vector<std::uint8_t>& out, std::size_t limit) {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
        if (in_.size() - std::min(at_, in_.size()) < 4) throw Damage{"the image data ends early"};
        const std::size_t length = in_[at_] | in_[at_ + 1] << 8;
        if ((length ^ (in_[at_ + 2] | in_[at_ + 3] << 8)) != 0xFFFF)
            throw Damage{"a stored block's length is wrong"};
        at_ += 4;
        if (in_.size() - at_ < length) throw Damage{"the image data ends early"};
        const std::size_t n = std::min(length, limit - out.size());
        out.insert(out.end(), in_.begin() + static_cast<std::ptrdiff_t>(at_),
                   in_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += length;
    }

    void dynamic(Huffman& lengths, Huffman& distances) {
        const int literal_count = bits(5) + 257, distance_count = bits(5) + 1;
        const int code_count = bits(4) + 4;
        if (literal_count > 286 || distance_count > 30) throw Damage{"an invalid code"};
        // The order in which the lengths of the code-length code arrive; those not sent stay 0,
        // which means unused.
        static constexpr int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::array<std::uint8_t, 19> code_lengths{};
        for (int k = 0; k < code_count; ++k)
            code_lengths[static_cast<std::size_t>(order[k])] = static_cast<std::uint8_t>(bits(3));
        const Huffman codes = build(code_lengths.data(), 19);
        // Room for the most the counts above let through, 286 literal and 30 distance lengths, one
        // after the other.
        std::array<std::uint8_t, 316> all{};
        for (int k = 0; k < literal_count + distance_count;) {
            const int s = symbol(codes);
            if (s < 16) {
                all[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(s);
                continue;
            }
            std::uint8_t repeated = 0;
            int times = 0;
            // 16 repeats the previous length 3 to 6 times, so it cannot come first; 17 gives 3 to
            // 10 zeros and 18 gives 11 to 138.
            if (s == 16) {
                if (k == 0) throw Damage{"an invalid code"};
                repeated = all[static_cast<std::size_t>(k - 1)];
                times = 3 + bits(2);
            } else {
                times = s == 17 ? 3 + bits(3) : 11 + bits(7);
            }
            if (k + times > literal_count + distance_count) throw Damage{"an invalid code"};
            while (times-- > 0)
                all[static_cast<std::size_t>(k++)] = repeated;
        }
        if (all[256] == 0) throw Damage{"an invalid code"};
        lengths = build(all.data(), literal_count);
        distances = build(all.data() + literal_count, distance_count);
    }

    // A distance symbol works like a length symbol: base plus extra bits. Symbol 4 has base 5 and
    // one extra bit, so it means 5 or 6 bytes back.
    void codes(std::vector<std::uint8_t>& out, std::size_t limit, const Huffman& lengths,
               const Huffman& distances) {
        static constexpr std::uint16_t length_base[29] = {
            3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::uint8_t length_extra[29] = {
            0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::uint16_t distance_base[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr std::uint8_t distance_extra[30] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                            4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                            9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        while (out.size() < limit) {
            const int s = symbol(lengths);
            if (s < 256) {
                out.push_back(static_cast<std::uint8_t>(s));
                continue;
            }
            if (s == 256) return;
            if (s > 285) throw Damage{"an invalid code"};
            const std::size_t length =
                length_base[s - 257] + static_cast<std::size_t>(bits(length_extra[s - 257]));
            const int d = symbol(distances);
            if (d > 29) throw Damage{"an invalid distance"};
            const std::size_t distance =
                distance_base[d] + static_cast<std::size_t>(bits(distance_extra[d]));
            // A copy may not reach back before the first byte written.
            if (distance > out.size()) throw Damage{"an invalid distance"};
            // Each byte is appended before the next is fetched, so a distance of 1 repeats the
            // last byte `length` times.
            for (std::size_t k = 0; k < length && out.size() < limit; ++k)
                out.push_back(out[out.size() - distance]);
        }
    }

    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    int bit_ = 0;
};

// Reads what put32 writes. Each byte is widened before its shift, so that one of 128 or more does
// not run into the sign of an int.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Views into the file's bytes, `end` being the offset just past the check sum. Where the bytes end
// inside the chunk, `data` is empty and `end` is 0, but `type` is set if at least 12 bytes were
// left; read_png uses that to notice image data that is cut off.
struct Chunk {
    std::string_view type;
    std::span<const std::uint8_t> data;
    std::size_t end = 0;
    bool whole = false;
};

// The chunk at `at`; not whole where the bytes end inside it.
Chunk chunk_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    Chunk chunk;
    // The least a chunk takes: length, type and check sum, four bytes each. `at` must not lie
    // beyond the bytes; callers pass 8 or the end of a whole chunk.
    if (bytes.size() - at < 12) return chunk;
    const std::uint32_t length = be32(bytes.data() + at);
    if (length > 0x7FFFFFFFu) throw Damage{"a chunk is too long"};
    chunk.type = {reinterpret_cast<const char*>(bytes.data() + at + 4), 4};
    // Compares by subtracting, so that a huge length cannot overflow the sum.
    if (bytes.size() - at - 12 < length) return chunk;
    chunk.data = bytes.subspan(at + 8, length);
    chunk.end = at + 12 + length;
    chunk.whole = true;
    // From the type to the end of the data. It is checked for chunks that read_png then passes
    // over, too.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = at + 4; i < at + 8 + length; ++i)
        crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    if ((crc ^ 0xFFFFFFFFu) != be32(bytes.data() + at + 8 + length))
        throw Damage{"a chunk's check sum is wrong"};
    return chunk;
}

// 16-bit samples to 8 as libpng rounds them.
std::uint8_t scaled_16(unsigned v) {
    // Rounds v / 257 to the nearest: the high byte is the guess and the next line corrects it by
    // -1, 0 or 1. 128 stays 0, 129 becomes 1, and 0xFF00 becomes 254, not 255.
    int high = static_cast<int>(v >> 8);
    high += ((static_cast<int>(v & 255) - high + 128) * 65535) >> 24;
    return static_cast<std::uint8_t>(high);
}

// One pass of an interlaced image: its first column and row, and the steps to the next ones.
struct Pass {
    int x0, y0, dx, dy;
};
// The seven passes in the order they are stored; together they meet each pixel once.
constexpr std::array<Pass, 7> adam7 = {{{0, 0, 8, 8},
                                        {4, 0, 8, 8},
                                        {0, 4, 4, 8},
                                        {2, 0, 4, 4},
                                        {0, 2, 2, 4},
                                        {1, 0, 2, 2},
                                        {0, 1, 1, 2}}};

// Needs the signature checked already, since it starts at byte 8. Returns normally when the image
// is through or the sink stops it, and throws Damage for the rest. What the sink throws passes
// through here.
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
    // The depths the format allows for each colour type: 0 gray, 2 RGB, 3 palette, 4 gray with
    // alpha, 6 RGB with alpha.
    const bool depth_ok = type == 0
                              ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
                          : type == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                          : type == 2 || type == 4 || type == 6 ? depth == 8 || depth == 16
                                                                : false;
    if (!depth_ok || h[10] != 0 || h[11] != 0 || h[12] > 1) throw Damage{"an invalid image header"};
    // Samples per pixel. The closing 4 can only mean type 6, as other types were refused above.
    const int channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;

    Header header;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.interlaced = h[12] == 1;
    header.bits_per_pixel = depth * channels;
    header.indexed = type == 3;
    // The one transparent colour of a gray or RGB image, kept as stored and not widened, because
    // it is compared with stored samples.
    std::optional<std::array<unsigned, 3>> transparent;
    // Kept apart from the palette and merged after the loop, so it does not matter which of the
    // two chunks comes first.
    std::vector<std::uint8_t> palette_alpha;
    std::size_t at = chunk.end;
    // Leaves at the first IDAT with `chunk` holding it and `at` still at its start; the gathering
    // loop below goes on from there.
    for (;;) {
        chunk = chunk_at(bytes, at);
        if (!chunk.whole) throw Damage{"the file ends early"};
        if (chunk.type == "IDAT") break;
        if (chunk.type == "IEND") throw Damage{"too little image data"};
        const auto data = chunk.data;
        // Three bytes an entry, and for a palette image no more entries than its depth can number:
        // 4 at depth 2.
        if (chunk.type == "PLTE") {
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
                for (std::size_t k = 0; k < data.size() / 2; ++k)
                    colour[k] = (data[2 * k] << 8 | data[2 * k + 1]) & ((1u << depth) - 1);
                // Gray is compared as three equal samples further down, so its one value is copied
                // to all three.
                if (type == 0) colour[1] = colour[2] = colour[0];
                transparent = colour;
            }
        } else if (chunk.type[0] >= 'A' && chunk.type[0] <= 'Z' && chunk.type != "IHDR") {
            // An upper-case first letter marks a chunk a reader has to understand; the others may
            // be skipped.
            throw Damage{"an unknown critical chunk"};
        }
        at = chunk.end;
    }
    if (header.indexed) {
        if (header.palette.empty()) throw Damage{"no palette"};
        // A tRNS shorter than the palette leaves the remaining entries opaque.
        for (std::size_t k = 0; k < header.palette.size() && k < palette_alpha.size(); ++k)
            header.palette[k].alpha = palette_alpha[k];
    } else {
        // In an image that is not indexed a palette is only a suggestion, so the sink is not shown
        // it.
        header.palette.clear();
    }
    // Comes before any buffer for the pixels is made, so the sink can turn down an image by its
    // size at little cost.
    if (!sink.header(header)) {
        result.failure = Failure::stopped;
        return result;
    }

    // What the compressed rows inflate to: each row of each pass a filter byte and its bytes.
    const std::array<Pass, 7> one_pass = {{{0, 0, 1, 1}}};
    // An image that is not interlaced runs through the same loops as a single pass with steps of
    // 1.
    const auto& passes = header.interlaced ? adam7 : one_pass;
    const int pass_count = header.interlaced ? 7 : 1;
    std::uint64_t needed = 0;
    for (int p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[static_cast<std::size_t>(p)];
        // Rounded up, and 0 where the pass starts beyond the edge. For the second pass, starting
        // at column 4 with step 8, a width of 4 gives 7 / 8 = 0 and a width of 5 gives 8 / 8 = 1.
        const std::uint64_t columns = (width + pass.dx - 1 - pass.x0) / pass.dx;
        const std::uint64_t rows = (height + pass.dy - 1 - pass.y0) / pass.dy;
        // An empty pass stores nothing, not even filter bytes. The decoding loop must skip it in
        // the same way, or its place in `raw` would drift.
        if (columns == 0 || rows == 0) continue;
        needed +=
            rows * (1 + (columns * static_cast<std::uint64_t>(header.bits_per_pixel) + 7) / 8);
    }
    if (needed > (std::uint64_t{1} << 30)) throw Damage{"too large an image"};
    // The chunks carry one zlib stream that may be split anywhere, so they are joined before
    // inflating.
    std::vector<std::uint8_t> compressed;
    bool cut = false;
    for (; chunk.type == "IDAT"; chunk = chunk_at(bytes, at)) {
        // The part of a cut chunk that is there is not used. The image can still be read if the
        // chunks before it hold all the rows.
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
        // Stops at the last row's last byte, so surplus data in the stream is not inflated.
        Inflater(compressed).inflate(raw, static_cast<std::size_t>(needed));
    } catch (const Damage& damage) {
        // Inflating ran out where the file was cut short.
        if (!cut || std::string_view(damage.why) != "the image data ends early") throw;
    }
    if (raw.size() < needed) throw Damage{cut ? "the file ends early" : "too little image data"};

    // How far back the filters look for the "left" byte: a whole pixel, or 1 byte where pixels are
    // smaller than that. 16-bit RGBA gives 8, a 4-bit palette 1.
    const int bytes_per_pixel = std::max(1, header.bits_per_pixel / 8);
    const unsigned mask = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    std::vector<std::uint8_t> prior, samples;
    // Where the next row's filter byte lies in `raw`; it runs on from one pass to the next.
    std::size_t next = 0;
    for (int p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[static_cast<std::size_t>(p)];
        const std::size_t columns = (width + pass.dx - 1 - pass.x0) / pass.dx;
        const std::size_t rows = (height + pass.dy - 1 - pass.y0) / pass.dy;
        if (columns == 0 || rows == 0) continue;
        const std::size_t row_bytes =
            (columns * static_cast<std::size_t>(header.bits_per_pixel) + 7) / 8;
        // The row above the first one counts as zeros, in each pass anew.
        prior.assign(row_bytes, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            const int filter = raw[next++];
            std::uint8_t* row = raw.data() + next;
            next += row_bytes;
            // Restores the row in place from left to right, so `left` is already a restored byte,
            // as the filters require.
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
                    // Added as ints, so the sum does not wrap at 256: 200 and 100 give 150.
                    add = (left + up) / 2;
                    break;
                case 4: {
                    // The Paeth filter: takes the neighbour nearest to left + up - corner, with
                    // ties going to left, then up. Left 50, up 40 and corner 42 estimate 48; the
                    // differences are 2, 8 and 6, so left is used.
                    const int estimate = left + up - corner;
                    const int pa = std::abs(estimate - left), pb = std::abs(estimate - up),
                              pc = std::abs(estimate - corner);
                    add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
                    break;
                }
                default:
                    throw Damage{"an unknown row filter"};
                }
                // Wraps at 256 on purpose, as filtering did: 250 + 10 is stored as 4.
                row[i] = static_cast<std::uint8_t>(row[i] + add);
            }
            // The restored row, not the filtered one, is what the next row builds on.
            prior.assign(row, row + row_bytes);
            // `k` counts samples, not pixels, and small ones start at the high end of a byte. At
            // depth 2 sample 5 begins at bit 10: byte 1, shifted right by 4.
            const auto sample = [&](std::size_t k) -> unsigned {
                if (depth == 16) return unsigned{row[2 * k]} << 8 | row[2 * k + 1];
                if (depth == 8) return row[k];
                const std::size_t bit = k * static_cast<std::size_t>(depth);
                return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & mask;
            };
            // Spreads small samples over 0 to 255. The factor 255 / mask is whole at each depth up
            // to 8 (255, 85, 17, 1), so a 2-bit 2 becomes 170 and the highest value 255.
            const auto widened = [&](unsigned v) -> std::uint8_t {
                return depth == 16 ? scaled_16(v) : static_cast<std::uint8_t>(v * (255 / mask));
            };
            // One buffer serves all rows and the sink gets a view of it, so a sink must copy what
            // it wants to keep after the call.
            samples.clear();
            for (std::size_t i = 0; i < columns; ++i) {
                const std::size_t k = i * static_cast<std::size_t>(channels);
                if (header.indexed) {
                    const unsigned index = sample(k);
                    // The sink may look up what it gets without checking, as indices beyond the
                    // palette end here.
                    if (index >= header.palette.size()) throw Damage{"an index beyond the palette"};
                    samples.push_back(static_cast<std::uint8_t>(index));
                    continue;
                }
                const bool colour = type == 2 || type == 6;
                const unsigned r = sample(k), g = colour ? sample(k + 1) : r,
                               b = colour ? sample(k + 2) : r;
                unsigned alpha = 255;
                // A stored alpha is the last sample of its pixel. Otherwise the transparent colour
                // is matched before widening, since two 16-bit colours may round to the same 8-bit
                // one.
                if (type == 4 || type == 6)
                    alpha = widened(sample(k + (type == 4 ? 1 : 3)));
                else if (transparent && r == (*transparent)[0] && g == (*transparent)[1] &&
                         b == (*transparent)[2])
                    alpha = 0;
                samples.insert(samples.end(), {widened(r), widened(g), widened(b),
                                               static_cast<std::uint8_t>(alpha)});
            }
            Pixels pixels;
            // Back to the row in the full image: in the fifth pass, starting at row 2 with step 4,
            // its second row is row 6.
            pixels.y = static_cast<int>(static_cast<std::size_t>(pass.y0) +
                                        r * static_cast<std::size_t>(pass.dy));
            pixels.first = pass.x0;
            pixels.step = pass.dx;
            pixels.count = static_cast<int>(columns);
            pixels.samples = samples;
            // Rows handed over before the stop stay with the sink; only the result tells that the
            // image is not complete.
            if (!sink.pixels(pixels)) {
                result.failure = Failure::stopped;
                return result;
            }
        }
    }
    return result;
}

} // namespace

// Too few bytes for a signature count as not PNG, not as damaged. Running out of memory is
// reported as damaged, with its own text; other exceptions from the sink go on to the caller.
Decoding decode(std::span<const std::uint8_t> bytes, ImageSink& sink) {
    Decoding result;
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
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
