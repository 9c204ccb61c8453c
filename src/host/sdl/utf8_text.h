#pragma once

// UTF-8 from the window system and for it, through SDL's converter. A malformed sequence (cut
// short, overlong, a surrogate, beyond U+10FFFF) reads as U+FFFD byte by byte, so it shows, or
// is refused as a character no code page has, instead of vanishing.

#include <string>
#include <string_view>

namespace cellpaint {

// UTF-8 text as code points.
std::u32string decode_utf8(std::string_view text);

// The same text as well-formed UTF-8, which is all the window system takes.
std::string valid_utf8(std::string_view text);

} // namespace cellpaint
