#pragma once

// PNG images as bytes in and bytes out, through libpng. Nothing here touches a file or prints:
// every failure comes back as a value, and libpng's own error jumps never leave this library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cellpaint::png {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Encoding {
    std::vector<std::uint8_t> bytes; // the whole PNG file
    std::string error;               // empty on success
    explicit operator bool() const { return error.empty(); }
};

// A palette PNG of bit depth 4: `indices` holds width x height palette indices, row by row from
// the top, each below palette.size(); the palette has 1 to 16 entries.
Encoding encode_indexed(int width, int height, std::span<const std::uint8_t> indices,
                        std::span<const Rgb> palette);

struct Image {
    int width = 0;
    int height = 0;
    // A palette image keeps its palette (transparency from its tRNS chunk) and one index per
    // pixel; any other image comes as 8-bit RGBA pixels, gray widened to RGB, 16-bit samples
    // rounded to 8 bits and a missing alpha channel opaque.
    bool indexed = false;
    std::vector<Rgba> palette;
    std::vector<std::uint8_t> indices; // indexed: width x height, row by row from the top
    std::vector<Rgba> pixels;          // otherwise: width x height, row by row from the top
};

enum class Failure {
    none,
    not_png,   // no PNG signature
    damaged,   // a PNG that cannot be read to its end
    too_large, // wider or higher than the limit; width and height are still told
};

struct Decoding {
    std::optional<Image> image;
    Failure failure = Failure::none;
    std::string error; // libpng's words, for a damaged image
    int width = 0;     // from the header, once it has been read and found sound
    int height = 0;
};

// Reads the whole image. Sides above `max_side` are refused once the header is read, before
// any pixel is. Colour space chunks are not applied: the samples come as stored.
Decoding decode(std::span<const std::uint8_t> bytes, int max_side = 4096);

} // namespace cellpaint::png
