#pragma once
// Text for shell command lines of tests.
#include <string>

namespace brevola::test {

// s as one word of a POSIX shell command line: in single quotes, every
// quote inside written as '\''.
inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace brevola::test
