#include "png/png_codec.h"

#include <gtest/gtest.h>

#include "support/png_files.h"

namespace cellpaint::testing {
namespace {

using png::Rgb;
using png::Rgba;

std::vector<Rgb> palette_of(int entries) {
    std::vector<Rgb> palette;
    for (int k = 0; k < entries; ++k)
        palette.push_back({static_cast<std::uint8_t>(17 * k), static_cast<std::uint8_t>(255 - k),
                           static_cast<std::uint8_t>(k * k)});
    return palette;
}

TEST(PngEncoding, WritesPaletteAndIndicesAtBitDepthFour) {
    struct Case {
        int width, height, entries;
    };
    // Odd widths end a row in half a byte.
    for (const Case c : {Case{1, 1, 1}, Case{3, 2, 5}, Case{16, 16, 16}, Case{7, 40, 16}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint8_t> indices;
        for (int i = 0; i < c.width * c.height; ++i)
            indices.push_back(static_cast<std::uint8_t>((i * 7 + i / c.width) % c.entries));
        const std::vector<Rgb> palette = palette_of(c.entries);
        const png::Encoding encoded = png::encode_indexed(c.width, c.height, indices, palette);
        ASSERT_TRUE(encoded) << encoded.error;

        const PngReadBack back = read_back(encoded.bytes);
        EXPECT_EQ(back.width, static_cast<png_uint_32>(c.width));
        EXPECT_EQ(back.height, static_cast<png_uint_32>(c.height));
        EXPECT_EQ(back.bit_depth, 4);
        EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(back.palette.size(), palette.size());
        for (std::size_t k = 0; k < palette.size(); ++k) {
            EXPECT_EQ(back.palette[k].red, palette[k].red) << k;
            EXPECT_EQ(back.palette[k].green, palette[k].green) << k;
            EXPECT_EQ(back.palette[k].blue, palette[k].blue) << k;
        }
        EXPECT_EQ(back.samples, indices);
    }
}

TEST(PngEncoding, RefusesWhatIsNoImage) {
    const std::vector<std::uint8_t> four{0, 1, 2, 3};
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::uint8_t> indices;
        int entries;
    };
    const Case cases[] = {
        {"no width", 0, 4, {}, 4},
        {"fewer pixels than the sides", 3, 2, four, 4},
        {"more pixels than the sides", 1, 3, four, 4},
        {"no palette", 2, 2, four, 0},
        {"seventeen entries", 2, 2, four, 17},
        {"an index beyond the palette", 2, 2, four, 3},
    };
    for (const Case& c : cases) {
        const png::Encoding encoded =
            png::encode_indexed(c.width, c.height, c.indices, palette_of(c.entries));
        EXPECT_FALSE(encoded) << c.what;
        EXPECT_TRUE(encoded.bytes.empty()) << c.what;
    }
}

// 16-bit samples come as the nearest 8-bit value.
int scaled(int sixteen) {
    return (sixteen * 255 + 32767) / 65535;
}

TEST(PngDecoding, EveryKindOfImageComesAsIndicesOrRgba) {
    struct Case {
        const char* what;
        PngRecipe recipe;
        std::vector<Rgba> pixels; // when not indexed
        std::vector<Rgba> palette;
        std::vector<std::uint8_t> indices;
    };
    const auto recipe = [](int width, int height, int type, int depth, std::vector<int> samples) {
        return PngRecipe{.width = width,
                         .height = height,
                         .colour_type = type,
                         .bit_depth = depth,
                         .samples = std::move(samples)};
    };
    PngRecipe keyed = recipe(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    keyed.transparent = png_color_16{0, 4, 5, 6, 0};
    PngRecipe palette = recipe(2, 2, PNG_COLOR_TYPE_PALETTE, 2, {0, 1, 2, 1});
    palette.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    palette.palette_alpha = {255, 128};
    const std::uint8_t half = static_cast<std::uint8_t>(scaled(0x8000));
    const Case cases[] = {
        {"gray, 1 bit",
         recipe(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0}),
         {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
         {},
         {}},
        {"gray, 4 bits",
         recipe(2, 1, PNG_COLOR_TYPE_GRAY, 4, {3, 15}),
         {{51, 51, 51, 255}, {255, 255, 255, 255}},
         {},
         {}},
        {"gray, 16 bits",
         recipe(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x1280, 0xFFFF}),
         {{18, 18, 18, 255}, {255, 255, 255, 255}},
         {},
         {}},
        {"gray with alpha",
         recipe(1, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 255, 200, 0}),
         {{9, 9, 9, 255}, {200, 200, 200, 0}},
         {},
         {}},
        {"RGB with a transparent colour", keyed, {{1, 2, 3, 255}, {4, 5, 6, 0}}, {}, {}},
        {"RGBA, 16 bits",
         recipe(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x0101, 0x8000, 0xFFFF, 0x7F7F}),
         {{1, half, 255, 127}},
         {},
         {}},
        {"palette, 2 bits, with transparency",
         palette,
         {},
         {{10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 255}},
         {0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const png::Decoding decoded = png::decode(make_png(c.recipe));
        ASSERT_TRUE(decoded.image) << decoded.error;
        const png::Image& image = *decoded.image;
        EXPECT_EQ(decoded.failure, png::Failure::none);
        EXPECT_EQ(image.width, c.recipe.width);
        EXPECT_EQ(image.height, c.recipe.height);
        EXPECT_EQ(image.indexed, !c.palette.empty());
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(image.palette, c.palette);
        EXPECT_EQ(image.indices, c.indices);
    }
}

TEST(PngDecoding, InterlacedImageReadsAsThePlainOne) {
    PngRecipe recipe{.width = 11, .height = 9};
    for (int i = 0; i < 11 * 9 * 3; ++i)
        recipe.samples.push_back(i * 37 % 256);
    const png::Decoding plain = png::decode(make_png(recipe));
    recipe.interlaced = true;
    const png::Decoding interlaced = png::decode(make_png(recipe));
    ASSERT_TRUE(plain.image && interlaced.image) << interlaced.error;
    EXPECT_EQ(interlaced.image->pixels, plain.image->pixels);
    EXPECT_EQ(plain.image->pixels.at(12), (Rgba{36 * 37 % 256, 37 * 37 % 256, 38 * 37 % 256, 255}));
}

TEST(PngDecoding, RefusesWhatCannotBeRead) {
    const PngBytes good = rgb_png(4, 4, std::vector<std::uint32_t>(16, 0x102030));
    const auto cut = [&good](std::size_t size) {
        return PngBytes(good.begin(), good.begin() + size);
    };
    PngBytes bad_crc = good;
    bad_crc[29] ^= 1; // the IHDR chunk's check value
    // Its sides are not to be trusted: the image is damaged, not too large.
    PngBytes wide_bad_crc = rgb_png(5000, 1, std::vector<std::uint32_t>(5000, 0));
    wide_bad_crc[29] ^= 1;
    PngBytes bad_data = good;
    bad_data[good.size() - 20] ^= 0x55; // inside the compressed pixels
    const PngRecipe outside{.width = 2,
                            .height = 1,
                            .colour_type = PNG_COLOR_TYPE_PALETTE,
                            .bit_depth = 2,
                            .samples = {0, 3},
                            .palette = {{1, 1, 1}, {2, 2, 2}}};
    struct Case {
        const char* what;
        PngBytes bytes;
        png::Failure failure;
    };
    const Case cases[] = {
        {"nothing", {}, png::Failure::not_png},
        {"text", PngBytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         png::Failure::not_png},
        {"the signature alone", cut(8), png::Failure::damaged},
        {"cut in the header", cut(20), png::Failure::damaged},
        {"cut in the pixels", cut(good.size() - 16), png::Failure::damaged},
        {"cut before its end chunk", cut(good.size() - 12), png::Failure::damaged},
        {"a wrong check value", bad_crc, png::Failure::damaged},
        {"a wrong check value on a large header", wide_bad_crc, png::Failure::damaged},
        {"damaged pixel data", bad_data, png::Failure::damaged},
        {"an index beyond the palette", make_png(outside), png::Failure::damaged},
    };
    for (const Case& c : cases) {
        const png::Decoding decoded = png::decode(c.bytes);
        EXPECT_FALSE(decoded.image) << c.what;
        EXPECT_EQ(decoded.failure, c.failure) << c.what;
        if (c.failure == png::Failure::damaged) {
            EXPECT_FALSE(decoded.error.empty()) << c.what;
        }
    }
}

TEST(PngDecoding, LargerThanTheLimitIsRefusedWithItsSides) {
    const PngBytes wide = rgb_png(101, 3, std::vector<std::uint32_t>(303, 0));
    const png::Decoding refused = png::decode(wide, 100);
    EXPECT_FALSE(refused.image);
    EXPECT_EQ(refused.failure, png::Failure::too_large);
    EXPECT_EQ(refused.width, 101);
    EXPECT_EQ(refused.height, 3);
    EXPECT_TRUE(png::decode(wide, 101).image);
}

} // namespace
} // namespace cellpaint::testing
