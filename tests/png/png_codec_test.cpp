/*
 * Tests the PNG codec in both directions against images whose contents are known. Encoded bytes
 * are read back through a support helper and compared with the indices and palette that went in.
 * For decoding, images are built from recipes, sometimes altered byte by byte, and handed to a
 * sink that puts each run of pixels in its place and counts how often each place is filled. The
 * sink's header call must come first, because it sizes the buffers that the pixel calls fill, and
 * the return value of either call can end the decoding.
 */
#include "png/png_codec.h"

#include <gtest/gtest.h>

#include "support/png_files.h"

namespace cellpaint::testing {
namespace {

using png::Rgb;
using png::Rgba;

// Gives each of up to 16 entries its own colour, so a swapped or shifted entry shows: entry 1 is
// 17, 254, 1 and entry 15 is 255, 240, 225. Zero entries give an empty palette, and 17 are
// possible too, though red and blue then wrap to 16 and 0; the refusal test uses both sizes.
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
        // The row number is added so that rows differ even where the width times 7 is a multiple
        // of the palette size. At 16 x 16 with 16 entries, row 1 starts at (16 * 7 + 1) % 16 = 1,
        // not 0 again.
        for (int i = 0; i < c.width * c.height; ++i)
            indices.push_back(static_cast<std::uint8_t>((i * 7 + i / c.width) % c.entries));
        const std::vector<Rgb> palette = palette_of(c.entries);
        const png::Encoding encoded = png::encode_indexed(c.width, c.height, indices, palette);
        ASSERT_TRUE(encoded) << encoded.error;

        const PngReadBack back = read_back(encoded.bytes);
        EXPECT_EQ(back.width, static_cast<png_uint_32>(c.width));
        EXPECT_EQ(back.height, static_cast<png_uint_32>(c.height));
        // Holds for the one-entry palette too: the depth does not shrink with the number of
        // colours.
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
    // Each row breaks one rule and keeps the others. With no width, the empty index list still
    // agrees with 0 * 4 pixels, so only the side can be the cause; in the last row, index 3 is one
    // past the end of a three-entry palette.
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
        // A refusal must not hand out a partly written file.
        EXPECT_TRUE(encoded.bytes.empty()) << c.what;
    }
}

// The image as the decoder hands it over, put together; every pixel must come exactly once.
struct Collected {
    png::Header header;
    std::vector<Rgba> pixels;          // not indexed
    std::vector<std::uint8_t> indices; // indexed
    std::vector<int> times;            // each pixel came so often
    int calls = 0;
};

// Places samples by position, not by order of arrival, so plain and interlaced images end up in
// the same layout. A position outside the image makes at() throw, which fails the test.
class CollectingSink final : public png::ImageSink {
  public:
    Collected image;
    int stop_at_header = false;
    // The call counter is 1 or more when compared, so -1 never matches and the sink lets the
    // decoder run to the end.
    int stop_after_calls = -1;

    bool header(const png::Header& header) override {
        image.header = header;
        // Widened before multiplying, so the product is not computed in int.
        const auto n = static_cast<std::size_t>(header.width) * header.height;
        (header.indexed ? image.indices.resize(n) : image.pixels.resize(n));
        image.times.resize(n);
        return !stop_at_header;
    }
    bool pixels(const png::Pixels& p) override {
        // An indexed pixel is one sample, any other is four: red, green, blue and alpha.
        EXPECT_EQ(p.samples.size(),
                  static_cast<std::size_t>(p.count) * (image.header.indexed ? 1 : 4));
        for (int i = 0; i < p.count; ++i) {
            // A run covers part of row y, starting at column first and moving on by step. In an
            // image 17 wide, y = 8, first = 4 and step = 8 give the places 140 and 148.
            const auto at =
                static_cast<std::size_t>(p.y) * image.header.width + p.first + i * p.step;
            ++image.times.at(at);
            if (image.header.indexed) {
                image.indices.at(at) = p.samples[i];
            } else {
                const std::uint8_t* s = &p.samples[4 * static_cast<std::size_t>(i)];
                image.pixels.at(at) = {s[0], s[1], s[2], s[3]};
            }
        }
        // Counts first, then compares: with a limit of 2 the second call is still stored, and its
        // false return asks the decoder to stop.
        return ++image.calls != stop_after_calls;
    }
};

// Keeps the verdict next to whatever the sink had received, since decoding can fail after the
// header or some rows were delivered.
struct Decoded {
    png::Decoding decoding;
    Collected image;
};

Decoded decode(const PngBytes& bytes) {
    CollectingSink sink;
    const png::Decoding decoding = png::decode(bytes, sink);
    return {decoding, sink.image};
}

// 16-bit samples come as the nearest 8-bit value.
int scaled(int sixteen) {
    // Adding half the divisor rounds to nearest instead of down. 0x8000 gives (32768 * 255 +
    // 32767) / 65535 = 128, where plain division would give 127.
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
    // The fields are index, red, green, blue and gray, so this names the second pixel's colour 4,
    // 5, 6. That pixel must come with alpha 0 and the first stay opaque.
    keyed.transparent = png_color_16{0, 4, 5, 6, 0};
    PngRecipe palette = recipe(2, 2, PNG_COLOR_TYPE_PALETTE, 2, {0, 1, 2, 1});
    palette.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // Two alpha values for three entries: the last entry has none and must come out opaque, as the
    // expected 255 says.
    palette.palette_alpha = {255, 128};
    const std::uint8_t half = static_cast<std::uint8_t>(scaled(0x8000));
    // Low depths are stretched to the full range: a 4-bit gray of 3 becomes 3 * 255 / 15 = 51.
    // Each row fills either the pixels or the palette with its indices, and a non-empty palette is
    // what marks the image as indexed below.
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
        const Decoded decoded = decode(make_png(c.recipe));
        EXPECT_EQ(decoded.decoding.failure, png::Failure::none) << decoded.decoding.error;
        const Collected& image = decoded.image;
        EXPECT_EQ(image.header.width, c.recipe.width);
        EXPECT_EQ(image.header.height, c.recipe.height);
        EXPECT_EQ(image.header.indexed, !c.palette.empty());
        EXPECT_EQ(image.header.palette, c.palette);
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(image.indices, c.indices);
        EXPECT_EQ(image.calls, c.recipe.height); // a row at a time
    }
}

// Decodes the same samples stored plainly and interlaced, and expects equal pixels. The counts are
// checked as well, because a pixel delivered twice with the same value would not show in the
// comparison.
TEST(PngDecoding, InterlacedImageGivesEveryPixelOnceInItsPlace) {
    // Sides that leave some of the seven passes empty, and ones that fill them all.
    for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {11, 9}, {17, 16}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        PngRecipe recipe{.width = width, .height = height};
        for (int i = 0; i < width * height * 3; ++i)
            recipe.samples.push_back(i * 37 % 256);
        const Decoded plain = decode(make_png(recipe));
        recipe.interlaced = true;
        const Decoded interlaced = decode(make_png(recipe));
        EXPECT_EQ(interlaced.decoding.failure, png::Failure::none) << interlaced.decoding.error;
        EXPECT_TRUE(interlaced.image.header.interlaced);
        EXPECT_EQ(interlaced.image.times, std::vector<int>(width * height, 1));
        EXPECT_EQ(interlaced.image.pixels, plain.image.pixels);
        // Ties the plain decoding to the recipe, so that both decodings being wrong alike at the
        // end would show. For 2 x 3 the last three samples are numbers 15 to 17, that is 43, 80
        // and 117.
        EXPECT_EQ(plain.image.pixels.back(),
                  (Rgba{static_cast<std::uint8_t>((width * height * 3 - 3) * 37 % 256),
                        static_cast<std::uint8_t>((width * height * 3 - 2) * 37 % 256),
                        static_cast<std::uint8_t>((width * height * 3 - 1) * 37 % 256), 255}));
    }
}

TEST(PngDecoding, RefusesWhatCannotBeRead) {
    const PngBytes good = rgb_png(4, 4, std::vector<std::uint32_t>(16, 0x102030));
    const auto cut = [&good](std::size_t size) {
        return PngBytes(good.begin(), good.begin() + size);
    };
    PngBytes bad_crc = good;
    // Eight signature bytes, four of length, four of type and 13 of header data come before it,
    // which makes offset 29.
    bad_crc[29] ^= 1; // the IHDR chunk's check value
    // Its sides are not to be trusted: the sink never sees them.
    PngBytes wide_bad_crc = rgb_png(5000, 1, std::vector<std::uint32_t>(5000, 0));
    wide_bad_crc[29] ^= 1;
    PngBytes bad_data = good;
    // Counted from the end: the end chunk takes 12 bytes and the check value before it 4, so this
    // byte lies four before that check value. Cutting at 14 from the end leaves two of the check
    // value's four bytes.
    bad_data[good.size() - 20] ^= 0x55; // inside the compressed pixels
    // Two bits can hold the sample 3, but the palette has only entries 0 and 1. The header is
    // sound, so the fault comes to light after the sink has been told of it.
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
        bool header_told = false; // to the sink, once it is read and found sound
    };
    const Case cases[] = {
        {"nothing", {}, png::Failure::not_png},
        {"text", PngBytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         png::Failure::not_png},
        {"the signature alone", cut(8), png::Failure::damaged},
        {"cut in the header", cut(20), png::Failure::damaged},
        {"a wrong check value", bad_crc, png::Failure::damaged},
        {"a wrong check value on a large header", wide_bad_crc, png::Failure::damaged},
        {"cut in the pixels", cut(good.size() - 20), png::Failure::damaged, true},
        {"cut in the check value of the last pixels", cut(good.size() - 14), png::Failure::damaged,
         true},
        {"damaged pixel data", bad_data, png::Failure::damaged, true},
        {"an index beyond the palette", make_png(outside), png::Failure::damaged, true},
    };
    for (const Case& c : cases) {
        const Decoded decoded = decode(c.bytes);
        EXPECT_EQ(decoded.decoding.failure, c.failure) << c.what;
        // The images here have a width above zero, so a width still at zero means that the header
        // call never came.
        EXPECT_EQ(decoded.image.header.width != 0, c.header_told) << c.what;
        if (c.failure == png::Failure::damaged) {
            EXPECT_FALSE(decoded.decoding.error.empty()) << c.what;
        }
    }
}

// Nothing after the chunk that holds the last row is read: a missing end chunk, a damaged
// chunk or any number of compressed bytes after the rows change nothing.
TEST(PngDecoding, ReadingEndsWithTheLastRow) {
    const std::vector<std::uint32_t> pixels{0x102030, 0x405060, 0x708090, 0xA0B0C0};
    const PngBytes good = rgb_png(2, 2, pixels);
    const Decoded expected = decode(good);
    // The rows below are compared with this result, so they would prove nothing if it had failed.
    ASSERT_EQ(expected.decoding.failure, png::Failure::none);
    PngBytes damaged_end = good;
    damaged_end.back() ^= 1; // the end chunk's check value
    // An end chunk is 12 bytes long: length, type and check value of four each, and no data.
    PngBytes junk = PngBytes(good.begin(), good.end() - 12);
    // Read as a chunk, these bytes would claim a length of 0xEEEEEEEE, beyond what PNG allows, so
    // a decoder that went on reading would have cause to fail.
    junk.insert(junk.end(), 1000, 0xEE);
    const RawImage raw{.width = 2,
                       .height = 2,
                       .colour_type = PNG_COLOR_TYPE_RGB,
                       .rows = filtered_rgb_rows(2, 2, pixels)};
    struct Case {
        const char* what;
        PngBytes bytes;
    };
    const Case cases[] = {
        {"no end chunk", PngBytes(good.begin(), good.end() - 12)},
        {"a damaged end chunk", damaged_end},
        {"junk after the pixels", junk},
        {"a megabyte of zeros compressed after the rows", png_with_zeros_after(raw, 1)},
    };
    for (const Case& c : cases) {
        const Decoded decoded = decode(c.bytes);
        EXPECT_EQ(decoded.decoding.failure, png::Failure::none)
            << c.what << ": " << decoded.decoding.error;
        EXPECT_EQ(decoded.image.pixels, expected.image.pixels) << c.what;
    }
}

// Being stopped is reported as an outcome of its own, apart from damage. Of the five rows the
// second sink must see exactly two, and a sink that declines the header must see none.
TEST(PngDecoding, TheSinkStopsItWhenItHasSeenEnough) {
    const PngBytes bytes = rgb_png(3, 5, std::vector<std::uint32_t>(15, 0x123456));
    CollectingSink at_header;
    at_header.stop_at_header = true;
    EXPECT_EQ(png::decode(bytes, at_header).failure, png::Failure::stopped);
    EXPECT_EQ(at_header.image.calls, 0);
    CollectingSink at_row;
    at_row.stop_after_calls = 2;
    EXPECT_EQ(png::decode(bytes, at_row).failure, png::Failure::stopped);
    EXPECT_EQ(at_row.image.calls, 2);

    // What the sink throws leaves the decoder as it was thrown, libpng's state cleaned up.
    class Throwing final : public png::ImageSink {
        bool header(const png::Header&) override { return true; }
        bool pixels(const png::Pixels&) override { throw std::runtime_error("sink"); }
    } throwing;
    EXPECT_THROW(png::decode(bytes, throwing), std::runtime_error);
}

} // namespace
} // namespace cellpaint::testing
