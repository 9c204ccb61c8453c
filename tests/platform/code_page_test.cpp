#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellpaint {
namespace {

TEST(CodePage, CodesAndTheirCharacters) {
    struct Row {
        std::uint8_t code;
        char32_t c;
    };
    const std::vector<Row> rows = {
        {' ', U' '},       {'A', U'A'},       {'~', U'~'},       {0x01, U'\u263A'},
        {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'},
        {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
        {0xFF, U'\u00A0'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "code " << int(r.code));
        EXPECT_EQ(code_point_of(r.code), r.c);
        EXPECT_EQ(code_page_code(r.c), r.code);
    }
}

TEST(CodePage, EveryCodeButZeroIsOneCharacterOfItsOwn) {
    EXPECT_EQ(code_point_of(0), U'\0');
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(code_page_code(code_point_of(static_cast<std::uint8_t>(code))), code) << code;
}

TEST(CodePage, CharactersItLacks) {
    for (char32_t c : {U'\0', U'\t', U'\n', U'\x7F', U'\u0080', U'\u20AC', U'\uFFFD', U'\U0001F600',
                       char32_t{0xD800}, char32_t{0x110000}})
        EXPECT_EQ(code_page_code(c), std::nullopt) << "U+" << std::hex << int(c);
}

TEST(CodePage, Utf8ToCodePage) {
    struct Row {
        std::string utf8, want;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"cat 42.qpx", "cat 42.qpx"},
        {"café", "caf\x82"},
        {"Ärger", "\x8Erger"},
        {"╔═╗│", "\xC9\xCD\xBB\xB3"},
        {"☺⌂", "\x01\x7F"},
        {"5 €", "5 ?"},
        {"a\tb", "a?b"},
        {"\U0001F600!", "?!"},
        {"\xC3", "?"},                // cut short at the end
        {"\xC3(", "?("},              // cut short by the next character
        {"\xE2\x82", "??"},           // cut short, three bytes long
        {"a\x80z", "a?z"},            // a lone continuation byte
        {"\xC0\xAF", "??"},           // overlong
        {"\xED\xA0\x80", "???"},      // a surrogate
        {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
        {"\xFF\xC3\xA9", "?\x82"},    // never a lead byte
    };
    for (const Row& r : rows)
        EXPECT_EQ(utf8_to_code_page(r.utf8), r.want) << r.utf8;
}

TEST(CodePage, CodePageToUtf8) {
    struct Row {
        std::string text, want;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"cat 42.qpx", "cat 42.qpx"},
        {"caf\x82", "café"},
        {"\xC9\xCD\xBB\xB3", "╔═╗│"},
        {"\x01\x7F", "☺⌂"},
        {"\xFF", "\u00A0"},
        {std::string("a\0b", 3), "a?b"}, // no character, and no NUL in a path
    };
    for (const Row& r : rows)
        EXPECT_EQ(code_page_to_utf8(r.text), r.want) << r.text;
}

TEST(CodePage, CodePageTextRoundTrips) {
    std::string every_code;
    for (int code = 1; code < 256; ++code)
        every_code += static_cast<char>(code);
    const std::string utf8 = code_page_to_utf8(every_code);
    EXPECT_EQ(utf8_to_code_page(utf8), every_code);
}

} // namespace
} // namespace cellpaint
