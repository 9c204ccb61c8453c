/*
 * Joins program arguments into one line of text and offers small helpers for blanks, length and
 * ASCII case. make_command_tail upper-cases what typed_command_tail returns, so both trim alike;
 * letters outside A..Z and a..z pass through unchanged.
 */
#include "platform/program_and_text.h"

#include <algorithm>

#include "platform/errors.h"

namespace cellpaint {

namespace {

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

} // namespace

std::string typed_command_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    // For an empty or all-blank tail the search gives npos, which min cuts to the length, so
    // nothing is left.
    tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
    return tail;
}

std::string make_command_tail(const std::vector<std::string>& arguments) {
    std::string tail = typed_command_tail(arguments);
    for (char& c : tail) {
        if (is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
    }
    return tail;
}

std::string lower_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string trim_right(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string left_text(std::string_view text, int n) {
    // Cast to size_t, a negative n would ask for the whole text; an n past the end returns just
    // that.
    if (n < 0) throw PlatformError(illegal_function_call);
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

} // namespace cellpaint
