#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "host/web/web_keys.h"
#include "platform/keys.h"

namespace cellpaint {
namespace {

constexpr WebModifiers none{}, ctrl{true, false, false}, alt{false, true, false},
    shift{false, false, true}, ctrl_shift{true, false, true}, alt_gr{true, true, false};

WebKeyMapping key(Key k) {
    return {WebKeyAction::key, k};
}

TEST(WebKeys, CodeAndMeaningToPcCodes) {
    struct Row {
        std::string_view code, key;
        WebModifiers modifiers;
        WebKeyMapping want;
    };
    const WebKeyMapping left_to_browser{};
    const std::vector<Row> rows = {
        {"KeyS", "s", none, key(keys::character('s'))},
        {"KeyS", "S", shift, key(keys::character('S'))},
        {"KeyS", "s", ctrl, key(keys::ctrl('S'))},
        {"KeyZ", "Z", ctrl_shift, key(keys::ctrl_shift('Z'))},
        // A Latin layout's letter by its meaning (the A of a French keyboard sits at Q)...
        {"KeyQ", "a", ctrl, key(keys::ctrl('A'))},
        {"KeyA", "q", alt, key(keys::alt('Q'))},
        // ...a non-Latin layout's by its place.
        {"KeyZ", "\u044f", ctrl, key(keys::ctrl('Z'))},
        // AltGr types its character.
        {"Digit2", "@", alt_gr, key(keys::character('@'))},
        {"Backslash", "\\", ctrl, key(keys::ctrl('\\'))},
        {"Pause", "Cancel", ctrl, key(keys::ctrl_break)},
        // The keypad follows NumLock through the key's meaning.
        {"Numpad8", "ArrowUp", none, key(keys::up)},
        {"Numpad8", "8", none, key(keys::character('8'))},
        {"End", "End", ctrl, key(keys::ctrl_end)},
        {"ArrowLeft", "ArrowLeft", ctrl, key(keys::ctrl_left)},
        {"Tab", "Tab", shift, key(keys::shift_tab)},
        {"NumpadEnter", "Enter", none, key(keys::enter)},
        {"Escape", "Escape", none, key(keys::esc)},
        {"F5", "F5", none, key(keys::function_key(5))},
        {"F1", "F1", ctrl, {WebKeyAction::show_help, {}}},
        // Characters by their code page code; one the code page lacks is refused.
        {"KeyE", "\u00e9", none, key(keys::character(0x82))},
        {"KeyE", "\u20ac", alt_gr, {WebKeyAction::unknown_character, {}}},
        // The code page's symbols below 32 are no key's character.
        {"KeyX", "\u263a", none, {WebKeyAction::unknown_character, {}}},
        // Left to the browser: its own keys, modifiers alone, dead keys.
        {"F11", "F11", none, left_to_browser},
        {"F12", "F12", none, left_to_browser},
        {"ShiftLeft", "Shift", shift, left_to_browser},
        {"Quote", "Dead", none, left_to_browser},
        {"KeyC", "c", {false, false, false}, key(keys::character('c'))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.code << " " << r.key);
        const WebKeyMapping got = map_web_key(r.code, r.key, r.modifiers);
        EXPECT_EQ(got.action, r.want.action);
        EXPECT_EQ(got.key, r.want.key);
    }
}

} // namespace
} // namespace cellpaint
