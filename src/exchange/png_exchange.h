#pragma once

// Pictures to and from PNG images, for sharing them and for bringing in pictures drawn
// elsewhere. The conversions are pure; the two commands read and write through the file layer
// and answer with an exit status and the one line to tell the user.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/picture_file.h"
#include "platform/file_system.h"
#include "png/png_codec.h"

namespace cellpaint {

constexpr int min_export_scale = 1;
constexpr int max_export_scale = 64;

// The picture as a 16-entry palette PNG of bit depth 4, `scale` x `scale` pixels a cell, in
// the colours the screen shows: a palette entry of -1 as the default colour it leaves in
// place, a cell value outside 0..15 as colour 15.
png::Encoding picture_to_png(const Picture& picture, int scale);

struct PngPicture {
    std::optional<Picture> picture;
    std::string refusal; // why the image cannot be a picture
};

// A square opaque image of 2 to 100 pixels a side, one cell a pixel, colours reduced to
// 6 bits. A palette image of at most 16 entries keeps its indices and its palette; any other
// image may hold at most 16 colours, which take the palette entries in the order the columns
// meet them, left to right and each from the top. Entries left over keep the default colours.
PngPicture png_to_picture(std::span<const std::uint8_t> png_bytes);

// Text from outside made safe for a one-line message: control characters, a line end
// included, appear as \n, \t or \xNN escapes.
std::string printable(std::string_view text);

struct CommandOutcome {
    int status = 0;      // 0, or 2 when nothing was written
    std::string message; // the line for stderr, empty on success
};

// A failed command leaves the output's name as it was, and an existing file there is replaced
// only when `force` is given. Names are used as given, relative to the root.
CommandOutcome export_png(const FileRoot& root, const std::string& picture_name,
                          const std::string& png_name, int scale, bool force);
CommandOutcome import_png(const FileRoot& root, const std::string& png_name,
                          const std::string& picture_name, bool force);

} // namespace cellpaint
