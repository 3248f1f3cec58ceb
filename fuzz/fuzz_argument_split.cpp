// The parameter splitter: any text splits without crashing, and arguments
// quoted the way a Microsoft C runtime program expects come back exactly.
#include "FuzzSupport.h"

#include "platform/CommandLineSplit.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace brevola;

// The standard quoting of one argument for a Microsoft C runtime program:
// an argument without blanks, tabs or double quotes (and not empty) stays
// as it is unless always is set; otherwise it goes in double quotes, with
// the backslashes before a quote or before the closing quote doubled and
// each quote escaped.
std::string Quote(const std::string& arg, bool always)
{
    if (!always && !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t i = 0;
    while (true) {
        std::size_t slashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++slashes;
            ++i;
        }
        if (i == arg.size()) {
            out.append(slashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            out.append(slashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(slashes, '\\');
            out += arg[i];
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string Join(const std::vector<std::string>& args, bool always)
{
    std::string line;
    for (const std::string& arg : args) {
        if (&arg != &args.front())
            line += ' ';
        line += Quote(arg, always);
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool always = input.ConsumeBool();
    const std::string program = input.ConsumeRandomLengthString(20);
    std::vector<std::string> args;
    while (input.remaining_bytes() > 0 && args.size() < 12)
        args.push_back(input.ConsumeRandomLengthString(60));

    // Any text: what the splitter gives, quoted again, splits the same.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> split = SplitParameters(text);
    FUZZ_CHECK(SplitParameters(Join(split, always)) == split);

    // Quoted arguments come back whole.
    FUZZ_CHECK(SplitParameters(Join(args, always)) == args);

    // A whole command line: the program name by its own rule, then the
    // arguments.
    if (!program.empty() && program.find_first_of(" \t\"") == std::string::npos) {
        std::vector<std::string> expected = {program};
        expected.insert(expected.end(), args.begin(), args.end());
        FUZZ_CHECK(SplitCommandLine(program + " " + Join(args, always)) == expected);
        FUZZ_CHECK(SplitCommandLine("\"" + program + "\" " + Join(args, always)) == expected);
    }
    return 0;
}
