#include "host/sdl/screenshot.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <span>
#include <vector>

#include "host/sdl/frame_conversion.h"
#include "platform/file_system.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

void silent_warning(png_structp, png_const_charp) {}

void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// A palette PNG of bit depth 4; empty where libpng fails.
std::vector<std::uint8_t> encode_indexed(int width, int height,
                                         std::span<const std::uint8_t> indices,
                                         std::span<const Rgb> palette) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, silent_warning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>((width + 1) / 2) *
                                     static_cast<std::size_t>(height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 16> colours{};
    for (std::size_t k = 0; k < palette.size(); ++k)
        colours[k] = {palette[k].red, palette[k].green, palette[k].blue};
    png_set_PLTE(png, info, colours.data(), static_cast<int>(palette.size()));
    const std::size_t stride = static_cast<std::size_t>((width + 1) / 2);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = packed.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = indices[static_cast<std::size_t>(y * width + x)] & 15;
            row[x / 2] = static_cast<std::uint8_t>(x % 2 ? row[x / 2] | index : index << 4);
        }
        rows[static_cast<std::size_t>(y)] = row;
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

ScreenshotResult save_screenshot(const RasterScreen& screen, const std::string& directory) {
    ScreenshotResult result;
    std::array<Rgb, 16> palette{};
    for (int k = 0; k < 16; ++k) {
        const Rgb6 c = screen.palette(k);
        palette[static_cast<std::size_t>(k)] = {expand_6_to_8(c.red), expand_6_to_8(c.green),
                                                expand_6_to_8(c.blue)};
    }
    const std::vector<std::uint8_t> bytes = encode_indexed(
        RasterScreen::width, RasterScreen::height,
        {screen.pixels(), static_cast<std::size_t>(RasterScreen::width * RasterScreen::height)},
        palette);
    if (bytes.empty()) {
        result.reason = "cannot encode the image";
        return result;
    }
    const NewFile file =
        write_new_file(directory, "cellpaint-" + local_timestamp(seconds_now()), ".png", bytes);
    if (!file.outcome) {
        result.reason = file.outcome.reason();
        return result;
    }
    result.saved = true;
    result.name = file.path.substr(file.path.rfind('/') + 1);
    return result;
}

} // namespace cellpaint
