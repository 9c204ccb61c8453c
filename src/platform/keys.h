#pragma once

// The PC keyboard codes the program and the window host agree on: character keys by their
// code, keys without a character by code 0 and the standard keyboard's scan code.

#include <array>
#include <cstdint>

#include "host_api/host.h"

namespace cellpaint::keys {

constexpr Key character(std::uint8_t code) {
    return {code, 0};
}
constexpr Key extended(std::uint8_t scan) {
    return {0, scan};
}

// Ctrl with a letter or with one of @ [ \ ] ^ _ types the control character of that key.
constexpr Key ctrl(char key) {
    return character(static_cast<std::uint8_t>(key & 0x1F));
}

constexpr Key ctrl_shift(char key) {
    return {static_cast<std::uint8_t>(key & 0x1F), 0, true};
}

constexpr Key ctrl_c = ctrl('C');
constexpr Key backspace = character(8);
constexpr Key tab = character(9);
constexpr Key enter = character(13);
constexpr Key esc = character(27);

constexpr Key ctrl_break = extended(0);
constexpr Key shift_tab = extended(15);
constexpr Key home = extended(71);
constexpr Key up = extended(72);
constexpr Key page_up = extended(73);
constexpr Key left = extended(75);
constexpr Key right = extended(77);
constexpr Key end = extended(79);
constexpr Key down = extended(80);
constexpr Key page_down = extended(81);
constexpr Key ins = extended(82);
constexpr Key del = extended(83);
constexpr Key ctrl_left = extended(115);
constexpr Key ctrl_right = extended(116);
constexpr Key ctrl_end = extended(117);
constexpr Key ctrl_page_down = extended(118);
constexpr Key ctrl_home = extended(119);
constexpr Key ctrl_page_up = extended(132);

// F1..F10 are numbered in a row; F11 and F12 came later and sit apart.
constexpr Key function_key(int n) {
    return extended(static_cast<std::uint8_t>(n <= 10 ? 58 + n : 122 + n));
}
constexpr Key f1 = function_key(1);
constexpr Key f10 = function_key(10);
constexpr Key f11 = function_key(11);
constexpr Key f12 = function_key(12);

// Alt with a letter gives the scan code of the letter's key; `letter` is 'A'..'Z'.
constexpr Key alt(char letter) {
    constexpr std::array<std::uint8_t, 26> letter_scan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                          36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                          31, 20, 22, 47, 17, 45, 21, 44};
    return extended(letter_scan[static_cast<std::size_t>(letter - 'A')]);
}

} // namespace cellpaint::keys
