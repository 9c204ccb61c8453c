#include "platform/answer_parsing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellpaint {
namespace {

enum Rest { complete, left_over };

TEST(ReadInteger, Answers) {
    struct Case {
        std::string typed;
        std::int16_t value;
        Rest rest = complete;
        bool overflow = false;
    };
    constexpr bool overflow = true;
    const std::vector<Case> cases{
        // Blanks and the empty answer.
        {" 12 ", 12},
        {"\t\n 5 \t", 5},
        {"", 0},
        {"   ", 0},
        // Decimal forms.
        {"+7", 7},
        {"-12", -12},
        {"0000000000000000000000012", 12},
        {"12.", 12},
        {".5", 0},
        {"1E3", 1000},
        {"1e3", 1000},
        {"1D2", 100},
        {"1d2", 100},
        {"1.5e1", 15},
        {"1E+2", 100},
        {"1E-1", 0},
        {"1E", 1},
        {"-", 0},
        {"+", 0},
        {".", 0},
        // Rounding, halves to even.
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"1.5", 2},
        {"0.5", 0},
        {"25E-1", 2},
        {"2.5000001", 3},
        // The 16-bit range, after rounding.
        {"32767", 32767},
        {"-32768", -32768},
        {"32767.49", 32767},
        {"-32768.5", -32768},
        {"32768", 0, complete, overflow},
        {"40000", 0, complete, overflow},
        {"32767.5", 0, complete, overflow},
        {"-32768.6", 0, complete, overflow},
        {"99999999999", 0, complete, overflow},
        {"1E99999", 0, complete, overflow},
        {"1E-99999", 0},
        {"40000x", 0, left_over, overflow},
        // Hexadecimal and octal.
        {"&H1F", 31},
        {"&hff", 255},
        {"&H7FFF", 32767},
        {"&HFFFF", 0, complete, overflow},
        {"&O17", 15},
        {"&o777", 511},
        {"&H", 0},
        {"&O8", 0, left_over},
        {"&HG", 0, left_over},
        // Anything behind the number.
        {"12abc", 12, left_over},
        {"1,2", 1, left_over},
        {"1 2", 1, left_over},
        {"1.2.3", 1, left_over},
        {"- 5", 0, left_over},
        {"abc", 0, left_over},
        {"&", 0, left_over},
        {"E5", 0, left_over},
    };
    for (const Case& c : cases) {
        const IntegerAnswer answer = read_integer(c.typed);
        EXPECT_EQ(answer.value, c.value) << '"' << c.typed << '"';
        EXPECT_EQ(answer.overflow, c.overflow) << '"' << c.typed << '"';
        EXPECT_EQ(answer.complete, c.rest == complete) << '"' << c.typed << '"';
    }
}

TEST(ReadTextField, Answers) {
    struct Case {
        std::string typed;
        std::string field;
        Rest rest = complete;
    };
    const std::vector<Case> cases{
        {"  two words  ", "two words"},
        {"\t x", "x"},
        {"", ""},
        {"   ", ""},
        {"a\"b", "a\"b"},
        {"a,b", "a", left_over},
        {"ab,", "ab", left_over},
        {",", "", left_over},
        // Quoted fields keep commas and blanks.
        {"\"a,b\"", "a,b"},
        {"  \"a,b\"  ", "a,b"},
        {"\" in \"", " in "},
        {"\"\"", ""},
        {"\"open", "open"},
        {"\"ab\"c", "ab", left_over},
        {"\"a\" ,", "a", left_over},
    };
    for (const Case& c : cases) {
        const TextAnswer answer = read_text_field(c.typed);
        EXPECT_EQ(answer.value, c.field) << '"' << c.typed << '"';
        EXPECT_EQ(answer.complete, c.rest == complete) << '"' << c.typed << '"';
    }
}

} // namespace
} // namespace cellpaint
