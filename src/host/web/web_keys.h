#pragma once

// The page's keys as the program's PC keyboard codes. A browser names a key twice: by its place
// on the keyboard (`code`, "KeyS", "Numpad8") and by what it means on the user's layout (`key`,
// "s", "ArrowUp", "é"). Letters with Ctrl or Alt go by their meaning where the layout's letters
// are Latin and by their place elsewhere, keys without a character by their meaning (so the
// keypad follows NumLock), characters by their code page code.

#include <cstdint>
#include <string_view>

#include "host_api/host.h"

namespace cellpaint {

// What a key press does: a key for the program, the list of controls, a character the code page
// lacks (a beep), or nothing, which leaves the key to the browser.
enum class WebKeyAction { none, key, show_help, unknown_character };

struct WebKeyMapping {
    WebKeyAction action = WebKeyAction::none;
    Key key{};
    friend bool operator==(const WebKeyMapping&, const WebKeyMapping&) = default;
};

struct WebModifiers {
    bool ctrl = false, alt = false, shift = false;
};

WebKeyMapping map_web_key(std::string_view code, std::string_view key, WebModifiers modifiers);

} // namespace cellpaint
