/*
 * Checks the picture and palette file formats byte by byte, in memory and without any file on
 * disk. A picture file is the grid size, then the cells column by column, both as two-byte
 * integers, then sixteen palette entries as four-byte reals. Pictures are encoded and compared
 * with expected bytes, then decoded and compared with the original; damaged or shortened bytes
 * show which input is refused and which is filled in. The refusal texts are compared as well, so a
 * change of their wording fails here.
 */
#include "files/picture_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "files/files_fixture.h"

namespace cellpaint::testing {
namespace {

// Taking the bytes out by shifts gives the low byte first whatever the byte order of the machine.
Bytes le_real(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

TEST(PictureFile, TheStartPictureIs866BytesEndingInTheDefaultPalette) {
    const Bytes bytes = encode_picture(picture_with_cells(20));
    // 2 bytes of size, 400 cells of 2 bytes and 16 entries of 4 bytes: 2 + 800 + 64 = 866. The
    // cells therefore end before byte 802, where the palette starts.
    ASSERT_EQ(bytes.size(), 866u);
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(bytes[1], 0);
    for (std::size_t i = 2; i < 802; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // The packed values as IEEE single-precision bytes, worked out apart from the program.
    const Bytes palette = {0x00, 0x00, 0x00, 0x00, 0x14, 0x28, 0x20, 0x4A, 0xA0, 0x40, 0xA6,
                           0x48, 0x00, 0xC8, 0x48, 0x4A, 0x00, 0x00, 0x48, 0x42, 0xC8, 0x00,
                           0x48, 0x4A, 0xE0, 0x41, 0x21, 0x49, 0xC8, 0xC8, 0x48, 0x4A, 0xC8,
                           0xC8, 0xC8, 0x49, 0x00, 0x00, 0x70, 0x4A, 0x00, 0x00, 0x70, 0x46,
                           0x00, 0xF0, 0x70, 0x4A, 0x00, 0x00, 0x70, 0x42, 0xC8, 0x00, 0x48,
                           0x4A, 0x00, 0xF0, 0x70, 0x46, 0xFC, 0xFC, 0x7C, 0x4A};
    EXPECT_EQ(Bytes(bytes.begin() + 802, bytes.end()), palette);
}

TEST(PictureFile, TheWorkedTwoByTwoExample) {
    const Picture picture = picture_with_cells(2, {1, 2, 3, 4}); // column 0 top and bottom, then 1
    const Bytes bytes = encode_picture(picture);
    ASSERT_EQ(bytes.size(), 74u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10),
              (Bytes{0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}));
    EXPECT_EQ(Bytes(bytes.begin() + 70, bytes.end()), (Bytes{0xFC, 0xFC, 0x7C, 0x4A}));
    // The third value given belongs to the top of column 1. Were the cells stored row by row, this
    // would be 2.
    EXPECT_EQ(picture.cell(1, 0), 3);
}

TEST(PictureFile, SizesOfTheGridSizesTheDimensionCommandAllows) {
    // Each size is 2 + 2 * n * n + 64; for n = 25 that is 2 + 1250 + 64 = 1316.
    const std::pair<int, std::size_t> sizes[] = {{2, 74},    {4, 98},    {5, 116},    {8, 194},
                                                 {10, 266},  {16, 578},  {20, 866},   {25, 1316},
                                                 {40, 3266}, {50, 5066}, {80, 12866}, {100, 20066}};
    for (const auto& [n, size] : sizes) {
        EXPECT_EQ(encode_picture(picture_with_cells(n)).size(), size) << n;
        // The computed size has to agree with what the encoder really writes, as the two could
        // drift apart.
        EXPECT_EQ(picture_file_size(n), size) << n;
    }
    EXPECT_EQ(largest_picture_file_size, 20066u);
}

TEST(PictureFile, EveryAcceptedSizeRoundTripsWithAnyCellValues) {
    // All sizes from the smallest to the largest are tried, including those such as 3 that the
    // table above does not list.
    for (int n = min_grid_size; n <= max_grid_size; ++n) {
        Picture picture = sample_picture(n);
        // Values no editing stores, kept as read: both ends of the range, -1 and 16.
        picture.set_cell(0, 0, -32768);
        picture.set_cell(n - 1, n - 1, 32767);
        picture.set_cell(0, 1, -1);
        // This is the third cell in file order: (1, 0) when n is 2 and (0, 2) for larger grids. It
        // stays inside even the smallest grid and never falls on one of the other three cells set
        // here.
        picture.set_cell(2 / n, 2 % n, 16);
        picture.set_palette_entry(3, -1.0f);
        Bytes bytes = encode_picture(picture);
        const PictureDecoding decoded = decode_picture(bytes);
        ASSERT_TRUE(decoded.picture) << n << ": " << decoded.refusal;
        EXPECT_EQ(*decoded.picture, picture) << n;
        // Comparing pictures alone could miss a value that is changed on reading yet compares
        // equal, so the bytes are compared again too.
        EXPECT_EQ(encode_picture(*decoded.picture), bytes) << n;
        // What lies past the content is never read.
        bytes.resize(bytes.size() + 1000, 0xFF);
        EXPECT_EQ(decode_picture(bytes).picture, picture) << n;
    }
}

TEST(PictureFile, IntegersAreLittleEndianTwosComplement) {
    const Picture picture = picture_with_cells(2, {-2, 0x1234, -32768, 7});
    const Bytes bytes = encode_picture(picture);
    // Bytes 2 to 9 hold the four cells after the size. -2 is 0xFFFE and is written FE FF.
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 10),
              (Bytes{0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80, 0x07, 0x00}));
}

TEST(PictureFile, ShortFilesReadMissingCellsAsZeroAndTakeNoPalette) {
    const Bytes whole = encode_picture(sample_picture(3)); // 84 bytes; the palette at 20
    struct Case {
        const char* what;
        Bytes bytes;
        int grid_size;
        std::vector<std::int16_t> cells;
    };
    // Bytes that are missing count as zero, even half of a number: {5} is size 5 with a high byte
    // of 0, and a lone 0x09 is a cell of 9. The cut after six whole entries shows that a partial
    // palette is dropped as a whole.
    const std::vector<Case> cases = {
        {"one byte is the size", {5}, 5, std::vector<std::int16_t>(25, 0)},
        {"a cell's low byte", {2, 0, 0x07, 0x00, 0x09}, 2, {7, 9, 0, 0}},
        {"cut between two palette entries", Bytes(whole.begin(), whole.begin() + 20 + 4 * 6), 3,
         cells_of(sample_picture(3))},
        // Entry 0 of the sample is 4128768 (blue 63), bytes 00 00 7C 4A: its first three bytes
        // alone would make a tiny fraction, which is no colour, but a cut-off palette is not read.
        {"cut inside an entry", Bytes(whole.begin(), whole.begin() + 20 + 3), 3,
         cells_of(sample_picture(3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureDecoding decoded = decode_picture(c.bytes);
        ASSERT_TRUE(decoded.picture) << decoded.refusal;
        EXPECT_TRUE(decoded.palette_cut_off);
        EXPECT_EQ(decoded.picture->grid_size(), c.grid_size);
        EXPECT_EQ(cells_of(*decoded.picture), c.cells);
        // All sixteen entries must be the default ones, not a mixture of entries read and entries
        // filled in.
        EXPECT_EQ(decoded.picture->palette(), default_palette);
    }
    EXPECT_FALSE(decode_picture(whole).palette_cut_off);
}

TEST(PictureFile, RefusesSizesOutsideTwoToOneHundredAndValuesThatAreNoColour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Bytes bytes;
        const char* refusal;
    };
    // Starts from a valid 2 x 2 file and replaces entry k, whose four bytes start at 10 + 4k, so
    // only that entry can cause the refusal.
    auto with_entry = [](int k, float value) {
        Bytes bytes = encode_picture(picture_with_cells(2));
        const Bytes real = le_real(value);
        std::copy(real.begin(), real.end(), bytes.begin() + 10 + 4 * k);
        return bytes;
    };
    // The 200 bytes are fewer than size 101 would need, but a short file is no reason for refusal,
    // so the size itself must be what is named.
    auto sized = [](std::int16_t n) {
        Bytes bytes(200, 0);
        bytes[0] = static_cast<std::uint8_t>(n & 0xFF);
        bytes[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
        return bytes;
    };
    // Red, green and blue each go up to 63, in steps of 1, 256 and 65536. 64 * 256 is therefore
    // refused as green 64, although it is a whole number well within 24 bits. An empty file reads
    // as size 0 and is refused for that.
    const std::vector<Case> cases = {
        {"an empty file", {}, "grid size 0 is outside 2..100"},
        {"size 1", sized(1), "grid size 1 is outside 2..100"},
        {"size 101", sized(101), "grid size 101 is outside 2..100"},
        {"a negative size", sized(-2), "grid size -2 is outside 2..100"},
        {"the largest size", sized(32767), "grid size 32767 is outside 2..100"},
        {"NaN", with_entry(4, nan), "palette entry 4 is not a colour"},
        {"infinity", with_entry(0, infinity), "palette entry 0 is not a colour"},
        {"minus infinity", with_entry(15, -infinity), "palette entry 15 is not a colour"},
        {"a fraction", with_entry(2, 2.5f), "palette entry 2 is not a colour"},
        {"a negative value", with_entry(2, -2.0f), "palette entry 2 is not a colour"},
        {"red 64", with_entry(1, 64.0f), "palette entry 1 is not a colour"},
        {"green 64", with_entry(1, 64.0f * 256), "palette entry 1 is not a colour"},
        {"blue 64", with_entry(1, 64.0f * 65536), "palette entry 1 is not a colour"},
        {"beyond 24 bits", with_entry(1, 16777216.0f), "palette entry 1 is not a colour"},
    };
    for (const Case& c : cases) {
        const PictureDecoding decoded = decode_picture(c.bytes);
        EXPECT_FALSE(decoded.picture) << c.what;
        EXPECT_EQ(decoded.refusal, c.refusal) << c.what;
    }
    // The accepted limits: -1 is the one negative value allowed, zero may have either sign, and
    // 4144959 is 63 * (65536 + 256 + 1), the largest colour.
    for (const float value : {-1.0f, 0.0f, -0.0f, 63.0f, 4144959.0f})
        EXPECT_TRUE(decode_picture(with_entry(7, value)).picture) << value;
}

TEST(PictureFile, APaletteFileIsItsFirstSixtyFourBytes) {
    Bytes bytes;
    for (int k = 0; k < 16; ++k) {
        // k * 257 is k * 256 + k, green and red both k, so each entry is a valid colour and
        // differs from the others; entries read in the wrong order would be noticed.
        const Bytes real = le_real(static_cast<float>(k * 257));
        bytes.insert(bytes.end(), real.begin(), real.end());
    }
    bytes.resize(100, 0xFF); // past the palette: never read
    const PaletteDecoding whole = decode_palette(bytes);
    ASSERT_TRUE(whole.palette) << whole.refusal;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ((*whole.palette)[k], static_cast<float>(k * 257));

    // Nothing at all, a cut inside the third entry, and a single byte too few: each counts as cut
    // off and yields no palette, not even the entries that are complete.
    for (const std::size_t length : {0, 9, 63}) {
        const PaletteDecoding short_file =
            decode_palette(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        EXPECT_TRUE(short_file.cut_off) << length;
        EXPECT_FALSE(short_file.palette) << length;
    }

    // Byte 15 is the highest of entry 3, with the exponent in it. The refusal has to name this
    // entry although the three before it are valid.
    bytes[3 * 4 + 3] = 0x7F; // entry 3 becomes a huge value
    const PaletteDecoding refused = decode_palette(bytes);
    EXPECT_FALSE(refused.palette);
    EXPECT_EQ(refused.refusal, "palette entry 3 is not a colour");
}

} // namespace
} // namespace cellpaint::testing
