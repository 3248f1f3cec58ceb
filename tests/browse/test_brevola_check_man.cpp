// The manual pages: each renders without a warning, each names what its
// program knows (so the pages and the programs cannot drift apart), and
// `cmake --install` puts them into man1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

const std::string kManDir = BREVOLA_SOURCE_DIR "/man";
// Pages are read from the source tree rather than the build tree, so these tests check the same
// files that installation copies; the macro is a string literal, so it joins with "/man" at
// compile time.
const std::vector<std::string> kPages = {"brevola.1", "brevola-check.1", "brevola-log.1"};

// status stays -1 both when popen fails and when the shell does not exit normally, so any check
// against 0 fails in either case.
struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

using test::ShellQuote;

using test::ReadFile;

class ManualPagesTest : public ::testing::Test {
protected:
    // Runs a shell command line; its standard error is kept apart.
    Output Sh(const std::string& command)
    {
        // One file in the fixture's temporary directory that each call overwrites, so err only
        // ever holds the latest command's standard error.
        const std::string errFile = m_tmp / "stderr.txt";
        Output o;
        // The redirection comes after the whole command line, so everything the command writes to
        // standard error goes to the file and standard output carries only the page text.
        FILE* pipe = ::popen((command + " 2>" + ShellQuote(errFile)).c_str(), "r");
        if (pipe == nullptr)
            return o;
        char buf[4096];
        std::size_t n;
        // Drains the pipe to its end before pclose, so a command that writes more than a pipe
        // buffer holds cannot block while we wait for it.
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            o.out.append(buf, n);
        const int status = ::pclose(pipe);
        // A command killed by a signal has no exit code and counts as -1.
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after pclose, when the command has finished writing the file.
        o.err = ReadFile(errFile);
        return o;
    }

    void SetUp() override
    {
        // Stops every test of the fixture early with a hint, instead of failing later with obscure
        // render errors.
        ASSERT_EQ(Sh("command -v groff").status, 0)
            << "groff is needed to check the manual pages (Debian package groff-base)";
    }

    // The page as plain ASCII text, lines long enough that no name is
    // broken or hyphenated.
    std::string Render(const std::string& page)
    {
        // -P-cbou turns off overstrike, bold, underline and colour so the text can be searched;
        // -rHY=0 turns hyphenation off and -rLL=250n makes lines long, so no option or key is
        // split.
        const Output o =
            Sh("groff -man -Tascii -P-cbou -rHY=0 -rLL=250n " + ShellQuote(kManDir + "/" + page));
        // EXPECT, because a function that returns a value cannot use ASSERT; the caller still gets
        // whatever text came out.
        EXPECT_EQ(o.status, 0) << page << ": " << o.err;
        return o.out;
    }

    test::TempDir m_tmp;
};

// The long options ("--name") in a text.
std::set<std::string> LongOptions(const std::string& text)
{
    // A set drops repeats and order, so two texts compare equal when they name the same options,
    // however often each appears.
    std::set<std::string> options;
    // A lowercase letter must follow the dashes: "--exe-dir" is one option, a bare "--" or
    // "--Help" gives none, and "--helpX" gives "--help".
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool HasWord(const std::string& text, const std::string& word)
{
    // Checks every occurrence, not just the first, so "log" is found in "logfile [log]" through
    // its second occurrence.
    for (std::size_t pos = text.find(word); pos != std::string::npos;
         pos = text.find(word, pos + 1)) {
        // Only letters and digits join a name, so '-', '_', '.' and brackets count as boundaries:
        // "log" is a word in "[log]" but not in "logfile".
        auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        const bool before = pos == 0 || !isNameChar(text[pos - 1]);
        const std::size_t end = pos + word.size();
        const bool after = end == text.size() || !isNameChar(text[end]);
        if (before && after)
            return true;
    }
    return false;
}

TEST_F(ManualPagesTest, EveryPageRendersWithoutWarnings)
{
    for (const std::string& page : kPages) {
        const std::string path = kManDir + "/" + page;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        // -ww enables all warnings and -z discards the output, so only the diagnostics on standard
        // error are judged.
        const Output o = Sh("groff -man -Tutf8 -ww -z " + ShellQuote(path));
        EXPECT_EQ(o.status, 0) << page;
        EXPECT_EQ(o.err, "") << page;
        // The header names the page after its file, in section 1.
        const std::string name = page.substr(0, page.size() - 2);
        std::string upper;
        // The page source writes a hyphen as "\-", so "brevola-check" must appear as
        // "BREVOLA\-CHECK" in the header.
        for (char c : name) {
            if (c == '-')
                upper += "\\-";
            else
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // rfind from position 0 only tests for a prefix, so the file must begin with the .TH line.
        EXPECT_EQ(ReadFile(path).rfind(".TH " + upper + " 1 ", 0), 0u) << page;
        const std::string text = Render(page);
        // The rendered NAME section indents its body seven spaces and shows "\-" as "-".
        EXPECT_TRUE(Contains(text, "NAME\n       " + name + " - ")) << page << "\n" << text;
    }
}

TEST_F(ManualPagesTest, BrevolaPageNamesEverySectionKeyAndArgument)
{
    const std::string text = Render("brevola.1");
    // Each output line holds the section, a tab, the key, a tab and further fields; only the first
    // two are used.
    const Output keys =
        Sh(ShellQuote(BREVOLA_TEST_BINARY_DIR "/tools/brevola-check") + " --list-keys");
    ASSERT_EQ(keys.status, 0) << keys.err;
    std::size_t names = 0;
    std::size_t pos = 0;
    // A last line without a newline is still taken; pos = nl + 1 then passes the end and stops the
    // loop.
    while (pos < keys.out.size()) {
        std::size_t nl = keys.out.find('\n', pos);
        if (nl == std::string::npos)
            nl = keys.out.size();
        const std::string line = keys.out.substr(pos, nl - pos);
        pos = nl + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        // Stops on any line with fewer than two tabs, before a field is cut from it.
        ASSERT_NE(tab2, std::string::npos) << line;
        const std::string section = line.substr(0, tab1);
        const std::string key = line.substr(tab1 + 1, tab2 - tab1 - 1);
        EXPECT_TRUE(Contains(text, "[" + section + "]")) << section;
        // Numbered keys ("1, 2, 3, ...") are described, not listed.
        if (!std::isdigit(static_cast<unsigned char>(key[0]))) {
            EXPECT_TRUE(HasWord(text, key)) << section << " " << key;
        }
        ++names;
    }
    // A lower bound, so an empty or cut-short key list cannot pass without checking anything.
    EXPECT_GE(names, 20u);
    // Contains rather than HasWord, since these include punctuation that HasWord's boundary test
    // does not suit.
    for (const char* argument : {"INI=", "PARAM=", "LOG=", "-V", "--help", "--version", "prog:NAME",
                                 "app:ok", "%PathExe%", "%PathTemp%", "%NAME%"})
        EXPECT_TRUE(Contains(text, argument)) << argument;
}

TEST_F(ManualPagesTest, ToolPagesNameExactlyTheToolsOptions)
{
    // brevola-check: its --help.
    const Output help = Sh(ShellQuote(BREVOLA_TEST_BINARY_DIR "/tools/brevola-check") + " --help");
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> checkOptions = LongOptions(help.out);
    // Without this check, an empty help text and a page naming no option would give two equal
    // empty sets.
    EXPECT_TRUE(checkOptions.count("--exe-dir") != 0);
    EXPECT_EQ(LongOptions(Render("brevola-check.1")), checkOptions);

    // brevola-log: the usage text in its source.
    const std::string source = ReadFile(BREVOLA_SOURCE_DIR "/tools/brevola-log.cpp");
    // The usage text runs from "kUsage =" to the first `";` after it, so that string must end with
    // `";`.
    const std::size_t start = source.find("kUsage =");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = source.find("\";", start);
    ASSERT_NE(end, std::string::npos);
    const std::set<std::string> logOptions = LongOptions(source.substr(start, end - start));
    EXPECT_TRUE(logOptions.count("--check") != 0);
    EXPECT_EQ(LongOptions(Render("brevola-log.1")), logOptions);
}

TEST_F(ManualPagesTest, InstallPutsThePagesIntoMan1)
{
    const std::string prefix = m_tmp / "prefix";
    // Installs only the man component into a fresh prefix inside the temporary directory, leaving
    // the system untouched.
    const Output o = Sh("cmake --install " + ShellQuote(BREVOLA_TEST_BINARY_DIR) + " --prefix " +
                        ShellQuote(prefix) + " --component man");
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    for (const std::string& page : kPages) {
        const std::string installed = prefix + "/share/man/man1/" + page;
        ASSERT_TRUE(std::filesystem::is_regular_file(installed)) << installed << "\n" << o.out;
        // The installed page must match its source byte for byte.
        EXPECT_EQ(ReadFile(installed), ReadFile(kManDir + "/" + page)) << page;
    }
}

}  // namespace
}  // namespace brevola
