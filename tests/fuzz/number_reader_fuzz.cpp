// The number reader of the questions on arbitrary lines. Besides not failing, blanks before
// a line and behind it change nothing, and lines of the common forms (whole numbers, &H and
// &O numbers, decimals of a few places) give exactly the value worked out here in integers.

#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/answer_parsing.h"

namespace {

using cellpaint::IntegerAnswer;
using cellpaint::fuzz::check;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

int digit(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The answer for a line holding one number of a common form between blanks, else nothing.
// Magnitudes are capped once they pass the 16-bit range; only the sign of the excess matters.
std::optional<IntegerAnswer> expected(std::string_view line) {
    std::size_t first = 0, last = line.size();
    while (first < last && is_blank(line[first]))
        ++first;
    while (last > first && is_blank(line[last - 1]))
        --last;
    std::string_view number = line.substr(first, last - first);
    constexpr long long cap = 1'000'000;
    auto answer = [](long long value) {
        IntegerAnswer a;
        a.complete = true;
        a.overflow = value < -32768 || value > 32767;
        if (!a.overflow) a.value = static_cast<std::int16_t>(value);
        return a;
    };

    if (!number.empty() && number[0] == '&') {
        const char form = number.size() >= 2 ? static_cast<char>(number[1] | 0x20) : 0;
        if (form != 'h' && form != 'o') return std::nullopt;
        const int base = form == 'h' ? 16 : 8;
        long long value = 0;
        for (char c : number.substr(2)) {
            if (digit(c, base) < 0) return std::nullopt;
            value = std::min(value * base + digit(c, base), cap);
        }
        return answer(value);
    }

    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
    // Few enough places that the reader's binary arithmetic decides halves exactly.
    if (whole.size() + fraction.size() == 0 || fraction.size() > 6) return std::nullopt;
    long long value = 0;
    for (char c : whole) {
        if (digit(c, 10) < 0) return std::nullopt;
        value = std::min(value * 10 + digit(c, 10), cap);
    }
    long long places = 0, scale = 1;
    for (char c : fraction) {
        if (digit(c, 10) < 0) return std::nullopt;
        places = places * 10 + digit(c, 10);
        scale *= 10;
    }
    // Half to even.
    if (2 * places > scale || (2 * places == scale && value % 2 == 1)) ++value;
    return answer(negative ? -value : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The line editor holds at most 255 characters.
    if (size > 255) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const IntegerAnswer answer = cellpaint::read_integer(line);
    check(cellpaint::read_integer(" \t" + line) == answer, "blanks before the line change nothing");
    check(cellpaint::read_integer(line + " \n") == answer, "blanks behind the line change nothing");
    if (const std::optional<IntegerAnswer> want = expected(line))
        check(answer == *want, "a number of a common form reads as its value");
    return 0;
}
