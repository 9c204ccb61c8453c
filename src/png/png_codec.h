#pragma once

// PNG images as bytes in and bytes out, through libpng. Nothing here touches a file or prints:
// every failure comes back as a value, and libpng's own error jumps never leave this library.

#include <cstddef>
#include <cstdint>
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

// ---- Decoding, a row at a time ----

struct Header {
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int bits_per_pixel = 0; // as stored: what the compressed rows inflate to
    // A palette image's pixels come as indices into its palette (transparency from its tRNS
    // chunk). Any other image's come as 8-bit RGBA: gray widened to RGB, 16-bit samples rounded
    // to 8 bits, the transparent colour of a tRNS chunk as alpha 0, a missing alpha opaque.
    bool indexed = false;
    std::vector<Rgba> palette;
};

// Some pixels of one image row: (first + i * step, y) for i below count, each one byte (an
// index) or four (red, green, blue, alpha) in `samples`.
struct Pixels {
    int y = 0;
    int first = 0;
    int step = 1;
    int count = 0;
    std::span<const std::uint8_t> samples;
};

// Takes the image as it is decoded. A plain image comes a whole row at a time from the top;
// an interlaced one in its seven passes, every pixel once. Either call may throw; returning
// false stops the decoding there.
class ImageSink {
  public:
    // Once the chunks before the pixels are read, before any pixel is inflated.
    virtual bool header(const Header& header) = 0;
    virtual bool pixels(const Pixels& pixels) = 0;

  protected:
    ~ImageSink() = default;
};

enum class Failure {
    none,
    not_png, // no PNG signature
    damaged, // a PNG whose image cannot be read whole
    stopped, // the sink stopped it
};

struct Decoding {
    Failure failure = Failure::none;
    std::string error; // libpng's words, for a damaged image
};

// Hands the image to `sink`. The compressed pixels are inflated only as far as the last row
// (a row more at most), and reading ends with the chunk that holds it: nothing after it is
// read, so trailing data costs nothing and no end chunk is needed; every chunk read is checked.
// Chunks that do not change the pixels are skipped unread, and colour space chunks are not
// applied: the samples come as stored.
Decoding decode(std::span<const std::uint8_t> bytes, ImageSink& sink);

} // namespace cellpaint::png
