/*
 * Takes pictures to PNG and back, both in memory with picture_to_png and png_to_picture and as
 * files with export_png and import_png. Colours have 6 bits per component in a picture and 8 in a
 * PNG, so much of the checking is about how values widen, narrow and merge on the way. The file
 * tests each work in a Folder of their own and look at the status, the message and the folder's
 * contents, because a refused command must leave no output behind. The expected cells are listed
 * column by column, while PNG samples run row by row.
 */
#include "exchange/png_exchange.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/files_fixture.h"
#include "platform/colour_depth.h"
#include "support/png_files.h"

namespace cellpaint::testing {
namespace {

// Undoes packed(): red is the low byte, green the middle one and blue the high one.
Rgb6 components(float packed) {
    const auto v = static_cast<std::int32_t>(packed);
    return {static_cast<std::uint8_t>(v & 255), static_cast<std::uint8_t>(v >> 8 & 255),
            static_cast<std::uint8_t>(v >> 16 & 255)};
}
// The sum is made in int and then stored as a float without loss: the largest colour, 63 in each
// component, is 4144959, below the 2^24 up to which a float holds every whole number.
float packed(int red, int green, int blue) {
    return static_cast<float>(65536 * blue + 256 * green + red);
}

TEST(PngExchange, PictureComesBackWholeThroughAPng) {
    // The smallest and largest grid sizes and one between them. Scale 1 gives one pixel per cell,
    // so the imported picture has the same grid size as the exported one.
    for (const int n : {2, 20, 100}) {
        SCOPED_TRACE(n);
        const Folder folder;
        const Picture picture = sample_picture(n); // 16 different palette entries
        folder.put("pic.qpx", encode_picture(picture));
        const CommandOutcome exported = export_png(folder.root(), "pic.qpx", "pic.png", 1, false);
        ASSERT_EQ(exported.status, 0) << exported.message;
        const CommandOutcome imported = import_png(folder.root(), "pic.png", "back.qpx", false);
        ASSERT_EQ(imported.status, 0) << imported.message;
        // Comparing the encoded bytes covers grid size, cells and palette at once. It holds only
        // if each 6-bit component survives being widened to 8 bits and narrowed again.
        EXPECT_EQ(folder.get("back.qpx"), encode_picture(picture));
    }
}

TEST(PngExchange, ExportShowsTheScreenColoursInScaledCells) {
    Picture picture = sample_picture(4);
    // A negative entry is not an error here: the export has to show the default colour for it, as
    // the expected value for k == 3 below says.
    picture.set_palette_entry(3, -1); // leaves the default colour in place
    picture.set_cell(0, 0, 99);       // no colour
    picture.set_cell(1, 1, -2);
    // Scale 3 turns the 4 by 4 cells into 12 by 12 pixels.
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
            // Integer division maps a pixel to its cell: x 3 to 5 belong to column 1. Cell values
            // outside 0..15, here 99 and -2, must come out as colour 15.
            const int cell = picture.cell(x / 3, y / 3);
            EXPECT_EQ(back.samples[y * 12 + x], cell < 0 || cell > 15 ? 15 : cell)
                << x << ", " << y;
        }
    // Widening has to reach full brightness: a plain shift by two bits would give 252 and 128 for
    // these two values.
    EXPECT_EQ(expand_6_to_8(63), 255);
    EXPECT_EQ(expand_6_to_8(32), 130);
}

TEST(PngExchange, ImportKeepsPalettesOrGathersColoursColumnByColumn) {
    // A depth of 8 bits leaves room for indices above 15, which the palette of twenty needs.
    const auto palette_png = [](int side, std::vector<png_color> palette,
                                std::vector<int> indices) {
        PngRecipe recipe{.width = side,
                         .height = side,
                         .colour_type = PNG_COLOR_TYPE_PALETTE,
                         .bit_depth = 8,
                         .samples = std::move(indices)};
        recipe.palette = std::move(palette);
        return make_png(recipe);
    };
    // Narrowing rounds to the nearest value. Entry 19 has red 12 * 19 = 228, and 228 * 63 / 255 is
    // about 56.3, so 56 is expected below, where dropping two bits would give 57.
    std::vector<png_color> twenty;
    for (int k = 0; k < 20; ++k)
        twenty.push_back({static_cast<png_byte>(12 * k), 0, 0});
    PngRecipe gray{.width = 2,
                   .height = 2,
                   .colour_type = PNG_COLOR_TYPE_GRAY,
                   .bit_depth = 16,
                   .samples = {0xFFFF, 0, 0x8080, 0xFFFF}};
    // Steps of 4 keep the sixteen grays apart after narrowing; steps of 1 would merge some of
    // them.
    std::vector<std::uint32_t> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<std::uint32_t>(i * 0x040404));
    // Entry k is the colour of column k / 4, row k % 4.
    std::vector<std::pair<int, float>> sixteen_entries;
    // The pixel at column k / 4, row k % 4 is number k % 4 * 4 + k / 4 in the row-by-row list. For
    // k = 1 that is pixel 4, gray 16, which narrows to 4.
    for (int k = 0; k < 16; ++k) {
        const int v = reduce_8_to_6(static_cast<std::uint8_t>(4 * (k % 4 * 4 + k / 4)));
        sixteen_entries.emplace_back(k, packed(v, v, v));
    }

    struct Case {
        const char* what;
        PngBytes png;
        std::vector<std::int16_t> cells;            // column by column
        std::vector<std::pair<int, float>> entries; // the others keep the default colours
    };
    // The first case shows the turn from rows to columns: indices {2, 0, 1, 2} are the rows 2 0
    // and 1 2, so the columns read 2 1 and 0 2. With at most 16 palette entries those numbers stay
    // as they are. For direct colours, gray and larger palettes, numbers are given out as new
    // colours are met going down each column, so in the second case blue gets 1 and green 2.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PngPicture converted = png_to_picture(c.png);
        ASSERT_TRUE(converted.picture) << converted.refusal;
        const Picture& picture = *converted.picture;
        EXPECT_EQ(picture.grid_size() * picture.grid_size(), static_cast<int>(c.cells.size()));
        EXPECT_EQ(cells_of(picture), c.cells);
        // Starting from the defaults also checks that an import leaves the entries it doesn't need
        // at their default colours.
        Palette expected = default_palette;
        for (const auto& [k, value] : c.entries)
            expected[k] = value;
        EXPECT_EQ(picture.palette(), expected);
    }
}

TEST(PngExchange, RefusedImportsWriteNothing) {
    // Seventeen reds from 0 to 64 in steps of 4, which stay different after narrowing. The other 8
    // of the 25 pixels repeat colour 0 and add nothing to the count.
    std::vector<std::uint32_t> seventeen(25, 0);
    for (std::uint32_t i = 0; i < 17; ++i)
        seventeen[i] = i * 0x040000;
    std::vector<png_color> many;
    std::vector<int> all_of_them;
    // Each of the 17 entries is used by at least one pixel. The palette is too large to keep its
    // indices, so it is the colours in use that are counted.
    for (int k = 0; k < 17; ++k) {
        many.push_back({0, static_cast<png_byte>(8 * k), 0});
        all_of_them.push_back(k);
    }
    all_of_them.resize(25, 0);
    PngRecipe many_used{.width = 5,
                        .height = 5,
                        .colour_type = PNG_COLOR_TYPE_PALETTE,
                        .bit_depth = 8,
                        .samples = all_of_them};
    many_used.palette = many;
    // Only the third pixel falls short of full alpha, and by the least possible step, 254 against
    // 255.
    PngRecipe translucent{.width = 2,
                          .height = 2,
                          .colour_type = PNG_COLOR_TYPE_RGB_ALPHA,
                          .bit_depth = 8,
                          .samples = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 254, 0, 0, 0, 255}};
    PngRecipe clear_entry{.width = 2,
                          .height = 2,
                          .colour_type = PNG_COLOR_TYPE_PALETTE,
                          .bit_depth = 1,
                          .samples = {0, 0, 0, 1}};
    clear_entry.palette = {{0, 0, 0}, {9, 9, 9}};
    // Entry 1 is fully transparent and the last pixel uses it.
    clear_entry.palette_alpha = {255, 0};
    // The closing IEND chunk takes 12 bytes, so cutting off 20 also damages the chunk before it.
    // The signature at the front stays whole, which is why the message differs from the one for a
    // file that is no PNG.
    const PngBytes square = rgb_png(4, 4, std::vector<std::uint32_t>(16, 0x808080));

    struct Case {
        const char* what;
        std::optional<PngBytes> file; // none: no file of that name
        // Compared as a prefix, since the message for the cut file goes on with a reason that is
        // not fixed here.
        std::string message;
    };
    const Case cases[] = {
        {"not square", rgb_png(3, 2, std::vector<std::uint32_t>(6, 0)),
         "cellpaint: in.png: not square (3 x 2 pixels)"},
        {"too small", rgb_png(1, 1, {0}),
         "cellpaint: in.png: too small (1 x 1 pixels; a picture has 2 to 100 a side)"},
        {"too large", rgb_png(101, 101, std::vector<std::uint32_t>(101 * 101, 0)),
         "cellpaint: in.png: too large (101 x 101 pixels; a picture has 2 to 100 a side)"},
        {"seventeen colours", rgb_png(5, 5, seventeen),
         "cellpaint: in.png: more than 16 colours (after reducing each component to 6 bits)"},
        {"seventeen palette colours used", make_png(many_used),
         "cellpaint: in.png: more than 16 colours (after reducing each component to 6 bits)"},
        {"a pixel not quite opaque", make_png(translucent),
         "cellpaint: in.png: not opaque: every pixel must have full alpha"},
        {"a transparent palette entry in use", make_png(clear_entry),
         "cellpaint: in.png: not opaque: every pixel must have full alpha"},
        {"not a PNG", PngBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0},
         "cellpaint: in.png: not a PNG image"},
        {"an empty file", PngBytes{}, "cellpaint: in.png: not a PNG image"},
        {"cut short", PngBytes(square.begin(), square.end() - 20),
         "cellpaint: in.png: not a readable PNG image ("},
        {"no such file", std::nullopt, "cellpaint: in.png: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        if (c.file) folder.put("in.png", *c.file);
        const CommandOutcome outcome = import_png(folder.root(), "in.png", "out.qpx", false);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome.message;
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos);
        EXPECT_FALSE(folder.has("out.qpx"));
        // Counting the entries also catches a temporary file left behind under another name.
        EXPECT_EQ(folder.entries().size(), c.file ? 1u : 0u);
    }
}

TEST(PngExchange, RefusedExportsWriteNothing) {
    Picture dark = sample_picture(3);
    // Unlike the negative entry in the scaled export test, NaN is refused. The picture still
    // encodes, so the fault is found when the file is read back.
    dark.set_palette_entry(7, std::nanf(""));
    Bytes too_large = encode_picture(sample_picture(2));
    // The first byte of the file is the grid size; 101 is one more than the largest allowed.
    too_large[0] = 101;
    struct Case {
        const char* what;
        std::optional<Bytes> file;
        int scale;
        std::string message;
    };
    const Case cases[] = {
        {"no such file", std::nullopt, 1, "cellpaint: pic.qpx: no such file"},
        {"an empty file", Bytes{}, 1,
         "cellpaint: pic.qpx: not a picture file: grid size 0 is outside 2..100"},
        {"grid size 101", too_large, 1,
         "cellpaint: pic.qpx: not a picture file: grid size 101 is outside 2..100"},
        {"a palette entry that is no colour", encode_picture(dark), 1,
         "cellpaint: pic.qpx: not a picture file: palette entry 7 is not a colour"},
        {"scale 65", encode_picture(sample_picture(2)), 65, "cellpaint: out.png: cannot encode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        if (c.file) folder.put("pic.qpx", *c.file);
        const CommandOutcome outcome =
            export_png(folder.root(), "pic.qpx", "out.png", c.scale, false);
        EXPECT_EQ(outcome.status, 2);
        // A prefix again: for scale 65 only the start of the message is fixed.
        EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome.message;
        EXPECT_FALSE(folder.has("out.png"));
    }
}

TEST(PngExchange, ExistingOutputIsReplacedOnlyWhenForced) {
    const Picture picture = sample_picture(5);
    const png::Encoding png = picture_to_png(picture, 2);
    // Were the old file overwritten in place without being cut to length, its tail would remain
    // and the comparison of whole contents would fail.
    const Bytes old(30000, 0xAB); // longer than either output
    struct Case {
        const char* what;
        bool import;
        bool force;
    };
    for (const Case c : {Case{"export", false, false}, Case{"forced export", false, true},
                         Case{"import", true, false}, Case{"forced import", true, true}}) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        // Both inputs are present in each case, so with the old output the folder holds three
        // files before and after the command.
        folder.put("pic.qpx", encode_picture(picture));
        folder.put("pic.png", png.bytes);
        const std::string out = c.import ? "out.qpx" : "out.png";
        folder.put(out, old);
        const CommandOutcome outcome = c.import
                                           ? import_png(folder.root(), "pic.png", out, c.force)
                                           : export_png(folder.root(), "pic.qpx", out, 2, c.force);
        if (c.force) {
            EXPECT_EQ(outcome.status, 0) << outcome.message;
            // The PNG was made at scale 2, so importing it gives a grid of 10, not the 5 of the
            // picture above. The expected bytes therefore come from converting the same PNG in
            // memory.
            EXPECT_EQ(folder.get(out),
                      c.import ? encode_picture(*png_to_picture(png.bytes).picture) : png.bytes);
        } else {
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.message,
                      "cellpaint: " + out + ": already exists (--force replaces it)");
            // A refusal must leave the old contents byte for byte.
            EXPECT_EQ(folder.get(out), old);
        }
        EXPECT_EQ(folder.entries().size(), 3u);
    }
}

TEST(PngExchange, FailedWriteIsToldAndLeavesNothing) {
    const Folder folder;
    folder.put("pic.qpx", encode_picture(sample_picture(2)));
    const CommandOutcome outcome =
        export_png(folder.root(), "pic.qpx", "missing/out.png", 1, false);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, "cellpaint: missing/out.png: cannot write: no such directory");
    // The missing directory is not created, and nothing is left beside the input.
    EXPECT_EQ(folder.entries(), std::set<std::string>{"pic.qpx"});
    // A name from outside cannot break the message's line.
    EXPECT_EQ(import_png(folder.root(), "a\nb\t.png", "out.qpx", false).message,
              "cellpaint: a\\nb\\t.png: no such file");
}

} // namespace
} // namespace cellpaint::testing
