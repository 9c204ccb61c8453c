#include "host/web/web_keys.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/code_page.h"
#include "platform/keys.h"

namespace cellpaint {

namespace {

WebKeyMapping pressed(Key key) {
    return {WebKeyAction::key, key};
}

// The letter 'A'..'Z' a key stands for: by its meaning, or by its place where the layout types
// something else there, so Ctrl and Alt combinations still work on non-Latin layouts.
std::optional<char> key_letter(std::string_view code, std::string_view key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return c;
        // A Latin layout's punctuation on a letter's place stays itself.
        return std::nullopt;
    }
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return code[3];
    return std::nullopt;
}

// Whether `key` is one character (one code point in UTF-8) rather than a key's name.
bool one_character(std::string_view key) {
    if (key.empty()) return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return key.size() == length;
}

} // namespace

WebKeyMapping map_web_key(std::string_view code, std::string_view key, WebModifiers modifiers) {
    const bool ctrl = modifiers.ctrl, alt = modifiers.alt;
    // With any modifier: the program never sees it.
    if (code == "F1") return {WebKeyAction::show_help, {}};
    // Ctrl with Alt is AltGr on many layouts, which types a character instead.
    if (ctrl != alt) {
        if (const auto letter = key_letter(code, key))
            return pressed(!ctrl             ? keys::alt(*letter)
                           : modifiers.shift ? keys::ctrl_shift(*letter)
                                             : keys::ctrl(*letter));
    }
    if (ctrl && !alt) {
        constexpr std::array<std::pair<std::string_view, char>, 4> control_codes = {
            {{"Backslash", '\\'}, {"BracketRight", ']'}, {"Digit6", '^'}, {"Minus", '_'}}};
        for (const auto& [place, character] : control_codes)
            if (code == place) return pressed(keys::ctrl(character));
    }
    if (ctrl && (code == "Pause" || key == "Cancel")) return pressed(keys::ctrl_break);
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1))
            n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 100;
        // F11 and F12 stay the browser's (full screen, its developer tools).
        if (n >= 2 && n <= 10) return pressed(keys::function_key(n));
        return {};
    }
    if (key == "Tab") return pressed(modifiers.shift ? keys::shift_tab : keys::tab);
    for (const keys::NamedKey& named : keys::named_keys)
        if (key == named.name) return pressed(ctrl ? named.with_ctrl : named.plain);
    if ((ctrl && !alt) || !one_character(key)) return {};
    // The code page's codes below 32 and 127 are symbols that no key types.
    const std::string typed = utf8_to_code_page(key);
    const auto typed_code = static_cast<unsigned char>(typed[0]);
    if (typed.size() == 1 && (typed[0] != code_page_stand_in || key == "?") && typed_code >= 32 &&
        typed_code != 127)
        return pressed(keys::character(typed_code));
    return {WebKeyAction::unknown_character, {}};
}

} // namespace cellpaint
