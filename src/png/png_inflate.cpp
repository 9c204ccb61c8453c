// Inflating for the plain PNG reader: stored, fixed and dynamic Huffman blocks, from the
// deflate format's definition.

#include <algorithm>
#include <utility>

#include "png/plain_parts.h"

namespace cellpaint::png::plain {

namespace {

// Turns a zlib stream in memory back into bytes, block by block, and stops early once the caller
// has as many as it asked for. The free function makes one Inflater per call; its loop reads a
// block's three header bits and passes the block to stored or codes, with tables from fixed or
// dynamic. They share one read position, a byte and a bit within it, so reads must keep the
// format's order. The output vector is also the window that back references copy from. Failures
// leave as Damage, with the bytes so far still in the vector.
class Inflater {
  public:
    explicit Inflater(std::span<const std::uint8_t> in) : in_(in) {}

    // Appends to `out` until it holds `limit` bytes or the stream ends.
    void inflate(std::vector<std::uint8_t>& out, std::size_t limit) {
        // The low four bits name the method, 8 for deflate; the high four give the window size, at
        // most 7 for 32 KB; bit 32 would ask for a preset dictionary. The pair must divide by 31:
        // 0x78 0x01 is 30721 = 31 * 991.
        if (in_.size() < 2 || (in_[0] & 15) != 8 || (in_[0] >> 4) > 7 || (in_[1] & 32) != 0 ||
            (in_[0] * 256 + in_[1]) % 31 != 0)
            throw Damage{"not a zlib stream"};
        at_ = 2;
        bool last = false;
        // A block that fills `out` to the limit ends the loop even if more blocks follow, so what
        // comes after is not looked at.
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
    // A canonical code: how many symbols have each bit length, and the symbols sorted by length,
    // then by value. The codes themselves are not stored, since they follow from the counts.
    struct Huffman {
        std::array<std::uint16_t, 16> count{};
        std::array<std::uint16_t, 288> symbol{};
    };

    // Takes bits from the lowest of each byte up, the first one read becoming the lowest of the
    // result. From a byte 5 (binary 101), bits(1) gives 1 and then bits(2) gives 2. bits(0) reads
    // nothing and gives 0.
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

    // Lengths {2, 1, 3, 3} give the counts 1, 1, 2 for lengths 1 to 3 and the symbols sorted as
    // {1, 0, 2, 3}. Length 0 marks a symbol that has no code.
    static Huffman build(const std::uint8_t* lengths, int n) {
        Huffman h;
        for (int s = 0; s < n; ++s)
            ++h.count[lengths[s]];
        // Counts the codes still free at each length: they double with a further bit, less those
        // used. Below zero the lengths claim more codes than exist. Some left over is accepted;
        // symbol() throws if the stream uses one of them.
        int left = 1;
        for (int length = 1; length < 16; ++length) {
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

    // Walks the lengths upwards, with `first` the lowest code of the current length and `index`
    // where its symbols begin. With the lengths {2, 1, 3, 3}, the bits 1, 1, 0 reach length 3 with
    // code 6, first 6 and index 2, which is symbol 2.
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

    // Stored data starts on a byte boundary, so the rest of a begun byte is dropped. The length
    // comes low byte first, followed by its complement: 05 00 FA FF means 5 bytes. The subtraction
    // from `limit` cannot wrap, as inflate() enters a block only while `out` is below it.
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

    // Reads a code for code lengths first, then with it the lengths of both tables as one run, so
    // a repeat may cross from the literals into the distances.
    void dynamic(Huffman& lengths, Huffman& distances) {
        const int literal_count = bits(5) + 257, distance_count = bits(5) + 1;
        const int code_count = bits(4) + 4;
        if (literal_count > 286 || distance_count > 30) throw Damage{"an invalid code"};
        static constexpr int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::array<std::uint8_t, 19> code_lengths{};
        for (int k = 0; k < code_count; ++k)
            code_lengths[static_cast<std::size_t>(order[k])] = static_cast<std::uint8_t>(bits(3));
        const Huffman codes = build(code_lengths.data(), 19);
        std::array<std::uint8_t, 316> all{};
        for (int k = 0; k < literal_count + distance_count;) {
            const int s = symbol(codes);
            if (s < 16) {
                all[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(s);
                continue;
            }
            std::uint8_t repeated = 0;
            int times = 0;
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
        // Symbol 256 ends a block; without a code for it the block could not end.
        if (all[256] == 0) throw Damage{"an invalid code"};
        lengths = build(all.data(), literal_count);
        distances = build(all.data() + literal_count, distance_count);
    }

    // Below 256 a symbol is a byte, 256 ends the block, and above it is a length to copy, followed
    // by a distance. Symbol 266 has base 13 and one extra bit, so it means 13 or 14 bytes.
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
            if (distance > out.size()) throw Damage{"an invalid distance"};
            // Byte by byte, because the source may run into what is being written: after "ab",
            // distance 2 and length 5 append "ababa".
            for (std::size_t k = 0; k < length && out.size() < limit; ++k)
                out.push_back(out[out.size() - distance]);
        }
    }

    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    // The next bit to read in in_[at_], 0 to 7; 0 means that byte is untouched.
    int bit_ = 0;
};

} // namespace

void inflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::size_t limit) {
    Inflater(in).inflate(out, limit);
}

} // namespace cellpaint::png::plain
