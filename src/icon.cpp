#include "icon.h"

#include <span>

#include "files/picture_file.h"

namespace cellpaint {

// Made at build time (cmake/embed_bytes.cmake).
std::span<const std::uint8_t> icon_picture_file();

namespace {

// A grid of 4 x 4 cells with three of them painted.
Picture stand_in() {
    Picture picture;
    (void)picture.set_grid_size(16);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            if (x % 5 == 0 || y % 5 == 0) picture.set_cell(x, y, 15);
    for (int x = 1; x < 5; ++x)
        for (int y = 1; y < 5; ++y) {
            picture.set_cell(x, y, 12);
            picture.set_cell(x + 5, y + 5, 10);
            picture.set_cell(x + 10, y, 9);
        }
    return picture;
}

} // namespace

IconImage icon_image() {
    PictureDecoding decoding = decode_picture(icon_picture_file());
    const Picture picture = icon_picture_file().empty() || !decoding.picture
                                ? stand_in()
                                : std::move(*decoding.picture);
    IconImage icon;
    icon.side = picture.grid_size();
    icon.indices.resize(static_cast<std::size_t>(icon.side * icon.side));
    for (int x = 0; x < icon.side; ++x)
        for (int y = 0; y < icon.side; ++y)
            icon.indices[static_cast<std::size_t>(y * icon.side + x)] =
                static_cast<std::uint8_t>(picture.cell(x, y) & 15);
    for (std::size_t k = 0; k < 16; ++k)
        // An entry of -1 keeps the screen's colour, which at start is the default one.
        icon.palette[k] =
            unpacked_colour(picture.palette()[k] < 0 ? default_palette[k] : picture.palette()[k]);
    return icon;
}

} // namespace cellpaint
