#pragma once

// The command tail and the text helpers of file-name handling.

#include <string>
#include <string_view>
#include <vector>

namespace cellpaint {

// The program's arguments as one command tail: joined by one blank, leading blanks removed,
// a..z upper-cased, trailing blanks kept.
std::string make_command_tail(const std::vector<std::string>& arguments);
// The same text with its letters as typed.
std::string typed_command_tail(const std::vector<std::string>& arguments);

std::string lower_case(std::string_view text);
std::string trim_right(std::string_view text);
std::string left_text(std::string_view text, int n);

} // namespace cellpaint
