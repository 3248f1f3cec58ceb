#pragma once
// Splits command-line text into arguments the way a program built with the
// Microsoft C runtime receives them, so that parameter texts written for
// such programs reach ours unchanged. No shell is involved.
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

// Arguments of a parameter text (every token follows the argument rules).
//  - Blanks and tabs separate arguments; runs of them count once.
//  - A double quote toggles quoting; quoted blanks belong to the argument,
//    and a quoted empty text ("") is an empty argument.
//  - Inside quotes, two double quotes in a row give one literal double
//    quote and quoting goes on (the rule of the current runtime, documented
//    as "Parsing C++ command-line arguments"; the pre-2008 runtime ended
//    quoting there instead).
//  - 2n backslashes followed by a double quote give n backslashes, and the
//    quote toggles quoting; 2n+1 backslashes followed by a double quote give
//    n backslashes and a literal double quote.
//  - Backslashes anywhere else are literal.
//  - Text that ends inside quotes ends the last argument.
std::vector<std::string> SplitParameters(std::string_view text);

// Arguments of a whole command line: the first one is the program name,
// read by its own rule (backslashes literal, double quotes only switch
// quoting and are dropped, it ends at the first blank or tab outside
// quotes), the rest as by SplitParameters.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace brevola
