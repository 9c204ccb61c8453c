/*
 * Checks the PNG writer against libpng and the reader against bad input. Random indexed images of
 * several sizes go through encode_indexed, come back through libpng's simplified reading
 * interface, and must match the palette colour by colour. The other tests expect a refusal for
 * inconsistent encoder arguments, and a stated reason when decoding fails or the sink declines.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <vector>

#include "png/png_codec.h"

namespace cellpaint::png {
namespace {

// libpng's reading of an image as RGB pixels, row by row; empty when it refuses the image.
std::vector<Rgb> read_back(const std::vector<std::uint8_t>& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on the format set above and counts bytes; at three a pixel, 100x100
    // gives 30000 bytes and 10000 elements. This needs Rgb to be exactly three bytes.
    std::vector<Rgb> pixels(PNG_IMAGE_SIZE(image) / 3);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST(StoredPng, LibpngReadsWhatWasWritten) {
    // A fixed seed gives the same indices on each run, so a failing pixel can be reproduced.
    std::mt19937 random(7);
    std::vector<Rgb> palette(16);
    for (std::size_t k = 0; k < palette.size(); ++k)
        palette[k] = {static_cast<std::uint8_t>(16 * k), static_cast<std::uint8_t>(255 - 9 * k),
                      static_cast<std::uint8_t>(k * k)};
    // An odd width packs half a byte at each row's end; the screen's size spans several
    // stored blocks.
    for (const auto& [w, h] : {std::pair{1, 1}, {3, 2}, {100, 100}, {640, 480}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(w * h));
        for (auto& index : indices)
            index = static_cast<std::uint8_t>(random() % 16);
        const Encoding encoded = encode_indexed(w, h, indices, palette);
        ASSERT_TRUE(encoded) << encoded.error;
        int width = 0, height = 0;
        const std::vector<Rgb> pixels = read_back(encoded.bytes, width, height);
        // An image libpng refuses comes back empty and stops here, before the loop indexes pixels.
        ASSERT_EQ(pixels.size(), indices.size());
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(pixels[i], palette[indices[i]]) << "pixel " << i;
    }
}

TEST(StoredPng, RefusesWhatIsNoImage) {
    const std::vector<Rgb> two(2);
    const std::vector<std::uint8_t> four = {0, 1, 1, 0};
    EXPECT_FALSE(encode_indexed(2, 2, four, {}));
    // 2x3 needs six indices, but four are given.
    EXPECT_FALSE(encode_indexed(2, 3, four, two));
    EXPECT_FALSE(encode_indexed(0, 0, {}, two));
    // Index 2 lies past a palette of two, whose indices are 0 and 1.
    EXPECT_FALSE(encode_indexed(2, 2, std::vector<std::uint8_t>{0, 1, 2, 0}, two));
    EXPECT_FALSE(encode_indexed(2, 2, four, std::vector<Rgb>(17)));
}

TEST(StoredPng, ReadingSaysWhyNot) {
    struct Refusing : ImageSink {
        bool header(const Header&) override { return false; }
        bool pixels(const Pixels&) override { return false; }
    } sink;
    EXPECT_EQ(decode(std::vector<std::uint8_t>{1, 2, 3}, sink).failure, Failure::not_png);
    const std::vector<Rgb> one(1);
    const Encoding encoded = encode_indexed(1, 1, std::vector<std::uint8_t>{0}, one);
    // The file is whole, so the failure comes from the sink returning false.
    const Decoding decoded = decode(encoded.bytes, sink);
    EXPECT_EQ(decoded.failure, Failure::damaged);
    EXPECT_FALSE(decoded.error.empty());
}

} // namespace
} // namespace cellpaint::png
