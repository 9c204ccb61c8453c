#pragma once

// The one place where window keys become PC keyboard codes: keys without a character map to
// code 0 and a scan code, typed characters to their code page 437 code.

#include <cstdint>
#include <optional>

#include "host_api/host.h"

namespace cellpaint {

// What a key press does: a key for the program, or something the window does by itself.
enum class KeyAction { none, key, toggle_fullscreen, show_help, screenshot };

struct KeyMapping {
    KeyAction action = KeyAction::none;
    Key key{};
    friend bool operator==(const KeyMapping&, const KeyMapping&) = default;
};

// A key press (window key code, modifier bits and physical scan code). Keys that type a
// character map to none: their character comes through text input.
KeyMapping map_key(std::int32_t key_code, std::uint16_t modifiers, std::int32_t scan_code = 0);

// The code of a typed character: printable ASCII as itself, others by the code page; none for
// a character the code page lacks, and for the symbols of codes 1..31 and 127, which a key
// types as a control character (code 1 is Ctrl+A).
std::optional<std::uint8_t> character_code(char32_t c);

} // namespace cellpaint
