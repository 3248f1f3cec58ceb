/*
 * Checks how command-line arguments are split into pages, profile, settings and log file, the log
 * key and the maximize switch, and how arguments are joined back into one line. Table cases show
 * the rules: case-insensitive keys with an optional '/' or '-', the last value winning, LOG split
 * at '|', and absolute paths kept as pages.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace brevola {
namespace {

// Defaults mean no pages, empty names and no maximize, so each case lists only what it sets.
struct Expected {
    std::vector<std::string> pages;
    std::string ini, param, logFile, logKey;
    bool maximize = false;
};

CMyCommandLineInfo Parse(const std::vector<std::string>& args)
{
    CMyCommandLineInfo info;
    info.ParseCommandLine(args);
    return info;
}

TEST(CommandLine, EveryRule)
{
    struct Case {
        std::vector<std::string> args;
        Expected expected;
    } cases[] = {
        {{"PARAM=conf\\start.ini", "LOG=protokoll.csv", "/V", "index.htm", "rechts.htm"},
         {{"index.htm", "rechts.htm"}, "", "conf\\start.ini", "protokoll.csv", "", true}},
        {{"ini=x.ini"}, {{}, "x.ini", "", "", "", false}},
        {{"INI=a.ini"}, {{}, "a.ini", "", "", "", false}},
        {{"/INI=a.ini"}, {{}, "a.ini", "", "", "", false}},
        {{"-ini=a.ini"}, {{}, "a.ini", "", "", "", false}},
        {{"INI="}, {{}, "", "", "", "", false}},
        {{"INI=a.ini", "INI=b.ini"}, {{}, "b.ini", "", "", "", false}},
        {{"Param=p.ini"}, {{}, "", "p.ini", "", "", false}},
        {{"LOG=a.csv|"}, {{}, "", "", "a.csv", "", false}},
        {{"LOG=a.csv|0a1B"}, {{}, "", "", "a.csv", "0a1B", false}},
        {{"LOG=a.csv|k1|rest"}, {{}, "", "", "a.csv", "k1", false}},
        {{"LOG=|key"}, {{}, "", "", "", "key", false}},
        {{"log=Protokoll Datei.csv|ff"}, {{}, "", "", "Protokoll Datei.csv", "ff", false}},
        {{"-v"}, {{}, "", "", "", "", true}},
        {{"/Vollbild"}, {{}, "", "", "", "", true}},
        {{"/verbose"}, {{}, "", "", "", "", true}},
        {{"V"}, {{"V"}, "", "", "", "", false}},
        {{"/x"}, {{"x"}, "", "", "", "", false}},
        {{"-"}, {{""}, "", "", "", "", false}},
        {{"/"}, {{""}, "", "", "", "", false}},
        {{"a.htm", "b.htm", "c.htm"}, {{"a.htm", "b.htm", "c.htm"}, "", "", "", "", false}},
        // An absolute Linux path is a page, not a switch.
        {{"/var/www/index.htm"}, {{"/var/www/index.htm"}, "", "", "", "", false}},
        {{"/INI=/etc/brevola/k.ini"}, {{}, "/etc/brevola/k.ini", "", "", "", false}},
        // An existing top-level path is a page too; /var exists everywhere.
        {{"/var"}, {{"/var"}, "", "", "", "", false}},
        {{"http://host/x.htm#a"}, {{"http://host/x.htm#a"}, "", "", "", "", false}},
    };
    // Failures are labelled with the case's first argument. Cases without arguments get an empty
    // label.
    for (const auto& c : cases) {
        const CMyCommandLineInfo info = Parse(c.args);
        const std::string where = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(info.m_arrPages, c.expected.pages) << where;
        EXPECT_EQ(info.m_strIniFile, c.expected.ini) << where;
        EXPECT_EQ(info.m_strParamFile, c.expected.param) << where;
        EXPECT_EQ(info.m_strLogFile, c.expected.logFile) << where;
        EXPECT_EQ(info.m_strLogKey, c.expected.logKey) << where;
        EXPECT_EQ(info.m_bMaximize, c.expected.maximize) << where;
    }
}

// 100000 characters in a page and in a log key must come back unshortened.
TEST(CommandLine, HugeArgumentIsKept)
{
    const std::string page(100000, 'p');
    const std::string key(100000, 'f');
    const CMyCommandLineInfo info = Parse({page, "LOG=x.csv|" + key});
    ASSERT_EQ(info.m_arrPages.size(), 1u);
    EXPECT_EQ(info.m_arrPages[0], page);
    EXPECT_EQ(info.m_strLogKey, key);
}

TEST(CommandLine, JoinQuotesArgumentsWithBlanks)
{
    // Only the argument containing a blank is quoted, and an empty list gives an empty string.
    EXPECT_EQ(JoinCommandLine({"PARAM=a b.ini", "/V", "x.htm"}), "\"PARAM=a b.ini\" /V x.htm");
    EXPECT_EQ(JoinCommandLine({}), "");
}

}  // namespace
}  // namespace brevola
