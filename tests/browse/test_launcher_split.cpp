// Splitting parameter texts into arguments by the Microsoft C runtime rules.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/CommandLineSplit.h"

using brevola::SplitCommandLine;
using brevola::SplitParameters;
using Args = std::vector<std::string>;

namespace {

// Table-driven tests pin SplitParameters and SplitCommandLine to exact argument vectors. SplitCase
// and LineCase pair an input with the expected vector, and PrintTo makes GoogleTest show a failing
// case as its bracketed text. SplitParameters separates at blanks and tabs, groups with double
// quotes and treats backslashes specially only before a quote. SplitCommandLine reads its first
// field, the program name, by a simpler rule, and the rest like SplitParameters.
struct SplitCase {
    const char* text;
    Args expected;
};

// The brackets make leading and trailing blanks visible in the printed text; GoogleTest finds this
// overload by argument-dependent lookup in the same unnamed namespace.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '[' << c.text << ']';
}

class ParameterSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ParameterSplit, GivesTheRuntimeArguments)
{
    EXPECT_EQ(SplitParameters(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

// An empty or all-blank text gives no arguments, and trailing blanks add none, while a quoted
// empty pair always yields one empty argument: a "" gives {a, ""}.
INSTANTIATE_TEST_SUITE_P(
    Table, ParameterSplit,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{" \t  ", {}}, SplitCase{"a b  c", {"a", "b", "c"}},
        SplitCase{"x\t\ty", {"x", "y"}}, SplitCase{"-a b ", {"-a", "b"}}, SplitCase{"x  ", {"x"}},
        SplitCase{R"("abc" d e)", {"abc", "d", "e"}}, SplitCase{R"("a b" c)", {"a b", "c"}},
        SplitCase{R"(a"b c"d)", {"ab cd"}}, SplitCase{R"("")", {""}},
        SplitCase{R"(a "" b)", {"a", "", "b"}}, SplitCase{R"(a "")", {"a", ""}},
        // Backslashes are literal unless a double quote follows.
        SplitCase{R"(a\b)", {R"(a\b)"}}, SplitCase{R"(a\\b d"e f"g h)", {R"(a\\b)", "de fg", "h"}},
        SplitCase{R"(C:\dir\ x)", {R"(C:\dir\)", "x"}},
        // 2n+1 backslashes and a quote: n backslashes and a literal quote.
        SplitCase{R"(\"a)", {R"("a)"}}, SplitCase{R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        // 2n backslashes and a quote: n backslashes, the quote groups.
        SplitCase{R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}}, SplitCase{R"("a\\")", {R"(a\)"}},
        SplitCase{R"("C:\dir\\" next)", {R"(C:\dir\)", "next"}},
        // Two quotes inside quotes: one literal quote, still quoted.
        SplitCase{R"(a"b"" c d)", {R"(ab" c d)"}}, SplitCase{R"("a""b" c)", {R"(a"b)", "c"}},
        // Text that ends inside quotes ends the argument.
        SplitCase{R"("open end)", {"open end"}}, SplitCase{"\"tab\there\"", {"tab\there"}},
        SplitCase{"umlaut \xC3\xA4\xC3\xB6", {"umlaut", "\xC3\xA4\xC3\xB6"}}));

struct LineCase {
    const char* line;
    Args expected;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << '[' << c.line << ']';
}

class CommandLineSplit : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineSplit, ReadsTheProgramNameByItsOwnRule)
{
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().expected)
        << "line: " << GetParam().line;
}

// In the program name a backslash never escapes and a quote only toggles grouping: pro\"g x opens
// a group at the quote that runs to the end, giving the single field pro\g x. An empty line still
// yields one empty program name, where SplitParameters gives none.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineSplit,
                         ::testing::Values(LineCase{R"("C:\Program Files\x.exe" a b)",
                                                    {R"(C:\Program Files\x.exe)", "a", "b"}},
                                           LineCase{R"("C:\tools\" b)", {R"(C:\tools\)", "b"}},
                                           LineCase{R"(prog a "b c")", {"prog", "a", "b c"}},
                                           LineCase{R"("/usr/bin/p q" )", {"/usr/bin/p q"}},
                                           LineCase{R"("p q"r s)", {"p qr", "s"}},
                                           LineCase{R"(pro\"g x)", {R"(pro\g x)"}},
                                           LineCase{"", {""}}));

}  // namespace
