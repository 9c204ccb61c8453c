#pragma once

// Script steps for the menu in screen terms, shared by the tests that drive it through the
// editing loop.

#include "host/scripted/scripted_host.h"
#include "picture/layout.h"

namespace cellpaint::testing {

inline ScriptedHost& click(ScriptedHost& h, int x, int y) {
    return h.reading(1, x, y).reading(0, 0, 0);
}
inline ScriptedHost& open_menu(ScriptedHost& h) {
    return click(h, (menu_bar.left + menu_bar.right) / 2, menu_bar.bottom - 8);
}
// The middle row of item k of the panel.
constexpr int item_y(int k) {
    return menu_items[static_cast<std::size_t>(k)].top + 8;
}
constexpr int save_file_y = item_y(1), save_file_as_y = item_y(2), new_y = item_y(4),
              dimmension_y = item_y(6), change_colour_y = item_y(7), exit_y = item_y(9);

} // namespace cellpaint::testing
