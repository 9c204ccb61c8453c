#pragma once

// A picture session with the menu's label images built and the bar drawn as start-up leaves
// them, for running the menu and its commands directly.

#include <gtest/gtest.h>

#include <string>

#include "menu/options_menu.h"
#include "picture/picture_fixture.h"
#include "support/screen_text.h"

namespace cellpaint::testing {

struct MenuSession : PictureSession {
    MenuSession() {
        build_label_images(state);
        state.screen.screen_clear();
        state.screen.fill_box(menu_bar.top_left(), menu_bar.bottom_right(), menu_bar_colour);
        state.screen.stamp_image(menu_bar.top_left(), state.label_images[0]);
    }

    int open_menu() {
        return run_outcome([&] { return options_menu(state); });
    }

    std::string row_text(int row, int length = prompt_columns) const {
        return text_at(platform.screen.pixels(), row, 1, length);
    }

    // Pixels of the grid area that differ from its lines and the cells' colours at the current
    // size, which divides the area evenly.
    int grid_area_mismatches() const {
        const int pitch = 400 / state.picture().grid_size();
        int mismatches = 0;
        for (int y = 0; y <= 400; ++y)
            for (int x = 0; x <= 400; ++x) {
                const int want = x % pitch == 0 || y % pitch == 0
                                     ? 15
                                     : state.picture().cell(x / pitch, y / pitch);
                if (pixel(x, y) != want && ++mismatches <= 5)
                    ADD_FAILURE() << "grid pixel (" << x << "," << y << ") is " << pixel(x, y)
                                  << ", want " << want;
            }
        return mismatches;
    }
};

// Text the way a row shows it: `text` and blanks up to the prompt columns.
inline std::string shown(const std::string& text) {
    return text + std::string(prompt_columns - text.size(), ' ');
}

} // namespace cellpaint::testing
