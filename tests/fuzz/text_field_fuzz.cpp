// The text-field reader of the questions on arbitrary lines. Besides not failing, the field
// is a piece of the line, blanks before the line change nothing, and a field read once reads
// back as itself: as it stands when it was not quoted, in double quotes when it was.

#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/answer_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using cellpaint::read_text_field;
    using cellpaint::TextAnswer;
    using cellpaint::fuzz::check;

    if (size > 255) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const TextAnswer answer = read_text_field(line);
    check(line.find(answer.value) != std::string::npos, "the field is a piece of the line");
    check(read_text_field(" \t\n" + line) == answer, "blanks before the line change nothing");

    const std::size_t start = line.find_first_not_of(" \t\n");
    const bool quoted = start != std::string::npos && line[start] == '"';
    const std::string again = quoted ? '"' + answer.value + '"' : answer.value;
    check(read_text_field(again) == TextAnswer{answer.value, true}, "a field reads back as itself");
    if (!quoted) {
        check(answer.value.find(',') == std::string::npos, "an unquoted field holds no comma");
        check(answer.value.empty() || answer.value.back() != ' ',
              "an unquoted field keeps no space at its end");
    }
    return 0;
}
