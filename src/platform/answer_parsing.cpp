/*
 * Turns one typed line into a 16-bit integer or a text field without ever raising an error. Both
 * readers skip leading blanks, take what they can from there, and report the line complete only if
 * nothing but blanks is left; the index `i` carries the position from step to step. The integer
 * path works in double, so fractions and exponents are resolved before the range is judged.
 */
#include "platform/answer_parsing.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "platform/numbers.h"

namespace cellpaint {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

std::size_t skip_blanks(std::string_view text, std::size_t i) {
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return i;
}

// The 99 for a non-digit is above both bases in use, so the single test against `base` ends the
// loop on letters, blanks and, in octal, on 8 and 9.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads a number at `i` if there is one (0 if not) and moves `i` behind it.
double read_number(std::string_view text, std::size_t& i) {
    const std::size_t n = text.size();
    if (i + 1 < n && text[i] == '&' && (upper(text[i + 1]) == 'H' || upper(text[i + 1]) == 'O')) {
        const int base = upper(text[i + 1]) == 'H' ? 16 : 8;
        double value = 0;
        // &H1F gives 1 * 16 + 15 = 31; with no digit behind the prefix the value stays 0.
        for (i += 2; i < n && digit_value(text[i]) < base; ++i)
            value = value * base + digit_value(text[i]);
        return value;
    }
    std::size_t j = i;
    bool negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    std::string whole, fraction;
    while (j < n && text[j] >= '0' && text[j] <= '9')
        whole += text[j++];
    if (j < n && text[j] == '.') {
        ++j;
        while (j < n && text[j] >= '0' && text[j] <= '9')
            fraction += text[j++];
    }
    if (whole.empty() && fraction.empty()) {
        // A sign or a point without digits reads as 0.
        i = j;
        return 0;
    }
    long exponent = 0;
    if (j < n && (upper(text[j]) == 'E' || upper(text[j]) == 'D')) {
        ++j;
        bool negative_exponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
        // The cap keeps a long run of exponent digits from overflowing `long`.
        for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j)
            exponent = std::min(exponent * 10 + (text[j] - '0'), 100000L);
        if (negative_exponent) exponent = -exponent;
    }
    i = j;
    // The text is rebuilt because from_chars takes neither a D exponent nor a leading plus: .5D2
    // becomes 0.5e2, which is 50. The sign is applied at the end.
    const std::string digits = (whole.empty() ? "0" : whole) + "." +
                               (fraction.empty() ? "0" : fraction) + "e" + std::to_string(exponent);
    double value = 0;
#if defined(__cpp_lib_to_chars)
    const bool out_of_range =
        std::from_chars(digits.data(), digits.data() + digits.size(), value).ec ==
        std::errc::result_out_of_range;
#else
    // A C++ library without reals in from_chars (the page's): the C library reads the same
    // digits, always in the "C" locale there.
    errno = 0;
    value = std::strtod(digits.c_str(), nullptr);
    const bool out_of_range = errno == ERANGE;
#endif
    if (out_of_range) value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

} // namespace

IntegerAnswer read_integer(std::string_view line) {
    std::size_t i = skip_blanks(line, 0);
    const double rounded = round_half_even(read_number(line, i));
    IntegerAnswer answer;
    // Tested after rounding and before the cast, which is undefined for a double outside the
    // range: 32767.4 passes as 32767, 32767.5 rounds to 32768 and overflows.
    answer.overflow = !(rounded >= -32768 && rounded <= 32767);
    if (!answer.overflow) answer.value = static_cast<std::int16_t>(rounded);
    answer.complete = skip_blanks(line, i) == line.size();
    return answer;
}

TextAnswer read_text_field(std::string_view line) {
    std::size_t i = skip_blanks(line, 0);
    TextAnswer answer;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        // Without a closing quote the field runs to the end of the line.
        const std::size_t end = close == std::string_view::npos ? line.size() : close;
        answer.value = line.substr(i + 1, end - i - 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        const std::size_t end = std::min(line.find(',', i), line.size());
        std::string_view field = line.substr(i, end - i);
        while (!field.empty() && field.back() == ' ')
            field.remove_suffix(1);
        answer.value = field;
        // `i` stays on the comma, so "a,b" yields the value "a" but is not complete.
        i = end;
    }
    answer.complete = skip_blanks(line, i) == line.size();
    return answer;
}

} // namespace cellpaint
