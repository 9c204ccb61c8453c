/*
 * Checks that pictures survive the way to PNG bytes and back in, and that unfit images are turned
 * down with the right words. One test exports a picture and reads the pixels back; the others
 * build images in memory, hand them to png_to_picture and compare cells, palette, scale or refusal
 * text. PNG samples run row by row while the expected cells run column by column, so the tables
 * look transposed. Palette values are single floats that pack three 6-bit components, rounded from
 * 8 bits.
 */
#include "files/png_pictures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/files_fixture.h"
#include "platform/colour_depth.h"
#include "support/png_files.h"

namespace cellpaint::testing {
namespace {

// Undoes packed(): red sits in the low byte, green in the next, blue in the third. For packed(63,
// 32, 0) = 8255, v & 255 gives 63 and v >> 8 gives 32.
Rgb6 components(float packed) {
    const auto v = static_cast<std::int32_t>(packed);
    return {static_cast<std::uint8_t>(v & 255), static_cast<std::uint8_t>(v >> 8 & 255),
            static_cast<std::uint8_t>(v >> 16 & 255)};
}
// The largest value with 6-bit components is 65536 * 63 + 256 * 63 + 63 = 4144959, below 2^24, so
// a float holds it exactly and palettes can be compared with plain equality.
float packed(int red, int green, int blue) {
    return static_cast<float>(65536 * blue + 256 * green + red);
}

// Exported at any scale and imported at that scale, or found by itself where the image is over
// 100 a side, a picture comes back as it was; at or under 100 a side, found alone, its
// pixels stay cells.
TEST(PngPictures, ExportShowsTheScreenColoursInScaledCells) {
    Picture picture = sample_picture(4);
    picture.set_palette_entry(3, -1); // leaves the default colour in place
    picture.set_cell(0, 0, 99);       // no colour
    picture.set_cell(1, 1, -2);
    const png::Encoding encoded = picture_to_png(picture, 3);
    ASSERT_TRUE(encoded) << encoded.error;
    const PngReadBack back = read_back(encoded.bytes);
    ASSERT_EQ(back.width, 12u);
    ASSERT_EQ(back.height, 12u);
    EXPECT_EQ(back.bit_depth, 4);
    ASSERT_EQ(back.palette.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        const Rgb6 c = components(k == 3 ? default_palette[3] : picture.palette()[k]);
        EXPECT_EQ(back.palette[k].red, expand_6_to_8(c.red)) << k;
        EXPECT_EQ(back.palette[k].green, expand_6_to_8(c.green)) << k;
        EXPECT_EQ(back.palette[k].blue, expand_6_to_8(c.blue)) << k;
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // Integer division maps pixels 0 to 2 on cell 0 and 3 to 5 on cell 1. Cells outside 0
            // to 15 must come out as 15, here the 99 in (0, 0) and the -2 in (1, 1).
            const int cell = picture.cell(x / 3, y / 3);
            EXPECT_EQ(back.samples[y * 12 + x], cell < 0 || cell > 15 ? 15 : cell)
                << x << ", " << y;
        }
    // Full intensity has to stay full: shifting left by two would give 252 for 63 and 128 for 32,
    // where 255 and 130 are wanted.
    EXPECT_EQ(expand_6_to_8(63), 255);
    EXPECT_EQ(expand_6_to_8(32), 130);
}

TEST(PngPictures, ImportKeepsPalettesOrGathersColoursColumnByColumn) {
    const auto palette_png = [](int side, std::vector<png_color> palette, std::vector<int> indices,
                                std::vector<std::uint8_t> alpha = {}) {
        PngRecipe recipe{.width = side,
                         .height = side,
                         .colour_type = PNG_COLOR_TYPE_PALETTE,
                         .bit_depth = 8,
                         .samples = std::move(indices)};
        recipe.palette = std::move(palette);
        recipe.palette_alpha = std::move(alpha);
        return make_png(recipe);
    };
    std::vector<png_color> twenty;
    // Twenty entries are more than a picture's sixteen, so these indices cannot be kept. The reds
    // also show rounding: entry 19 is 228, and 228 * 63 / 255 = 56.3 gives 56, where a shift right
    // by two would give 57.
    for (int k = 0; k < 20; ++k)
        twenty.push_back({static_cast<png_byte>(12 * k), 0, 0});
    PngRecipe gray{.width = 2,
                   .height = 2,
                   .colour_type = PNG_COLOR_TYPE_GRAY,
                   .bit_depth = 16,
                   .samples = {0xFFFF, 0, 0x8080, 0xFFFF}};
    std::vector<std::uint32_t> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<std::uint32_t>(i * 0x040404));
    // Entry k is the colour of column k / 4, row k % 4.
    std::vector<std::pair<int, float>> sixteen_entries;
    for (int k = 0; k < 16; ++k) {
        // k % 4 * 4 + k / 4 is the row-by-row index of the pixel that the column order reaches as
        // number k: for k = 6, column 1 and row 2 give pixel 9, gray 36, which reduces to 9.
        const int v = reduce_8_to_6(static_cast<std::uint8_t>(4 * (k % 4 * 4 + k / 4)));
        sixteen_entries.emplace_back(k, packed(v, v, v));
    }

    const PngRecipe clear_rgba{
        .width = 2,
        .height = 2,
        .colour_type = PNG_COLOR_TYPE_RGB_ALPHA,
        .samples = {12, 34, 56, 0, 255, 0, 0, 255, 99, 0, 0, 0, 0, 0, 255, 255}};
    PngRecipe clear_gray{
        .width = 2, .height = 2, .colour_type = PNG_COLOR_TYPE_GRAY, .samples = {0, 7, 255, 7}};
    clear_gray.transparent = png_color_16{0, 0, 0, 0, 7};
    // Pixel 5 is transparent, the others 15 grays; colours from 1 in column order.
    std::vector<std::uint32_t> fifteen;
    std::vector<std::int16_t> fifteen_cells;
    std::vector<std::pair<int, float>> fifteen_entries;
    for (int i = 0; i < 16; ++i)
        fifteen.push_back(i == 5 ? 0x11223300u : 0x040404u * i << 8 | 0xFF);
    // Walks in the order in which the import meets the colours. Column 0 takes 1 to 4, column 1
    // takes 5, 0, 6, 7; next does not move on at the clear pixel, so the last colour is 15 and the
    // palette is just full.
    for (int x = 0, next = 1; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            const int i = 4 * y + x;
            fifteen_cells.push_back(static_cast<std::int16_t>(i == 5 ? 0 : next));
            if (i == 5) continue;
            const int v = reduce_8_to_6(static_cast<std::uint8_t>(4 * i));
            fifteen_entries.emplace_back(next++, packed(v, v, v));
        }

    struct Case {
        const char* what;
        PngBytes png;
        std::vector<std::int16_t> cells;            // column by column
        std::vector<std::pair<int, float>> entries; // the others keep the default colours
    };
    const Case cases[] = {
        {"a palette of three keeps its indices",
         palette_png(2, {{255, 128, 1}, {0, 0, 0}, {4, 8, 250}}, {2, 0, 1, 2}),
         {2, 1, 0, 2},
         {{0, packed(63, 32, 0)}, {1, 0}, {2, packed(1, 2, 62)}}},
        {"colours in the order the columns meet them",
         rgb_png(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}),
         {0, 1, 2, 0},
         {{0, packed(63, 0, 0)}, {1, packed(0, 0, 63)}, {2, packed(0, 63, 0)}}},
        {"colours that reduce to one are one",
         rgb_png(2, 2, {0x000000, 0x010101, 0x020202, 0xFDFEFF}),
         {0, 0, 0, 1},
         {{0, 0}, {1, packed(63, 63, 63)}}},
        {"sixteen colours fill the palette",
         rgb_png(4, 4, sixteen),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         sixteen_entries},
        {"a larger palette goes by its colours",
         palette_png(2, twenty, {19, 5, 5, 19}),
         {0, 1, 1, 0},
         {{0, packed(56, 0, 0)}, {1, packed(15, 0, 0)}}},
        {"gray of 16 bits",
         make_png(gray),
         {0, 1, 2, 0},
         {{0, packed(63, 63, 63)}, {1, packed(32, 32, 32)}, {2, 0}}},
        // Fully transparent pixels are colour 0 whatever their components, the default colour
        // left in entry 0; the other colours take the entries from 1.
        {"transparent pixels of any components",
         make_png(clear_rgba),
         {0, 0, 1, 2},
         {{1, packed(63, 0, 0)}, {2, packed(0, 0, 63)}}},
        {"the transparent colour of a gray image",
         make_png(clear_gray),
         {1, 2, 0, 0},
         {{1, 0}, {2, packed(63, 63, 63)}}},
        {"fifteen colours beside transparency", rgb_png_with_alpha(4, 4, fifteen), fifteen_cells,
         fifteen_entries},
        {"a palette with a transparent entry 0 keeps its indices",
         palette_png(2, {{9, 9, 9}, {255, 0, 0}, {0, 255, 0}}, {1, 0, 2, 0}, {0}),
         {1, 2, 0, 0},
         {{1, packed(63, 0, 0)}, {2, packed(0, 63, 0)}}},
        {"a palette with another transparent entry goes by its colours",
         palette_png(2, {{255, 0, 0}, {9, 9, 9}, {0, 255, 0}}, {0, 1, 1, 2}, {255, 0}),
         {1, 0, 0, 2},
         {{1, packed(63, 0, 0)}, {2, packed(0, 63, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PngPicture converted = png_to_picture(c.png);
        ASSERT_TRUE(converted.picture) << converted.refusal;
        const Picture& picture = *converted.picture;
        EXPECT_EQ(picture.grid_size() * picture.grid_size(), static_cast<int>(c.cells.size()));
        EXPECT_EQ(cells_of(picture), c.cells);
        // Starting from the defaults also checks the entries a case does not list: where entry 0
        // stands for transparency it has to keep its default colour.
        Palette expected = default_palette;
        for (const auto& [k, value] : c.entries)
            expected[k] = value;
        EXPECT_EQ(picture.palette(), expected);
    }
}

// Recipe for a square image of n x n cells, each drawn as k x k pixels. The pixels listed in odd,
// as x and y, get the next colour and so break up their block.
struct BlockImage {
    int n = 2;
    int k = 1;
    bool interlaced = false;
    bool indexed = false; // a palette image of 4 bits, else RGB
    std::vector<std::pair<int, int>> odd = {};
};

// Going right changes the colour by 1 and going down by 2, also across the wrap at 16, so k is the
// largest block side that is uniform.
int sample_colour(int c, int r) {
    return (c + 2 * r) % 16; // no two neighbours alike
}

PngBytes block_png(const BlockImage& b, int (*colour)(int, int) = sample_colour) {
    const int side = b.n * b.k;
    PngRecipe recipe{.width = side,
                     .height = side,
                     .colour_type = b.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                     .bit_depth = b.indexed ? 4 : 8,
                     .interlaced = b.interlaced};
    for (int k = 0; k < 16; ++k)
        recipe.palette.push_back({static_cast<png_byte>(15 * k), static_cast<png_byte>(15 * k),
                                  static_cast<png_byte>(15 * k)});
    if (!b.indexed) recipe.palette.clear();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int v = colour(x / b.k, y / b.k);
            // For {9, 3} with k = 8 the pixel lies in cell (1, 0) of colour 1 and becomes 2. The
            // remainder keeps the result a valid index when 15 moves on to 0.
            if (std::find(b.odd.begin(), b.odd.end(), std::pair{x, y}) != b.odd.end())
                v = (v + 1) % 16;
            for (int channel = 0; channel < (b.indexed ? 1 : 3); ++channel)
                recipe.samples.push_back(b.indexed ? v : 15 * v);
        }
    return make_png(recipe);
}

// An image that only gets as far as its header: what is refused there needs no pixels.
PngBytes header_only(int side, int colour_type, int bit_depth) {
    return png_with_zeros_after(
        RawImage{.width = side, .height = side, .colour_type = colour_type, .bit_depth = bit_depth},
        0);
}

TEST(PngPictures, LargerImagesComeInTheirUniformBlocks) {
    // Blocks of 8 read at scale 4 give 128 / 4 = 32 cells a side instead of 16, so each colour
    // covers 2 x 2 cells.
    const auto doubled = [](int c, int r) { return sample_colour(c / 2, r / 2); };
    struct Case {
        const char* what;
        PngBytes png;
        int scale;    // asked for
        PngBytes one; // the same picture at one pixel a cell
        int taken;    // the scale taken
    };
    // Scale 0 leaves the search to the import, which takes the largest uniform block, but only
    // above 100 pixels a side: 51 * 2 = 102 is searched, 25 * 4 = 100 stays at scale 1. The
    // palette case of 100 * 64 = 6400 has the largest side accepted.
    const Case cases[] = {
        {"blocks of 2", block_png({.n = 51, .k = 2}), 0, block_png({.n = 51}), 2},
        {"blocks of 4", block_png({.n = 30, .k = 4}), 0, block_png({.n = 30}), 4},
        {"blocks of 8", block_png({.n = 16, .k = 8}), 0, block_png({.n = 16}), 8},
        {"blocks of 8, interlaced", block_png({.n = 16, .k = 8, .interlaced = true}), 0,
         block_png({.n = 16}), 8},
        {"blocks of 4 of a palette", block_png({.n = 30, .k = 4, .indexed = true}), 0,
         block_png({.n = 30, .indexed = true}), 4},
        {"blocks of 64", block_png({.n = 100, .k = 64, .indexed = true}), 0,
         block_png({.n = 100, .indexed = true}), 64},
        {"blocks of 8 asked for", block_png({.n = 16, .k = 8}), 8, block_png({.n = 16}), 8},
        {"blocks of 8 taken by 4", block_png({.n = 16, .k = 8}), 4, block_png({.n = 32}, doubled),
         4},
        {"blocks of 4 within 100 stay pixels", block_png({.n = 25, .k = 4}), 0,
         block_png({.n = 100}, [](int c, int r) { return sample_colour(c / 4, r / 4); }), 1},
        {"blocks of 2 within 100 asked for", block_png({.n = 50, .k = 2, .interlaced = true}), 2,
         block_png({.n = 50}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PngPicture taken = png_to_picture(c.png, c.scale);
        ASSERT_TRUE(taken.picture) << taken.refusal;
        // The reference has the same colour type as the image, because a small palette keeps its
        // indices while RGB colours are numbered as the columns meet them; mixed, the cells would
        // differ.
        const PngPicture one = png_to_picture(c.one, 1);
        ASSERT_TRUE(one.picture) << one.refusal;
        EXPECT_EQ(*taken.picture, *one.picture);
        EXPECT_EQ(taken.scale, c.taken);
    }
}

TEST(PngPictures, BlocksThatAreNotUniformAreRefused) {
    // Pixel (9, 3) spoils its 8 x 8 block and any smaller block around it, and 128 pixels a side
    // are too many to be taken as single cells.
    const BlockImage off_by_one{.n = 16, .k = 8, .odd = {{9, 3}}};
    BlockImage off_interlaced = off_by_one;
    off_interlaced.interlaced = true;
    struct Case {
        const char* what;
        PngBytes png;
        int scale;
        std::string refusal;
    };
    // The refusals differ by cause: 202 / 2 = 101 cells is one too many, 128 / 3 leaves a
    // remainder, and 100 pixels at scale 64 are reported as too small, not as broken blocks. The
    // side of 4096 is below 6400, but 32 bits a pixel make 67108864 bytes, against 20480000 for
    // the accepted 6400 at 4 bits.
    const Case cases[] = {
        {"a pixel off in a block", block_png(off_by_one), 0,
         "too large (128 x 128) and not in uniform blocks"},
        {"a pixel off, interlaced", block_png(off_interlaced), 0,
         "too large (128 x 128) and not in uniform blocks"},
        {"a pixel off in a block asked for", block_png(off_by_one), 8,
         "not in uniform 8 x 8 blocks"},
        // Uniform in 2 x 2 blocks, but then a picture of 101.
        {"blocks for too many cells", block_png({.n = 101, .k = 2}), 0,
         "too large (202 x 202) and not in uniform blocks"},
        {"blocks that do not fit the side", block_png({.n = 16, .k = 8}), 3,
         "128 pixels a side are not whole 3 x 3 blocks"},
        {"too large for the scale", block_png({.n = 16, .k = 8}), 1,
         "too large for scale 1 (128 pixels a side)"},
        {"too small for the scale", block_png({.n = 50, .k = 2}), 64,
         "too small for scale 64 (100 pixels a side)"},
        {"larger than any picture", header_only(6401, PNG_COLOR_TYPE_GRAY, 1), 0,
         "too large (6401 pixels a side; 6400 at most)"},
        {"more pixel data than a picture needs", header_only(4096, PNG_COLOR_TYPE_RGB_ALPHA, 8), 0,
         "too large (4096 pixels a side at 32 bits a pixel)"},
    };
    for (const Case& c : cases) {
        const PngPicture taken = png_to_picture(c.png, c.scale);
        EXPECT_FALSE(taken.picture) << c.what;
        EXPECT_EQ(taken.refusal, c.refusal) << c.what;
        // Refusals have to stay within 50 characters; the longest here, for 4096 pixels a side,
        // has 49.
        EXPECT_LE(taken.refusal.size(), 50u) << c.what;
    }
}

} // namespace
} // namespace cellpaint::testing
