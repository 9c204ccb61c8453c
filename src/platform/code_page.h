#pragma once

// The screen's character set, code page 437, against Unicode: each code 1..255 stands for one
// character (the codes below 32 and 127 for the symbols the font shows there, not for control
// characters); code 0 is no character. Names typed at a question are code-page text, the file
// system and the window system speak UTF-8; these convert between the two.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellpaint {

// Shown for a character the code page lacks and for a malformed UTF-8 byte: plain ASCII, so
// every layer and font can show it, and what a reader takes for "some character".
inline constexpr char code_page_stand_in = '?';

// The character of a code; U+0000 for code 0.
char32_t code_point_of(std::uint8_t code);

// The code of a character: printable ASCII as itself, others by the table; none for a
// character the code page lacks (control characters, U+0000 and surrogates included).
std::optional<std::uint8_t> code_page_code(char32_t c);

// UTF-8 text as code-page text, each character the code page lacks as the stand-in. Each byte
// of a malformed sequence (cut short, overlong, a surrogate, beyond U+10FFFF) counts as one
// character the code page lacks.
std::string utf8_to_code_page(std::string_view utf8);

// Code-page text as UTF-8 text; code 0, which is no character, as the stand-in.
std::string code_page_to_utf8(std::string_view text);

} // namespace cellpaint
