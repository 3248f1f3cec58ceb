// --help and --version: decided from the arguments alone, before anything
// else; and the switch rule that the about box shares with the parser.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/CommandLine.h"

namespace brevola {
namespace {

// The version as the project's build file declares it.
std::string ProjectVersion()
{
    // BREVOLA_SOURCE_DIR must be defined when the test is built. An unreadable file yields empty
    // text, and so the fallback string below.
    std::ifstream in(std::string(BREVOLA_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    // Captures the digits and dots after "project(Brevola VERSION". The fallback text can never
    // equal a real version, so the comparison then fails visibly.
    if (!std::regex_search(s, m, std::regex(R"(project\(\s*Brevola\s+VERSION\s+([0-9.]+))")))
        return "(no version in CMakeLists.txt)";
    return m[1];
}

// The cases show that only the exact forms "--help" and "--version" count, wherever they stand
// among the arguments, and that the first of them wins.
TEST(InformationRequest, Decision)
{
    using R = InformationRequest;
    struct Case {
        std::vector<std::string> args;
        R request;
    } cases[] = {
        {{}, R::None},
        {{"--help"}, R::Help},
        {{"--version"}, R::Version},
        {{"PARAM=k.ini", "/V", "--help"}, R::Help},
        {{"--version", "--help"}, R::Version},
        {{"--help", "--version"}, R::Help},
        {{"index.htm"}, R::None},
        {{"-help"}, R::None},
        {{"/help"}, R::None},
        {{"--HELP"}, R::None},
        {{"--help=1"}, R::None},
        {{"-V"}, R::None},
        {{"-v"}, R::None},
        {{"/version"}, R::None},
        {{"PARAM=--help"}, R::None},
    };
    for (const Case& c : cases) {
        std::string where;
        // Builds the trace text: each argument followed by a blank.
        for (const auto& a : c.args)
            where += a + " ";
        EXPECT_EQ(FindInformationRequest(c.args), c.request) << where;
    }
}

TEST(InformationRequest, UsageNamesEveryForm)
{
    const std::string usage = UsageText();
    for (const char* form : {"Usage: brevola", "INI=", "PARAM=", "LOG=file|hexkey", "-V", "page",
                             "--help", "--version"})
        EXPECT_NE(usage.find(form), std::string::npos) << form;
    EXPECT_EQ(usage.back(), '\n');
}

TEST(InformationRequest, VersionIsTheProjectVersion)
{
    EXPECT_EQ(VersionText(), "Brevola " + ProjectVersion() + "\n");
    // The second check fixes the number itself, so changing the build file's version also needs
    // this line changed.
    EXPECT_EQ(VersionText(), "Brevola 1.0.0.1\n");
}

// Per the cases, any argument starting with '-' is a switch, and so are "/", "/x" and "/INI=..."
// forms, while "/var", "/var/" and longer absolute paths are not.
TEST(SwitchRule, WhichArgumentsAreSwitches)
{
    struct Case {
        const char* arg;
        bool isSwitch;
    } cases[] = {
        {"/V", true},
        {"-v", true},
        {"/INI=a.ini", true},
        {"/INI=/etc/brevola/k.ini", true},
        {"/x", true},
        {"/", true},
        {"-", true},
        {"--help", true},
        {"/srv/kiosk/start.htm", false},
        {"/var", false},  // exists everywhere
        {"/var/", false},
        {"index.htm", false},
        {"PARAM=/etc/k.ini", false},
        {"http://x.org/a.htm", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSwitchArgument(c.arg), c.isSwitch) << c.arg;
}

TEST(JoinedCommandLine, SpansGiveBackEveryArgument)
{
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"a"},
        {"PARAM=a b.ini", "/V", "x.htm"},
        {"", "a", "", ""},
        {"with blank", "\"quoted\"", "/srv/mein kiosk/a.htm"},
    };
    for (const auto& args : lines) {
        // An argument holding a blank comes back with one extra character on each side, which the
        // test strips. "\"quoted\"" has no blank, so its span must cover it unchanged. Empty
        // arguments must still get a span, since the span count must equal the argument count.
        const std::string joined = JoinCommandLine(args);
        const std::vector<ArgumentSpan> spans = JoinedArgumentSpans(joined);
        ASSERT_EQ(spans.size(), args.size()) << joined;
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string text = joined.substr(spans[i].offset, spans[i].length);
            if (args[i].find(' ') != std::string::npos)
                text = text.substr(1, text.size() - 2);
            EXPECT_EQ(text, args[i]) << joined;
        }
    }
}

}  // namespace
}  // namespace brevola
