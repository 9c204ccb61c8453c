/*
 * Copies the screen's pixels and palette, encodes them as an indexed PNG in memory, then writes a
 * new file. Encoding comes first, so a failure there creates no file. Either failure returns early
 * with a reason, leaving saved false.
 */
#include "host/sdl/screenshot.h"

#include <array>
#include <cstdint>
#include <vector>

#include "host/common/frame_conversion.h"
#include "platform/file_system.h"
#include "platform/raster_screen.h"
#include "png/png_codec.h"

namespace cellpaint {

ScreenshotResult save_screenshot(const RasterScreen& screen, const std::string& directory) {
    ScreenshotResult result;
    std::array<png::Rgb, 16> palette{};
    for (int k = 0; k < 16; ++k) {
        const Rgb6 c = screen.palette(k);
        palette[static_cast<std::size_t>(k)] = {expand_6_to_8(c.red), expand_6_to_8(c.green),
                                                expand_6_to_8(c.blue)};
    }
    // Only the low four bits of a pixel choose its colour, as the window shows it.
    std::vector<std::uint8_t> indices(screen.pixels(),
                                      screen.pixels() + RasterScreen::width * RasterScreen::height);
    // Masks the copy, not the screen; 0x1F becomes 15, so no index exceeds the 16-entry palette.
    for (std::uint8_t& index : indices)
        index &= 15;
    const png::Encoding encoded =
        png::encode_indexed(RasterScreen::width, RasterScreen::height, indices, palette);
    if (!encoded) {
        result.reason = "cannot encode the image";
        return result;
    }
    const NewFile file = write_new_file(directory, "cellpaint-" + local_timestamp(seconds_now()),
                                        ".png", encoded.bytes);
    if (!file.outcome) {
        result.reason = file.outcome.reason();
        return result;
    }
    result.saved = true;
    // Taken from the written path, since the name may have gained a suffix. Without a slash, rfind
    // gives npos, and adding 1 wraps to 0, keeping the whole path.
    result.name = file.path.substr(file.path.rfind('/') + 1);
    return result;
}

} // namespace cellpaint
