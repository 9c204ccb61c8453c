/*
 * Converts picture files to PNG images and back. Each command reads its input, decodes it,
 * converts it and writes the result, in that order, and the first step that fails ends it with
 * status 2 and one line for the user. The output is therefore not touched until the whole result
 * is in memory. The two converters work on memory alone and hand back a result or a reason; the
 * command adds the file name. Palette components have six bits in a picture and eight in a PNG, so
 * colours change depth on the way.
 */
#include "exchange/png_exchange.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "picture/picture.h"
#include "platform/colour_depth.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// A PNG of a 100 x 100 picture is small; anything near this is mostly something else.
constexpr std::size_t largest_png_file = 64u << 20;

// Blue takes the high byte and red the low one, as when an entry is edited by hand. Blue 1, green
// 0, red 63 gives 65536 + 63 = 65599. The largest value, 63 in each, is 4144959, which a float
// still holds exactly.
float packed(Rgb6 c) {
    return static_cast<float>(65536 * c.blue + 256 * c.green + c.red);
}

Rgb6 reduced(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {reduce_8_to_6(red), reduce_8_to_6(green), reduce_8_to_6(blue)};
}

std::string sides(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The name is made printable so that a line feed in it cannot split the message. The text goes in
// as it stands, which is why png_to_picture passes the decoder's words through printable itself.
std::string line(const std::string& name, const std::string& text) {
    return "cellpaint: " + printable(name) + ": " + text;
}

CommandOutcome refused(std::string message) {
    return {2, std::move(message)};
}

CommandOutcome write_output(const FileRoot& root, const std::string& name,
                            std::span<const std::uint8_t> bytes, bool force) {
    const FileOutcome written =
        write_file(root, name, bytes, force ? Existing::replace : Existing::refuse);
    // Whether the name is taken is learned from the write itself, not from an earlier look. With
    // force given, the hint would be no help, so the same error gets the general line.
    if (written.error == EEXIST && !force)
        return refused(line(name, "already exists (--force replaces it)"));
    if (!written) return refused(line(name, "cannot write: " + written.reason()));
    return {};
}

// A file longer than the limit: its start is all that counts, or it is refused.
enum class Longer { ignored, refused };

// The file's bytes up to the limit, or the line that says why it cannot be read.
std::optional<std::vector<std::uint8_t>> read_input(const FileRoot& root, const std::string& name,
                                                    std::size_t limit, Longer longer,
                                                    CommandOutcome& outcome) {
    // Asking for one byte past the limit is what makes a longer file show: with a limit of
    // 67108864, a read of 67108865 bytes trips the size test below. When the rest is ignored, only
    // the limit is asked for.
    FileStart read = read_file_start(root, name, longer == Longer::refused ? limit + 1 : limit);
    if (read.missing) {
        outcome = refused(line(name, "no such file"));
        return std::nullopt;
    }
    if (!read.outcome) {
        outcome = refused(line(name, "cannot read: " + read.outcome.reason()));
        return std::nullopt;
    }
    if (read.bytes.size() > limit) {
        outcome = refused(line(name, "too large a file"));
        return std::nullopt;
    }
    return std::move(read.bytes);
}

} // namespace

std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        // A plain char may be signed, and bytes of 0x80 and up would then count as below 0x20 and
        // be escaped. As unsigned they pass through, while 0x1b becomes \x1b. A backslash is not
        // doubled, so the result is for showing, not for turning back.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else {
            shown += c; // bytes of longer characters stay
        }
    }
    return shown;
}

png::Encoding picture_to_png(const Picture& picture, int scale) {
    png::Encoding result;
    const int n = picture.grid_size();
    // Tested before the scale is used, as a scale of 0 would divide by zero in the cell lookup.
    if (scale < min_export_scale || scale > max_export_scale) {
        result.error = "the scale must be 1 to 64";
        return result;
    }
    // All 16 entries are written, used or not, so cell values serve as indices unchanged. An entry
    // that is not a colour stops the export even when no cell uses it.
    std::vector<png::Rgb> palette(16);
    for (std::size_t k = 0; k < palette.size(); ++k) {
        const float value = picture.palette()[k];
        if (!valid_palette_value(value)) {
            result.error = "palette entry " + std::to_string(k) + " is not a colour";
            return result;
        }
        // -1 leaves the colour the screen has, which before any picture is the default one.
        const Rgb6 c = unpacked_colour(value == -1.0f ? default_palette[k] : value);
        palette[k] = {expand_6_to_8(c.red), expand_6_to_8(c.green), expand_6_to_8(c.blue)};
    }
    const int side = n * scale;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(side) *
                                      static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Integer division makes each cell a square block: at scale 4, x from 0 to 3 reads
            // column 0 and x = 7 reads column 1.
            const int cell = picture.cell(x / scale, y / scale);
            // Shown as the screen shows a value no colour has.
            indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                    static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(cell < 0 || cell > 15 ? RasterScreen::default_colour
                                                                : cell);
        }
    return png::encode_indexed(side, side, indices, palette);
}

PngPicture png_to_picture(std::span<const std::uint8_t> png_bytes) {
    PngPicture result;
    png::Decoding decoded = png::decode(png_bytes, max_grid_size);
    if (decoded.failure == png::Failure::not_png) {
        result.refusal = "not a PNG image";
        return result;
    }
    if (decoded.failure == png::Failure::damaged) {
        result.refusal = "not a readable PNG image (" + printable(decoded.error) + ")";
        return result;
    }
    const int w = decoded.width, h = decoded.height;
    // Shape comes before size, so an image of 200 x 50 is told as not square.
    if (w != h) {
        result.refusal = "not square (" + sides(w, h) + ")";
        return result;
    }
    if (w < min_grid_size || w > max_grid_size) {
        result.refusal = std::string(w < min_grid_size ? "too small" : "too large") + " (" +
                         sides(w, h) + "; a picture has 2 to 100 a side)";
        return result;
    }
    // Outcomes of the decoder other than the two failures above reach this point only with a
    // square size in range, and the image must be present for those.
    const png::Image& image = *decoded.image;
    const auto n = static_cast<std::size_t>(w);
    const auto pixel_at = [n](std::size_t x, std::size_t y) { return y * n + x; };

    Picture picture;
    (void)picture.set_grid_size(w);
    constexpr char transparent[] = "not opaque: every pixel must have full alpha";

    // A palette this small is kept in its own order, duplicates included, so index 5 stays colour
    // 5. A larger one may still use few colours, so its pixels are counted below.
    if (image.indexed && image.palette.size() <= 16) {
        // Alpha is looked up through the pixels, so a transparent entry that no pixel uses does
        // not refuse the image.
        for (const std::uint8_t index : image.indices)
            if (image.palette[index].alpha != 255) {
                result.refusal = transparent;
                return result;
            }
        // Entries past the end of a shorter palette stay as the new picture has them.
        for (std::size_t k = 0; k < image.palette.size(); ++k) {
            const png::Rgba& c = image.palette[k];
            picture.set_palette_entry(static_cast<int>(k), packed(reduced(c.red, c.green, c.blue)));
        }
        for (std::size_t x = 0; x < n; ++x)
            for (std::size_t y = 0; y < n; ++y)
                picture.set_cell(static_cast<int>(x), static_cast<int>(y),
                                 image.indices[pixel_at(x, y)]);
        result.picture = std::move(picture);
        return result;
    }

    std::vector<png::Rgba> pixels = image.pixels;
    if (image.indexed) {
        pixels.resize(image.indices.size());
        std::transform(image.indices.begin(), image.indices.end(), pixels.begin(),
                       [&image](std::uint8_t i) { return image.palette[i]; });
    }
    if (std::any_of(pixels.begin(), pixels.end(),
                    [](const png::Rgba& p) { return p.alpha != 255; })) {
        result.refusal = transparent;
        return result;
    }
    // A colour's place in this list becomes its number. The scan goes down each column in turn, so
    // the top left pixel's colour is 0.
    std::vector<Rgb6> colours;
    for (std::size_t x = 0; x < n; ++x)
        for (std::size_t y = 0; y < n; ++y) {
            const png::Rgba& p = pixels[pixel_at(x, y)];
            const Rgb6 c = reduced(p.red, p.green, p.blue);
            // The comparison comes after the reduction, so PNG colours that become equal at six
            // bits share one entry and count once towards the 16.
            auto found = std::find(colours.begin(), colours.end(), c);
            if (found == colours.end()) {
                if (colours.size() == 16) {
                    result.refusal = "more than 16 colours (after reducing each component to "
                                     "6 bits)";
                    return result;
                }
                // The insertion may move the list's storage, so the iterator is taken anew from
                // its result before the number is worked out.
                found = colours.insert(colours.end(), c);
            }
            picture.set_cell(static_cast<int>(x), static_cast<int>(y),
                             static_cast<std::int16_t>(found - colours.begin()));
        }
    for (std::size_t k = 0; k < colours.size(); ++k)
        picture.set_palette_entry(static_cast<int>(k), packed(colours[k]));
    result.picture = std::move(picture);
    return result;
}

CommandOutcome export_png(const FileRoot& root, const std::string& picture_name,
                          const std::string& png_name, int scale, bool force) {
    CommandOutcome outcome;
    const auto bytes =
        read_input(root, picture_name, largest_picture_file_size, Longer::ignored, outcome);
    if (!bytes) return outcome;
    const PictureDecoding decoded = decode_picture(*bytes);
    if (!decoded.picture)
        return refused(line(picture_name, "not a picture file: " + decoded.refusal));
    const png::Encoding encoded = picture_to_png(*decoded.picture, scale);
    if (!encoded) return refused(line(png_name, "cannot encode: " + encoded.error));
    return write_output(root, png_name, encoded.bytes, force);
}

CommandOutcome import_png(const FileRoot& root, const std::string& png_name,
                          const std::string& picture_name, bool force) {
    CommandOutcome outcome;
    // Only the start of a picture file counts, but a PNG cut at the limit would be incomplete, so
    // a longer one is refused.
    const auto bytes = read_input(root, png_name, largest_png_file, Longer::refused, outcome);
    if (!bytes) return outcome;
    const PngPicture converted = png_to_picture(*bytes);
    if (!converted.picture) return refused(line(png_name, converted.refusal));
    return write_output(root, picture_name, encode_picture(*converted.picture), force);
}

} // namespace cellpaint
