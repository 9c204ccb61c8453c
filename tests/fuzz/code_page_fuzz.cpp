// UTF-8 to code-page text and back on arbitrary bytes, read as UTF-8 and as code-page text.
// Besides not failing: one code for each character or malformed byte, never code 0, back and
// forth again gives the same text, and text without the stand-in came back exactly.

#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellpaint;
    using cellpaint::fuzz::check;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = utf8_to_code_page(bytes);
    check(text.size() <= bytes.size(), "at most one code for each byte");
    check(text.find('\0') == std::string::npos, "no code 0 from UTF-8");
    const std::string utf8 = code_page_to_utf8(text);
    check(utf8_to_code_page(utf8) == text, "code-page text comes back from its UTF-8");
    if (text.find(code_page_stand_in) == std::string::npos)
        check(utf8 == bytes, "UTF-8 without a stand-in comes back exactly");

    std::string without_zeros = bytes;
    std::replace(without_zeros.begin(), without_zeros.end(), '\0', code_page_stand_in);
    check(utf8_to_code_page(code_page_to_utf8(bytes)) == without_zeros,
          "every code but 0 comes back from its UTF-8");
    return 0;
}
