#include "exchange/png_exchange.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "files/files_fixture.h"
#include "platform/colour_depth.h"
#include "support/child_process.h"
#include "support/png_files.h"

namespace cellpaint::testing {
namespace {

Rgb6 components(float packed) {
    const auto v = static_cast<std::int32_t>(packed);
    return {static_cast<std::uint8_t>(v & 255), static_cast<std::uint8_t>(v >> 8 & 255),
            static_cast<std::uint8_t>(v >> 16 & 255)};
}
float packed(int red, int green, int blue) {
    return static_cast<float>(65536 * blue + 256 * green + red);
}

// Exported at any scale and imported at that scale, or found by itself where the image is over
// 100 a side, a picture comes back as it was; at or under 100 a side, found alone, its
// pixels stay cells.
TEST(PngExchange, PictureComesBackWholeThroughAPng) {
    struct Case {
        int n, export_scale, import_scale, cells;
    };
    for (const Case c : {Case{2, 1, 0, 2}, Case{20, 1, 0, 20}, Case{100, 1, 0, 100},
                         Case{100, 2, 0, 100}, Case{20, 8, 0, 20}, Case{2, 64, 0, 2},
                         Case{100, 64, 0, 100}, Case{20, 4, 4, 20}, Case{20, 4, 0, 80}}) {
        SCOPED_TRACE(std::to_string(c.n) + " at " + std::to_string(c.export_scale) + ", " +
                     std::to_string(c.import_scale));
        const Folder folder;
        const Picture picture = sample_picture(c.n); // 16 different palette entries
        folder.put("pic.qpx", encode_picture(picture));
        const CommandOutcome exported =
            export_png(folder.root(), "pic.qpx", "pic.png", c.export_scale, false);
        ASSERT_EQ(exported.status, 0) << exported.message;
        const CommandOutcome imported =
            import_png(folder.root(), "pic.png", "back.qpx", c.import_scale, false);
        ASSERT_EQ(imported.status, 0) << imported.message;
        const PictureDecoding back = decode_picture(folder.get("back.qpx"));
        ASSERT_TRUE(back.picture);
        EXPECT_EQ(back.picture->grid_size(), c.cells);
        if (c.cells == c.n) {
            EXPECT_EQ(folder.get("back.qpx"), encode_picture(picture));
        } else {
            EXPECT_EQ(back.picture->cell(c.cells - 1, c.cells - 1), picture.cell(c.n - 1, c.n - 1));
        }
    }
}

TEST(PngExchange, ExportShowsTheScreenColoursInScaledCells) {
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
            const int cell = picture.cell(x / 3, y / 3);
            EXPECT_EQ(back.samples[y * 12 + x], cell < 0 || cell > 15 ? 15 : cell)
                << x << ", " << y;
        }
    EXPECT_EQ(expand_6_to_8(63), 255);
    EXPECT_EQ(expand_6_to_8(32), 130);
}

TEST(PngExchange, ImportKeepsPalettesOrGathersColoursColumnByColumn) {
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
        Palette expected = default_palette;
        for (const auto& [k, value] : c.entries)
            expected[k] = value;
        EXPECT_EQ(picture.palette(), expected);
    }
}

TEST(PngExchange, RefusedImportsWriteNothing) {
    std::vector<std::uint32_t> seventeen(25, 0);
    for (std::uint32_t i = 0; i < 17; ++i)
        seventeen[i] = i * 0x040000;
    std::vector<png_color> many;
    std::vector<int> all_of_them;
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
    PngRecipe translucent{.width = 2,
                          .height = 2,
                          .colour_type = PNG_COLOR_TYPE_RGB_ALPHA,
                          .bit_depth = 8,
                          .samples = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 254, 0, 0, 0, 255}};
    PngRecipe half_entry{.width = 2,
                         .height = 2,
                         .colour_type = PNG_COLOR_TYPE_PALETTE,
                         .bit_depth = 1,
                         .samples = {0, 0, 0, 1}};
    half_entry.palette = {{0, 0, 0}, {9, 9, 9}};
    half_entry.palette_alpha = {255, 128};
    // Sixteen opaque colours fill the palette; a transparent pixel makes one more.
    std::vector<std::uint32_t> sixteen_and_clear;
    for (std::uint32_t i = 0; i < 25; ++i)
        sixteen_and_clear.push_back(i < 16 ? i * 0x04000000u | 0xFF : 0);
    const PngBytes square = rgb_png(4, 4, std::vector<std::uint32_t>(16, 0x808080));

    struct Case {
        const char* what;
        std::optional<PngBytes> file; // none: no file of that name
        std::string message;
    };
    const Case cases[] = {
        {"not square", rgb_png(3, 2, std::vector<std::uint32_t>(6, 0)),
         "cellpaint: in.png: not square (3 x 2 pixels)"},
        {"too small", rgb_png(1, 1, {0}),
         "cellpaint: in.png: too small (1 x 1 pixels; 2 to 100 a side)"},
        {"too large", rgb_png(101, 101, std::vector<std::uint32_t>(101 * 101, 0)),
         "cellpaint: in.png: too large (101 x 101) and not in uniform blocks"},
        {"seventeen colours", rgb_png(5, 5, seventeen),
         "cellpaint: in.png: more than 16 colours (6 bits a component)"},
        {"seventeen palette colours used", make_png(many_used),
         "cellpaint: in.png: more than 16 colours (6 bits a component)"},
        {"sixteen colours and transparency", rgb_png_with_alpha(5, 5, sixteen_and_clear),
         "cellpaint: in.png: more than 15 colours besides transparency"},
        {"a pixel not quite opaque", make_png(translucent),
         "cellpaint: in.png: partly transparent pixels"},
        {"a partly transparent palette entry in use", make_png(half_entry),
         "cellpaint: in.png: partly transparent pixels"},
        {"not a PNG", PngBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0},
         "cellpaint: in.png: not a PNG image"},
        {"an empty file", PngBytes{}, "cellpaint: in.png: not a PNG image"},
        {"cut short", PngBytes(square.begin(), square.end() - 20),
         "cellpaint: in.png: damaged PNG image (the file ends early)"},
        {"no such file", std::nullopt, "cellpaint: in.png: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        if (c.file) folder.put("in.png", *c.file);
        const CommandOutcome outcome = import_png(folder.root(), "in.png", "out.qpx", 0, false);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_LE(outcome.message.size(), std::string("cellpaint: in.png: ").size() + 50);
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos);
        EXPECT_FALSE(folder.has("out.qpx"));
        EXPECT_EQ(folder.entries().size(), c.file ? 1u : 0u);
    }
}

TEST(PngExchange, RefusedExportsWriteNothing) {
    Picture dark = sample_picture(3);
    dark.set_palette_entry(7, std::nanf(""));
    Bytes too_large = encode_picture(sample_picture(2));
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
        EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome.message;
        EXPECT_FALSE(folder.has("out.png"));
    }
}

TEST(PngExchange, ExistingOutputIsReplacedOnlyWhenForced) {
    const Picture picture = sample_picture(5);
    const png::Encoding png = picture_to_png(picture, 2);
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
        folder.put("pic.qpx", encode_picture(picture));
        folder.put("pic.png", png.bytes);
        const std::string out = c.import ? "out.qpx" : "out.png";
        folder.put(out, old);
        const CommandOutcome outcome = c.import
                                           ? import_png(folder.root(), "pic.png", out, 0, c.force)
                                           : export_png(folder.root(), "pic.qpx", out, 2, c.force);
        if (c.force) {
            EXPECT_EQ(outcome.status, 0) << outcome.message;
            EXPECT_EQ(folder.get(out),
                      c.import ? encode_picture(*png_to_picture(png.bytes).picture) : png.bytes);
        } else {
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.message,
                      "cellpaint: " + out + ": already exists (--force replaces it)");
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
    EXPECT_EQ(folder.entries(), std::set<std::string>{"pic.qpx"});
    // A name from outside cannot break the message's line.
    EXPECT_EQ(import_png(folder.root(), "a\nb\t.png", "out.qpx", 0, false).message,
              "cellpaint: a\\nb\\t.png: no such file");
}

// An image of n x n cells of k x k pixels each, cell (c, r) in colour `colour(c, r)` of 16
// grays; `odd` pixels, given as (x, y), take another colour.
struct BlockImage {
    int n = 2;
    int k = 1;
    bool interlaced = false;
    bool indexed = false; // a palette image of 4 bits, else RGB
    std::vector<std::pair<int, int>> odd = {};
};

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

TEST(PngExchange, LargerImagesComeInTheirUniformBlocks) {
    const auto doubled = [](int c, int r) { return sample_colour(c / 2, r / 2); };
    struct Case {
        const char* what;
        PngBytes png;
        int scale;    // asked for
        PngBytes one; // the same picture at one pixel a cell
        int taken;    // the scale taken
    };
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
        const PngPicture one = png_to_picture(c.one, 1);
        ASSERT_TRUE(one.picture) << one.refusal;
        EXPECT_EQ(*taken.picture, *one.picture);
        EXPECT_EQ(taken.scale, c.taken);
    }
}

TEST(PngExchange, BlocksThatAreNotUniformAreRefused) {
    const BlockImage off_by_one{.n = 16, .k = 8, .odd = {{9, 3}}};
    BlockImage off_interlaced = off_by_one;
    off_interlaced.interlaced = true;
    struct Case {
        const char* what;
        PngBytes png;
        int scale;
        std::string refusal;
    };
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
        EXPECT_LE(taken.refusal.size(), 50u) << c.what;
    }
}

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peak_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Compressed data that goes on after the last row is never inflated, and nothing grows with
// the file: each bomb, made beforehand, is answered in a child of its own in a fraction of a
// second, with no more memory than the file itself and a little besides.
TEST(PngExchange, PngBombsAreAnsweredQuicklyInLittleMemory) {
    const RawImage black{.width = 100, .height = 100, .rows = PngBytes(100 * 301, 0)};
    // The seven passes of 6400 x 6400 bytes of gray: the largest interlaced image taken.
    RawImage largest{
        .width = 6400, .height = 6400, .colour_type = PNG_COLOR_TYPE_GRAY, .interlaced = true};
    for (int pass = 0; pass < 7; ++pass)
        largest.rows.resize(largest.rows.size() +
                            PNG_PASS_ROWS(6400u, pass) * (1 + PNG_PASS_COLS(6400u, pass)));
    // Room left for the chunks' own bytes.
    const std::uint64_t file_megabytes = ((64u << 20) - (64u << 10)) / compressed_zero_megabyte();
    // The memory beyond the file allows for the program's code first brought in and for the
    // sanitizers' bookkeeping; a decoder that kept the compressed data or the image's samples
    // would need tens of megabytes more.
    struct Case {
        const char* what;
        const RawImage& raw;
        std::uint64_t zero_megabytes;
        std::size_t chunk_limit;
        long memory_kib;        // beyond the file
        bool from_file = false; // read by --import-png, else converted in memory
    };
    const Case cases[] = {
        {"1 GiB of zeros after the rows", black, 1024, 1 << 16, 8 << 10},
        {"a 64 MiB file in one chunk", black, file_megabytes, std::size_t{1} << 31, 8 << 10},
        // Under the sanitizers the file's buffer has a shadow of an eighth of its size.
        {"a 64 MiB file imported", black, file_megabytes, 1 << 16, 16 << 10, true},
        // One byte a pixel is kept while the passes come in.
        {"the largest interlaced image", largest, 0, 1 << 16, 56 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        PngBytes bomb = png_with_zeros_after(c.raw, c.zero_megabytes, c.chunk_limit);
        const std::size_t size = bomb.size();
        EXPECT_LE(size, 64u << 20);
        if (c.from_file) {
            folder.put("bomb.png", bomb);
            bomb = {};
        }
        const std::string report = in_child([&] {
            const long before = peak_kib();
            const double start = cpu_seconds();
            int cells = 0;
            if (c.from_file) {
                const CommandOutcome outcome =
                    import_png(folder.root(), "bomb.png", "out.qpx", 0, false);
                if (outcome.status != 0) return outcome.message;
                cells = folder.get("out.qpx").at(0); // the grid size's low byte
            } else {
                const PngPicture taken = png_to_picture(bomb);
                if (!taken.picture) return taken.refusal;
                cells = taken.picture->grid_size();
            }
            const double seconds = cpu_seconds() - start;
            // The file read in is part of the peak.
            const long file = c.from_file ? static_cast<long>(size >> 10) : 0;
            char line[100];
            std::snprintf(line, sizeof line, "%d %.3f %ld", cells, seconds,
                          peak_kib() - before - file);
            return std::string(line);
        });
        int cells = 0;
        double seconds = 0;
        long memory = 0;
        ASSERT_EQ(std::sscanf(report.c_str(), "%d %lf %ld", &cells, &seconds, &memory), 3)
            << report;
        EXPECT_EQ(cells, 100);
        EXPECT_LT(seconds, 0.5);
        EXPECT_LT(memory, c.memory_kib);
        std::printf("%s: %zu bytes, %.3f s, %ld KiB beyond the file\n", c.what, size, seconds,
                    memory);
    }
}

// Through any of the file's names, even with --force, the input is never replaced.
TEST(PngExchange, NeitherCommandWritesOverItsOwnInput) {
    const Bytes picture = encode_picture(sample_picture(3));
    const Bytes png = picture_to_png(sample_picture(3), 1).bytes;
    struct Case {
        const char* what;
        bool import;
        std::string input, output;
    };
    const Case cases[] = {
        {"export onto its own name", false, "p.qpx", "p.qpx"},
        {"export onto another spelling of it", false, "p.qpx", "./sub/../p.qpx"},
        {"export onto a hard link", false, "p.qpx", "hard.qpx"},
        {"export onto a symbolic link", false, "p.qpx", "soft.png"},
        {"export from the link onto the file", false, "soft.png", "p.qpx"},
        {"import onto its own name", true, "p.png", "p.png"},
    };
    for (const bool confined : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (confined ? "" : ", from the working directory"));
            const Folder folder;
            folder.put("p.qpx", picture);
            folder.put("p.png", png);
            std::filesystem::create_directory(folder / "sub");
            std::filesystem::create_hard_link(folder / "p.qpx", folder / "hard.qpx");
            std::filesystem::create_symlink("p.qpx", folder / "soft.png");
            const FileRoot root = confined ? folder.root() : FileRoot::working_directory();
            const auto name = [&](const std::string& n) { return confined ? n : folder / n; };
            const std::set<std::string> before = folder.entries();
            const CommandOutcome outcome =
                c.import ? import_png(root, name(c.input), name(c.output), 0, true)
                         : export_png(root, name(c.input), name(c.output), 1, true);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.message,
                      "cellpaint: " + name(c.output) + ": is the same file as " + name(c.input));
            EXPECT_EQ(folder.get("p.qpx"), picture);
            EXPECT_EQ(folder.get("p.png"), png);
            EXPECT_EQ(folder.entries(), before);
        }
    }
    // Another file is still replaced when forced.
    const Folder folder;
    folder.put("p.qpx", picture);
    folder.put("q.qpx", png);
    EXPECT_EQ(export_png(folder.root(), "p.qpx", "q.qpx", 1, true).status, 0);
    EXPECT_EQ(folder.get("q.qpx"), png);
}

} // namespace
} // namespace cellpaint::testing
