#pragma once

// The list of controls shown while F1 is held. The window and the page lay it over the
// presented frame; it never reaches the screen's pixels. Pure code: the image is built from the
// text console's font in 32-bit ARGB, at one pixel per screen pixel.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cellpaint {

struct HelpImage {
    // Where it lies on the 640 x 480 screen.
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint32_t> argb; // width x height, row by row
};

// The window's list, built once; centred on the screen.
const HelpImage& help_image();

// The list of any host: the pointer's controls every host has, then `host_lines`, the host's
// own keys. One line a row; a line that does not start with a blank is a heading.
HelpImage build_help_image(std::span<const std::string_view> host_lines);

} // namespace cellpaint
