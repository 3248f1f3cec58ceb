// The command line parser on any arguments: it never crashes, start pages
// are the arguments it did not take, in their order, and the joined
// command line shows every argument where its spans say.
#include "FuzzSupport.h"

#include "app/CommandLine.h"
#include "app/Util.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace brevola;

// The last argument whose parameter (after a switch character) begins with
// prefix, without the prefix.
std::string LastValue(const std::vector<std::string>& args, std::string_view prefix)
{
    std::string value;
    for (const std::string& arg : args) {
        const std::string param = IsSwitchArgument(arg) ? arg.substr(1) : arg;
        if (StartsWithNoCase(param, prefix))
            value = param.substr(prefix.size());
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::string> args;
    while (input.remaining_bytes() > 0 && args.size() < 16)
        args.push_back(input.ConsumeRandomLengthString(80));

    CMyCommandLineInfo info;
    info.ParseCommandLine(args);

    // Pages: a subsequence of the arguments, each whole or without its
    // switch character.
    std::size_t next = 0;
    for (const std::string& page : info.m_arrPages) {
        while (next < args.size() && args[next] != page &&
               !(IsSwitchArgument(args[next]) && args[next].substr(1) == page))
            ++next;
        FUZZ_CHECK(next < args.size());
        ++next;
    }
    FUZZ_CHECK(info.m_arrPages.size() <= args.size());

    // INI= and PARAM= take the last one given; a value that begins with
    // another keyword is still the value (the keyword is tested first).
    if (LastValue(args, "INI=").empty())
        FUZZ_CHECK(info.m_strIniFile.empty());
    if (LastValue(args, "PARAM=").empty())
        FUZZ_CHECK(info.m_strParamFile.empty());
    FUZZ_CHECK(info.m_strLogFile.find('|') == std::string::npos);
    FUZZ_CHECK(info.m_strLogKey.find('|') == std::string::npos);

    // Spans of the joined text: in range, in order, apart.
    const std::string joined = JoinCommandLine(args);
    const std::vector<ArgumentSpan> spans = JoinedArgumentSpans(joined);
    std::size_t end = 0;
    for (const ArgumentSpan& span : spans) {
        FUZZ_CHECK(span.offset >= end && span.offset + span.length <= joined.size());
        end = span.offset + span.length;
    }
    // Without double quotes in any argument the spans find each argument
    // (a lone empty argument joins to the empty text, which has none).
    bool quotes = false;
    for (const std::string& arg : args)
        quotes = quotes || arg.find('"') != std::string::npos;
    if (!quotes && !joined.empty()) {
        FUZZ_CHECK(spans.size() == args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string shown = joined.substr(spans[i].offset, spans[i].length);
            FUZZ_CHECK(shown == args[i] || shown == "\"" + args[i] + "\"");
        }
    }

    const InformationRequest request = FindInformationRequest(args);
    bool help = false;
    bool version = false;
    for (const std::string& arg : args) {
        if (!help && !version) {
            help = arg == "--help";
            version = arg == "--version";
        }
    }
    FUZZ_CHECK((request == InformationRequest::Help) == help);
    FUZZ_CHECK((request == InformationRequest::Version) == version);
    return 0;
}
