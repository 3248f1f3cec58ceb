/*
 * Two hand-written scanners turn command text into argument strings. SplitCommandLine reads the
 * program name by its simpler rule and hands the rest to SplitParameters, which scans one argument
 * at a time and tracks only whether it is inside quotes and how many backslashes come before a
 * double quote.
 */
#include "platform/CommandLineSplit.h"

namespace brevola {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitParameters(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;

        // The argument is pushed even when empty, so a quoted "" still counts, while trailing
        // blanks never start one.
        std::string arg;
        bool quoted = false;
        while (i < n) {
            const char c = text[i];
            if (!quoted && IsBlank(c))
                break;
            if (c == '\\') {
                std::size_t slashes = 0;
                while (i < n && text[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    // Three backslashes and then a quote give one backslash and a literal quote;
                    // four give two backslashes and leave the quote to toggle quoting.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                    // With an even count the quote is handled by the next
                    // pass as a quoting character.
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // The text "a""b" gives a"b, because a doubled quote inside quotes is literal and
                // quoting goes on.
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // Double quotes only switch quoting on and off here and are dropped;
    // the name ends at the first blank or tab outside quotes.
    std::string program;
    bool quoted = false;
    while (i < n) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && IsBlank(c))
            break;
        program.push_back(c);
        ++i;
    }
    args.push_back(std::move(program));
    // line.substr(i) starts at the blank that ended the name, or is empty; SplitParameters skips
    // the leading blanks.
    for (auto& a : SplitParameters(line.substr(i)))
        args.push_back(std::move(a));
    return args;
}

}  // namespace brevola
