/*
 * Draws the list of controls as a 32-bit image. The shared lines and the host's own are joined,
 * the image is sized to the longest line and the line count, and then background, border and
 * glyphs are painted in that order. help_image keeps the window's version for the life of the
 * program; build_help_image itself keeps nothing.
 */
#include "host/common/help_overlay.h"

#include <algorithm>
#include <array>

#include "platform/font_8x16.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// What every host shows first: the pointer's controls and the keys both have.
constexpr std::array<std::string_view, 17> shared_lines = {
    "cellpaint controls                      (shown while F1 is held)",
    "",
    "Left button",
    "  grid ............ paint the cell; drag to paint a stroke",
    "  below the grid .. undo: every cell as before its last change",
    "  colour bar ...... choose the drawing colour",
    "  tool panel ...... circle: click its centre, type its radius",
    "  menu bar ........ open the Options menu; Esc closes it",
    "Right button",
    "  grid ............ erase the cell; drag to erase a stroke",
    "Both buttons at once (a chord), or Shift with the left button",
    "  grid ............ flood-fill the region in the drawing colour",
    "  colour bar ...... redefine that palette colour",
    "Keys",
    "  Ctrl+Z .......... undo the last step, again and again",
    "  Ctrl+Y, Ctrl+Shift+Z  redo what was undone",
    "  Ctrl+S, Ctrl+Shift+S  Save File, Save File As",
};

// Joined straight onto the shared lines, so these continue under their last heading, Keys. A first
// character other than a blank would turn a line into a heading.
constexpr std::array<std::string_view, 9> window_keys = {
    "  Ctrl+O, Ctrl+N, Ctrl+Q  Open, New, Exit",
    "  Esc ............. empty an answer; on an empty one, leave",
    "                    the question",
    "  Ctrl+End ........ quit at once; unsaved changes are kept",
    "                    for \"cellpaint --recover\"",
    "  Ctrl+C .......... quit while a question waits",
    "  F11, Alt+Enter .. full screen on and off",
    "  F12 ............. screenshot into the working folder",
    "  F1 .............. this list, while held",
};

constexpr std::uint32_t background = 0xFF14213Du;
constexpr std::uint32_t border = 0xFFE5E5E5u;
constexpr std::uint32_t text = 0xFFFFFFFFu;
constexpr std::uint32_t heading = 0xFFFCD34Du;
constexpr int glyph_width = 8, glyph_height = 16;
constexpr int margin = 8; // pixels between the border and the text

} // namespace

HelpImage build_help_image(std::span<const std::string_view> host_lines) {
    std::vector<std::string_view> lines(shared_lines.begin(), shared_lines.end());
    lines.insert(lines.end(), host_lines.begin(), host_lines.end());
    std::size_t columns = 0;
    for (std::string_view line : lines)
        columns = std::max(columns, line.size());
    HelpImage image;
    // The picture must fit the 640 x 480 screen for left and top not to go negative: with the
    // margins that allows 78 characters a line and 29 lines in all, of which the shared ones take
    // 17.
    image.width = static_cast<int>(columns) * glyph_width + 2 * margin;
    // The window's 26 lines give 26 * 16 + 16 = 432 pixels, so the top lies at (480 - 432) / 2 =
    // 24.
    image.height = static_cast<int>(lines.size()) * glyph_height + 2 * margin;
    image.left = (RasterScreen::width - image.width) / 2;
    image.top = (RasterScreen::height - image.height) / 2;
    image.argb.assign(static_cast<std::size_t>(image.width * image.height), background);
    const auto at = [&](int x, int y) -> std::uint32_t& {
        return image.argb[static_cast<std::size_t>(y * image.width + x)];
    };
    for (int x = 0; x < image.width; ++x)
        at(x, 0) = at(x, image.height - 1) = border;
    for (int y = 0; y < image.height; ++y)
        at(0, y) = at(image.width - 1, y) = border;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string_view line = lines[row];
        // The emptiness test comes first because line[0] may not be read on an empty view.
        const std::uint32_t colour = !line.empty() && line[0] != ' ' ? heading : text;
        for (std::size_t column = 0; column < line.size(); ++column) {
            const Glyph& glyph = glyph_for(static_cast<std::uint8_t>(line[column]));
            const int x0 = margin + static_cast<int>(column) * glyph_width;
            const int y0 = margin + static_cast<int>(row) * glyph_height;
            // Bit 7 of a glyph row is its leftmost pixel. Clear bits write nothing, which leaves
            // the background showing.
            for (int y = 0; y < glyph_height; ++y)
                for (int x = 0; x < glyph_width; ++x)
                    if (glyph[static_cast<std::size_t>(y)] & (0x80 >> x))
                        at(x0 + x, y0 + y) = colour;
        }
    }
    return image;
}

const HelpImage& help_image() {
    // Built at the first call and kept, so the returned reference stays valid until the program
    // exits.
    static const HelpImage image = build_help_image(window_keys);
    return image;
}

} // namespace cellpaint
