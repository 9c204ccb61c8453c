#pragma once

// The list of controls shown while F1 is held. The window host lays it over the presented
// frame; it never reaches the screen's pixels. Pure code: the image is built from the text
// console's font in 32-bit ARGB, at one pixel per screen pixel.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cellpaint {

// The text, one line a row; a line that does not start with a blank is a heading.
std::span<const std::string_view> help_lines();

struct HelpImage {
    // Where it lies on the 640 x 480 screen.
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint32_t> argb; // width x height, row by row
};

// The window's list, built once; centred on the screen.
const HelpImage& help_image();

// Any list of lines so, for a host whose controls differ.
HelpImage build_help_image(std::span<const std::string_view> lines);

} // namespace cellpaint
