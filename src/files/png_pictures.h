#pragma once

// Pictures to and from PNG images, for sharing them and for bringing in pictures drawn
// elsewhere: the export and import commands, the menu's Open and dropped files all convert
// here. Pure: bytes in, a picture or the reason it cannot be one out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/picture_file.h"
#include "png/png_codec.h"

namespace cellpaint {

constexpr int min_export_scale = 1;
constexpr int max_export_scale = 64;

// The picture as a 16-entry palette PNG of bit depth 4, `scale` x `scale` pixels a cell, in
// the colours the screen shows: a palette entry of -1 as the default colour it leaves in
// place, a cell value outside 0..15 as colour 15.
png::Encoding picture_to_png(const Picture& picture, int scale);

// A PNG of a 100 x 100 picture is small; even a largest picture at the largest scale, its
// pixels stored uncompressed at a byte each, fits in this. Nothing larger is read.
constexpr std::size_t largest_png_file = std::size_t{64} << 20;

// The block scale of an import: 0 finds it, 1 to 64 asks for exactly that one.
constexpr int automatic_scale = 0;
// The largest image an import reads: a largest picture exported at the largest scale.
constexpr int largest_png_side = max_grid_size * max_export_scale;

struct PngPicture {
    std::optional<Picture> picture;
    std::string refusal; // why the image cannot be a picture: one line of at most 50 characters
    int scale = 0;       // of the picture taken: the image's pixels a cell
};

// A PNG image as a picture, by the rules of every PNG import (the command line, the menu's
// Open and a dropped file alike). Pure: bytes in, a picture or the reason it cannot be one out.
//
// The image is square, and its pixels come in uniform K x K blocks, one block a cell, for a
// picture of 2 to 100 a side. `scale` K from 1 to 64 asks for exactly that K; automatic_scale
// takes K = 1 for an image of at most 100 a side, and for a larger one (up to 6400) the largest
// K up to 64 that works, which gives the smallest picture. Colours are reduced to 6 bits, and
// fully transparent pixels become colour 0; partly transparent ones are refused. A palette
// image of at most 16 entries, none but entry 0 transparent, keeps its indices and its palette,
// where an entry that is not opaque keeps the default colour. Any other image may hold at
// most 16 colours (15 beside transparency), which take the entries in the order the columns
// meet them, left to right and each from the top, after colour 0 where that is transparency;
// entries left over keep the default colours.
PngPicture png_to_picture(std::span<const std::uint8_t> png_bytes, int scale = automatic_scale);

// Text from outside made safe for a one-line message: control characters, a line end
// included, appear as \n, \t or \xNN escapes.
std::string printable(std::string_view text);

} // namespace cellpaint
