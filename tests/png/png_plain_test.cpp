/*
 * Checks the codec against libpng: what the encoder writes is read by libpng's simplified
 * interface, and images built by the support code from recipes are read by the decoder. Expected
 * samples are worked out here from the recipe, by the rules for widening, gray, palettes and
 * transparent colours. The collecting sink sizes its buffers at the header call and then stores
 * pixels by position, so interlaced and plain images meet the same comparison. Random contents
 * come from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "png/png_codec.h"
#include "support/png_files.h"

namespace cellpaint::png {
namespace {

// libpng's reading of an image as RGB pixels, row by row; empty when it refuses the image.
std::vector<Rgb> read_back(const std::vector<std::uint8_t>& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    // Set between the two calls: the first fills in the sides and the file's own format, and this
    // asks the second to convert to three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    // The macro counts bytes, so 3 x 2 gives 18 / 3 = 6 pixels. This relies on Rgb being exactly
    // three bytes, since libpng writes straight into the vector.
    std::vector<Rgb> pixels(PNG_IMAGE_SIZE(image) / 3);
    // A stride of 0 means rows without gaps. This call also frees what the first one allocated,
    // whether it succeeds or not. On an early return, width and height keep the caller's values.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST(PlainPng, LibpngReadsWhatWasWritten) {
    std::mt19937 random(7);
    // All 16 colours differ, so a wrong index shows as a wrong colour.
    std::vector<Rgb> palette(16);
    for (std::size_t k = 0; k < palette.size(); ++k)
        palette[k] = {static_cast<std::uint8_t>(16 * k), static_cast<std::uint8_t>(255 - 9 * k),
                      static_cast<std::uint8_t>(k * k)};
    // An odd width packs half a byte at each row's end; the screen's size spans several
    // stored blocks.
    for (const auto& [w, h] : {std::pair{1, 1}, {3, 2}, {100, 100}, {640, 480}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(w * h));
        for (auto& index : indices)
            index = static_cast<std::uint8_t>(random() % 16);
        const Encoding encoded = encode_indexed(w, h, indices, palette);
        ASSERT_TRUE(encoded) << encoded.error;
        int width = 0, height = 0;
        const std::vector<Rgb> pixels = read_back(encoded.bytes, width, height);
        // Must stop the test on a mismatch: the list is empty when libpng refuses the image, and
        // the loop below indexes it.
        ASSERT_EQ(pixels.size(), indices.size());
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(pixels[i], palette[indices[i]]) << "pixel " << i;
    }
}

// One rule is broken at a time: no palette, four indices for six pixels, sides of zero with a
// matching empty list, index 2 with two entries, and more entries than four bits can number.
TEST(PlainPng, RefusesWhatIsNoImage) {
    const std::vector<Rgb> two(2);
    const std::vector<std::uint8_t> four = {0, 1, 1, 0};
    EXPECT_FALSE(encode_indexed(2, 2, four, {}));
    EXPECT_FALSE(encode_indexed(2, 3, four, two));
    EXPECT_FALSE(encode_indexed(0, 0, {}, two));
    EXPECT_FALSE(encode_indexed(2, 2, std::vector<std::uint8_t>{0, 1, 2, 0}, two));
    EXPECT_FALSE(encode_indexed(2, 2, four, std::vector<Rgb>(17)));
}

// The image as the sink got it: indices, or RGBA samples, row by row.
struct Collected final : ImageSink {
    Header got{};
    std::vector<std::uint8_t> samples;
    std::vector<int> seen; // how often each pixel came
    // Starts afresh at each header, so one sink can serve several decodings in turn.
    bool header(const Header& h) override {
        got = h;
        const std::size_t pixels = static_cast<std::size_t>(h.width) * h.height;
        samples.assign(pixels * (h.indexed ? 1 : 4), 0);
        seen.assign(pixels, 0);
        return true;
    }
    bool pixels(const Pixels& p) override {
        const std::size_t channels = got.indexed ? 1 : 4;
        for (int i = 0; i < p.count; ++i) {
            const std::size_t at = static_cast<std::size_t>(p.y) * got.width + p.first + i * p.step;
            // The checked access comes first and throws for a place outside the image, before the
            // unchecked write to the samples below.
            ++seen.at(at);
            for (std::size_t c = 0; c < channels; ++c)
                samples[at * channels + c] = p.samples[static_cast<std::size_t>(i) * channels + c];
        }
        return true;
    }
};

// What a sample of `depth` bits comes as: widened to 8 bits, or rounded from 16.
int widened(int v, int depth) {
    // Below 16 bits the division is exact, since 255 is a multiple of 1, 3, 15 and 255: a 2-bit 2
    // becomes 2 * 255 / 3 = 170. From 16 bits, adding 32767 rounds to nearest.
    return depth == 16 ? (v * 255 + 32767) / 65535 : v * 255 / ((1 << depth) - 1);
}

TEST(PlainPng, ReadsEveryKindOfImageAsLibpngWritesIt) {
    using testing::PngRecipe;
    std::mt19937 random(11);
    struct Kind {
        int type, depth;
        bool transparent;
    };
    const std::vector<Kind> kinds = {
        {PNG_COLOR_TYPE_GRAY, 1, false},        {PNG_COLOR_TYPE_GRAY, 2, true},
        {PNG_COLOR_TYPE_GRAY, 4, false},        {PNG_COLOR_TYPE_GRAY, 8, true},
        {PNG_COLOR_TYPE_GRAY, 16, true},        {PNG_COLOR_TYPE_RGB, 8, true},
        {PNG_COLOR_TYPE_RGB, 16, false},        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},  {PNG_COLOR_TYPE_PALETTE, 1, false},
        {PNG_COLOR_TYPE_PALETTE, 2, true},      {PNG_COLOR_TYPE_PALETTE, 4, true},
        {PNG_COLOR_TYPE_PALETTE, 8, false},
    };
    for (const Kind& kind : kinds)
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "type " << kind.type << ", depth " << kind.depth
                                              << (interlaced ? ", interlaced" : ""));
            // At 13 x 9 none of the seven interlacing passes is empty, and rows of less than 8
            // bits a sample end within a byte at depths 1, 2 and 4.
            PngRecipe recipe{.width = 13,
                             .height = 9,
                             .colour_type = kind.type,
                             .bit_depth = kind.depth,
                             .interlaced = interlaced};
            const int channels = testing::png_channels(kind.type);
            // A palette holds 2, 4 or 5 entries for depths 1, 2 and above. Its samples are kept
            // below that size, because an index past the end would make the image a damaged one.
            const int palette_size = std::min(5, 1 << kind.depth);
            const int top =
                kind.type == PNG_COLOR_TYPE_PALETTE ? palette_size - 1 : (1 << kind.depth) - 1;
            for (int i = 0; i < recipe.width * recipe.height * channels; ++i)
                recipe.samples.push_back(static_cast<int>(random() % (top + 1)));
            if (kind.type == PNG_COLOR_TYPE_PALETTE) {
                for (int k = 0; k < palette_size; ++k)
                    recipe.palette.push_back(
                        {static_cast<png_byte>(40 * k), 7, static_cast<png_byte>(255 - k)});
                // Fewer alpha values than entries, so the later entries have to come out opaque.
                if (kind.transparent) recipe.palette_alpha = {0, 128};
            } else if (kind.transparent) {
                // The first pixel's colour is the transparent one.
                const int r = recipe.samples[0];
                const int g = channels == 3 ? recipe.samples[1] : r;
                const int b = channels == 3 ? recipe.samples[2] : r;
                // Gray is set beside the three colours because a gray image is matched by that
                // field alone; for gray, all four hold the same value.
                recipe.transparent =
                    png_color_16{0, static_cast<png_uint_16>(r), static_cast<png_uint_16>(g),
                                 static_cast<png_uint_16>(b), static_cast<png_uint_16>(r)};
            }
            Collected sink;
            const Decoding decoded = decode(testing::make_png(recipe), sink);
            ASSERT_EQ(decoded.failure, Failure::none) << decoded.error;
            EXPECT_EQ(sink.got.width, recipe.width);
            EXPECT_EQ(sink.got.interlaced, interlaced);
            EXPECT_EQ(sink.got.bits_per_pixel, kind.depth * channels);
            // Each pixel must have come once; a gap or a repeat lowers the count of ones.
            EXPECT_EQ(std::count(sink.seen.begin(), sink.seen.end(), 1),
                      static_cast<long>(sink.seen.size()));
            for (int i = 0; i < recipe.width * recipe.height; ++i) {
                const int* in = recipe.samples.data() + i * channels;
                if (kind.type == PNG_COLOR_TYPE_PALETTE) {
                    // Indices come as they are stored, not widened to 8 bits.
                    ASSERT_EQ(sink.samples[static_cast<std::size_t>(i)], in[0]) << "pixel " << i;
                    continue;
                }
                const bool colour = channels >= 3;
                int want[4] = {in[0], colour ? in[1] : in[0], colour ? in[2] : in[0], 255};
                bool clear = false;
                // Compared before widening, at the file's own depth. The 16-bit grays 0 and 1 both
                // widen to 0, yet only the one equal to the transparent colour may become clear.
                if (recipe.transparent) {
                    const auto& t = *recipe.transparent;
                    clear = colour ? want[0] == t.red && want[1] == t.green && want[2] == t.blue
                                   : want[0] == t.gray;
                }
                // The address test leaves out the alpha, which is already an 8-bit 255; widening
                // it as a 16-bit sample would turn it into 1.
                for (int& v : want)
                    v = &v == &want[3] ? v : widened(v, kind.depth);
                // With two or four channels the last one is alpha and replaces the opaque default.
                if (channels == 2 || channels == 4) want[3] = widened(in[channels - 1], kind.depth);
                if (clear) want[3] = 0;
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(sink.samples[static_cast<std::size_t>(4 * i + c)], want[c])
                        << "pixel " << i << ", channel " << c;
            }
            if (kind.type == PNG_COLOR_TYPE_PALETTE) {
                ASSERT_EQ(sink.got.palette.size(), recipe.palette.size());
                EXPECT_EQ(sink.got.palette[1].red, 40);
                EXPECT_EQ(sink.got.palette[1].alpha, kind.transparent ? 128 : 255);
                EXPECT_EQ(sink.got.palette.back().alpha, 255);
            }
        }
}

TEST(PlainPng, RefusesDamagedImagesAndStopsWhenAsked) {
    using testing::PngRecipe;
    PngRecipe recipe{.width = 40, .height = 40, .colour_type = PNG_COLOR_TYPE_GRAY};
    for (int i = 0; i < 1600; ++i)
        recipe.samples.push_back(i * 7 % 256);
    const std::vector<std::uint8_t> good = testing::make_png(recipe);
    // Shared by the decodings below; only their outcome is checked, not the pixels gathered.
    Collected sink;
    EXPECT_EQ(decode(std::vector<std::uint8_t>{1, 2, 3}, sink).failure, Failure::not_png);
    // Cut short, a byte of the pixels changed (its check sum then fails), no header.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)},
        [&] {
            auto bytes = good;
            bytes[bytes.size() - 20] ^= 0x40;
            return bytes;
        }(),
        {good.begin(), good.begin() + 8},
    };
    for (const auto& bytes : damaged) {
        const Decoding decoded = decode(bytes, sink);
        EXPECT_EQ(decoded.failure, Failure::damaged);
        EXPECT_FALSE(decoded.error.empty());
    }
    // What comes after the pixels is never read.
    auto trailing = good;
    trailing.resize(trailing.size() - 12); // no end chunk
    // Two bytes are too few even for a chunk's length field, so reading on would run into the end
    // of the data.
    trailing.insert(trailing.end(), {0xDE, 0xAD});
    EXPECT_EQ(decode(trailing, sink).failure, Failure::none);
    // Its pixel call agrees to go on, so the stop can come only from the header call.
    struct Stopping final : ImageSink {
        bool header(const Header&) override { return false; }
        bool pixels(const Pixels&) override { return true; }
    } stopping;
    EXPECT_EQ(decode(good, stopping).failure, Failure::stopped);
}

} // namespace
} // namespace cellpaint::png
