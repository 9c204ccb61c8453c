#pragma once

// Script steps for the menu in screen terms, shared by the tests that drive it through the
// editing loop.

#include <string>

#include "host/scripted/scripted_host.h"
#include "picture/layout.h"
#include "platform/keys.h"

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
              open_y = item_y(5), dimmension_y = item_y(6), change_colour_y = item_y(7),
              exit_y = item_y(9);

// A menu item whose questions take `answers`, typed a moment after the press so that the
// menu's own key poll does not take them.
inline ScriptedHost& item(ScriptedHost& h, int y, const std::string& answers) {
    return h.reading(1, 500, y).idle(0.1).type(answers).reading(0, 0, 0);
}
inline ScriptedHost& close_menu(ScriptedHost& h) {
    return h.key(keys::esc).reading(0, 0, 0);
}
// A click on colour k of the colour bar.
inline ScriptedHost& colour(ScriptedHost& h, int k) {
    return click(h, 408 + 15 * k, 7);
}
inline ScriptedHost& ctrl_end(ScriptedHost& h) {
    return h.key(keys::ctrl_end).reading(0, 0, 0);
}

} // namespace cellpaint::testing
