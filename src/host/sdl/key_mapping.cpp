#include "host/sdl/key_mapping.h"

#include <SDL.h>

#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/keys.h"

namespace cellpaint {

namespace {

KeyMapping pressed(Key key) {
    return {KeyAction::key, key};
}

// Cursor block keys, with the keypad's duplicates folded onto them while NumLock is off.
SDL_Keycode cursor_key(SDL_Keycode key, bool num_lock) {
    if (num_lock) return key;
    switch (key) {
    case SDLK_KP_8:
        return SDLK_UP;
    case SDLK_KP_2:
        return SDLK_DOWN;
    case SDLK_KP_4:
        return SDLK_LEFT;
    case SDLK_KP_6:
        return SDLK_RIGHT;
    case SDLK_KP_7:
        return SDLK_HOME;
    case SDLK_KP_1:
        return SDLK_END;
    case SDLK_KP_9:
        return SDLK_PAGEUP;
    case SDLK_KP_3:
        return SDLK_PAGEDOWN;
    case SDLK_KP_0:
        return SDLK_INSERT;
    case SDLK_KP_PERIOD:
        return SDLK_DELETE;
    default:
        return key;
    }
}

// The letter 'A'..'Z' a key stands for: by its symbol, or by its place where the layout's
// letters are not Latin, so Ctrl and Alt combinations still work there. A Latin layout's
// punctuation on a letter's place stays itself.
std::optional<char> key_letter(SDL_Keycode key, std::int32_t scan_code) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>('A' + (key - SDLK_a));
    const bool other_character = key >= 128 && (key & SDLK_SCANCODE_MASK) == 0;
    if (other_character && scan_code >= SDL_SCANCODE_A && scan_code <= SDL_SCANCODE_Z)
        return static_cast<char>('A' + (scan_code - SDL_SCANCODE_A));
    return std::nullopt;
}

// The window's keys without a character, by their names in the table both hosts share.
constexpr std::pair<SDL_Keycode, std::string_view> named_window_keys[] = {
    {SDLK_RETURN, "Enter"},        {SDLK_KP_ENTER, "Enter"}, {SDLK_ESCAPE, "Escape"},
    {SDLK_BACKSPACE, "Backspace"}, {SDLK_TAB, "Tab"},        {SDLK_UP, "ArrowUp"},
    {SDLK_DOWN, "ArrowDown"},      {SDLK_LEFT, "ArrowLeft"}, {SDLK_RIGHT, "ArrowRight"},
    {SDLK_HOME, "Home"},           {SDLK_END, "End"},        {SDLK_PAGEUP, "PageUp"},
    {SDLK_PAGEDOWN, "PageDown"},   {SDLK_INSERT, "Insert"},  {SDLK_DELETE, "Delete"},
};

} // namespace

KeyMapping map_key(std::int32_t key_code, std::uint16_t modifiers, std::int32_t scan_code) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const SDL_Keycode key = cursor_key(key_code, (modifiers & KMOD_NUM) != 0);

    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))
        return {KeyAction::toggle_fullscreen, {}};
    // With any modifier: the program never sees these keys.
    if (key == SDLK_F1) return {KeyAction::show_help, {}};
    if (key == SDLK_F12) return {KeyAction::screenshot, {}};
    // Ctrl with Alt is AltGr on many layouts, which types a character instead.
    if (ctrl != alt) {
        if (const auto letter = key_letter(key, scan_code))
            return pressed(!ctrl   ? keys::alt(*letter)
                           : shift ? keys::ctrl_shift(*letter)
                                   : keys::ctrl(*letter));
    }
    if (ctrl && !alt) {
        switch (key) {
        case SDLK_BACKSLASH:
            return pressed(keys::ctrl('\\'));
        case SDLK_RIGHTBRACKET:
            return pressed(keys::ctrl(']'));
        case SDLK_6:
        case SDLK_CARET:
            return pressed(keys::ctrl('^'));
        case SDLK_MINUS:
        case SDLK_UNDERSCORE:
            return pressed(keys::ctrl('_'));
        default:
            break;
        }
    }
    if (ctrl && (key == SDLK_PAUSE || key == SDLK_CANCEL)) return pressed(keys::ctrl_break);
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return pressed(keys::function_key(static_cast<int>(1 + key - SDLK_F1)));

    if (key == SDLK_TAB && shift) return pressed(keys::shift_tab);
    for (const auto& [window_key, name] : named_window_keys)
        if (window_key == key)
            for (const keys::NamedKey& named : keys::named_keys)
                if (named.name == name) return pressed(ctrl ? named.with_ctrl : named.plain);
    return {};
}

std::optional<std::uint8_t> character_code(char32_t c) {
    const auto code = code_page_code(c);
    if (code && (*code < 32 || *code == 127)) return std::nullopt;
    return code;
}

} // namespace cellpaint
