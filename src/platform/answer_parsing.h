#pragma once

// Typed answers read as a number or as one text field, with no screen and no keyboard: the
// questions of the console decide from these results whether to ask again.

#include <cstdint>
#include <string>
#include <string_view>

namespace cellpaint {

struct IntegerAnswer {
    std::int16_t value = 0;
    bool overflow = false; // the rounded number lies outside the 16-bit range
    bool complete = false; // nothing but blanks behind the number
    friend bool operator==(const IntegerAnswer&, const IntegerAnswer&) = default;
};

// Blanks, then a decimal number (sign, fraction, exponent E or D), an &H hexadecimal or an &O
// octal number, or nothing, which reads as 0; rounded half to even.
IntegerAnswer read_integer(std::string_view line);

struct TextAnswer {
    std::string value;
    bool complete = false; // nothing but blanks behind the field
    friend bool operator==(const TextAnswer&, const TextAnswer&) = default;
};

// Blanks, then a field in double quotes as it stands, or the text up to a comma or the line's
// end without the spaces behind it.
TextAnswer read_text_field(std::string_view line);

} // namespace cellpaint
