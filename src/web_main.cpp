// The page's program: the editor on the web host, its folder in the browser's storage.
//
// Before main runs, the page (page/cellpaint.js) mounts the browser's persistent storage at
// /persist and reads it in; every save flushes its file, which writes the storage through.

#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "editor/startup.h"
#include "files/picture_file.h"
#include "files/png_pictures.h"
#include "host/web/web_host.h"
#include "icon.h"
#include "picture/layout.h"
#include "platform/colour_depth.h"
#include "platform/file_system.h"
#include "png/png_codec.h"

namespace cellpaint {

namespace {

constexpr const char* pictures_folder = "/persist/pictures";
constexpr const char* recovery_folder = "/persist/recovery";

WebHost* page_host = nullptr;

std::array<png::Rgb, 16> png_palette(const std::array<Rgb6, 16>& palette) {
    std::array<png::Rgb, 16> out{};
    for (std::size_t k = 0; k < 16; ++k)
        out[k] = {expand_6_to_8(palette[k].red), expand_6_to_8(palette[k].green),
                  expand_6_to_8(palette[k].blue)};
    return out;
}

// The screen's colour indices as the canvas shows them: only the low four bits count.
std::vector<std::uint8_t> screen_png(const RasterScreen& screen) {
    std::vector<std::uint8_t> indices(screen.pixels(),
                                      screen.pixels() + RasterScreen::width * RasterScreen::height);
    for (std::uint8_t& index : indices)
        index &= 15;
    return png::encode_indexed(RasterScreen::width, RasterScreen::height, indices,
                               png_palette(screen.palette()))
        .bytes;
}

// The icon as the page's favicon, a whole number of pixels a cell.
void show_icon() {
    const IconImage icon = icon_image();
    if (icon.side <= 0) return;
    const int scale = std::max(1, 64 / icon.side), side = icon.side * scale;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            indices[static_cast<std::size_t>(y * side + x)] =
                icon.indices[static_cast<std::size_t>((y / scale) * icon.side + x / scale)] & 15;
    const png::Encoding png = png::encode_indexed(side, side, indices, png_palette(icon.palette));
    if (!png) return;
    EM_ASM({ Module.cellpaint.icon(HEAPU8.slice($0, $0 + $1)); }, png.bytes.data(),
           png.bytes.size());
}

} // namespace

extern "C" {

// What the page's buttons hand out, into the host's outbox, its file name into text 1 (or, with
// nothing handed out, why not):
// 0 the screen as a PNG, 1 the picture's file, 2 the picture as a PNG at the size the grid
// shows it. Returns the size; 0 when there is nothing to hand out.
EMSCRIPTEN_KEEPALIVE int cellpaint_hand_out(int what) {
    if (!page_host) return 0;
    WebHost& host = *page_host;
    host.outbox.clear();
    std::string name;
    if (what == 0) {
        if (!host.screen()) return 0;
        host.outbox = screen_png(*host.screen());
        name = "cellpaint-" + local_timestamp(seconds_now()) + ".png";
    } else if (host.work()) {
        const std::vector<std::uint8_t> file = host.work()->picture_file();
        name = host.work()->picture_name();
        if (name.empty()) name = "picture";
        if (what == 1) {
            host.outbox = file;
            name += ".qpx";
        } else if (const PictureDecoding decoded = decode_picture(file); decoded.picture) {
            const int scale = std::clamp(grid_side / decoded.picture->grid_size(), min_export_scale,
                                         max_export_scale);
            const png::Encoding png = picture_to_png(*decoded.picture, scale);
            host.outbox = png.bytes;
            name = png ? name + ".png" : "No PNG of the picture: " + png.error;
        }
    }
    std::snprintf(host.page_text_b, sizeof host.page_text_b, "%s", name.c_str());
    return static_cast<int>(host.outbox.size());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* cellpaint_outbox() {
    return page_host ? page_host->outbox.data() : nullptr;
}

// Whether closing the page now would lose changes, so the page asks first.
EMSCRIPTEN_KEEPALIVE int cellpaint_unsaved() {
    return page_host && page_host->work() && page_host->work()->has_unsaved_changes() ? 1 : 0;
}

} // extern "C"

} // namespace cellpaint

int main() {
    using namespace cellpaint;
    WebHost host;
    page_host = &host;
    show_icon();
    if (::chdir(pictures_folder) != 0) std::perror("cellpaint: the program's folder");
    StartChoices choices;
    choices.recover = EM_ASM_INT({ return Module.cellpaint.recover ? 1 : 0; }) != 0;
    choices.recovery_places = {recovery_folder};
    const int status = run_program(host, {}, FileRoot::working_directory(), choices);
    page_host = nullptr;
    EM_ASM({ Module.cellpaint.ended($0); }, status);
    return status;
}
