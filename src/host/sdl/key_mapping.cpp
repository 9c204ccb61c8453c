#include "host/sdl/key_mapping.h"

#include <SDL.h>

#include <array>

#include "platform/keys.h"

namespace cellpaint {

namespace {

constexpr std::array<char16_t, 128> cp437_upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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

    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return pressed(keys::enter);
    case SDLK_ESCAPE:
        return pressed(keys::esc);
    case SDLK_BACKSPACE:
        return pressed(keys::backspace);
    case SDLK_TAB:
        return pressed(shift ? keys::shift_tab : keys::tab);
    case SDLK_UP:
        return pressed(keys::up);
    case SDLK_DOWN:
        return pressed(keys::down);
    case SDLK_LEFT:
        return pressed(ctrl ? keys::ctrl_left : keys::left);
    case SDLK_RIGHT:
        return pressed(ctrl ? keys::ctrl_right : keys::right);
    case SDLK_HOME:
        return pressed(ctrl ? keys::ctrl_home : keys::home);
    case SDLK_END:
        return pressed(ctrl ? keys::ctrl_end : keys::end);
    case SDLK_PAGEUP:
        return pressed(ctrl ? keys::ctrl_page_up : keys::page_up);
    case SDLK_PAGEDOWN:
        return pressed(ctrl ? keys::ctrl_page_down : keys::page_down);
    case SDLK_INSERT:
        return pressed(keys::ins);
    case SDLK_DELETE:
        return pressed(keys::del);
    default:
        return {};
    }
}

std::optional<std::uint8_t> character_code(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<std::uint8_t>(c);
    if (c < 128) return std::nullopt;
    for (std::size_t k = 0; k < cp437_upper_half.size(); ++k)
        if (cp437_upper_half[k] == c) return static_cast<std::uint8_t>(128 + k);
    return std::nullopt;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        bool ok = length > 0 && i + length <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        out.push_back(ok ? c : U'\uFFFD');
        i += ok ? length : 1;
    }
    return out;
}

} // namespace cellpaint
