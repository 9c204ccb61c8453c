/*
 * Tables of inputs and expected results pin down four text helpers: joining program arguments into
 * a command tail, trimming on the right, lowering case and taking the left part of a string. Case
 * changes touch ASCII letters alone, and a negative length raises an error where an overlong one
 * is simply cut to the text.
 */
#include "platform/program_and_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/platform_error.h"

namespace cellpaint {
namespace {

using testing::platform_error_of;

// Arguments are joined with one blank and leading blanks go afterwards, so two empty arguments
// before pic.qpx vanish, while "x" and "" give "X " with its trailing blank.
TEST(ProgramControl, CommandTailJoinsTrimsLeadingBlanksAndUpperCases) {
    struct Row {
        std::vector<std::string> arguments;
        std::string tail;
    };
    const std::vector<Row> rows = {
        {{}, ""},
        {{"", "", "pic.qpx"}, "PIC.QPX"},
        {{"  cat.qpx"}, "CAT.QPX"},
        {{"a b", "c "}, "A B C "},
        {{"x", ""}, "X "},
        {{"Dir/\xe9t\xe9-1.qpx"}, "DIR/\xe9T\xe9-1.QPX"},
        {{"   "}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(make_command_tail(row.arguments), row.tail) << "tail " << row.tail;
    }
}

TEST(ProgramControl, TextHelpers) {
    struct Trim {
        std::string text, right;
    };
    for (const Trim& row :
         std::vector<Trim>{{"  \ta b \t  ", "  \ta b \t"}, {"   ", ""}, {"", ""}, {"x", "x"}}) {
        EXPECT_EQ(trim_right(row.text), row.right) << "[" << row.text << "]";
    }
    EXPECT_EQ(lower_case("PIC.QPX 09 Az[@`{ \xc4\xff"), "pic.qpx 09 az[@`{ \xc4\xff");

    struct Left {
        std::string text;
        int n;
        std::string result;
    };
    for (const Left& row : std::vector<Left>{
             {"abcd", 0, ""}, {"abcd", 2, "ab"}, {"abcd", 4, "abcd"}, {"abcd", 99, "abcd"}}) {
        EXPECT_EQ(left_text(row.text, row.n), row.result) << row.text << " " << row.n;
    }
    EXPECT_EQ(platform_error_of([] { left_text("abc", -1); }), illegal_function_call);
}

} // namespace
} // namespace cellpaint
