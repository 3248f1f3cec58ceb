// The brevola-log tool, run as a real process.
#include "log/LogDatei.h"

#include "log/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace brevola {
namespace {

using test::ReadFile;
using test::TempDir;

using test::SplitLines;
using test::ToolRun;

// Each test runs the tool as a separate process against its own temporary directory and gets back
// the exit code, stdout and stderr.
ToolRun RunTool(const TempDir& dir, std::vector<std::string> args)
{
    return test::RunLogTool(dir, std::move(args));
}

class LogTool : public ::testing::Test {
protected:
    // Every test starts from a fresh file of three records written with a known key, so the tool's
    // output can be compared line by line.
    void SetUp() override
    {
        m_path = m_dir.file("protokoll.csv");
        m_log.Open(m_path, "A1b2C3D4");
        m_log.Write("*** Programmstart ***");
        m_log.Write("http://example.org/a?\"q\"");
        m_log.Write("*** Programmende ***");
    }

    std::string Expected(const std::string& text) const
    {
        // After the timestamp, a printed line holds the quote that closes the timestamp field,
        // then user, addresses and text as quoted fields joined by semicolons.
        return "\";\"" + m_log.m_strUser + "\";\"" + m_log.m_strAddresses + "\";\"" + text + "\"";
    }

    TempDir m_dir;
    std::string m_path;
    CLogDatei m_log;
};

TEST_F(LogTool, PrintsOneLinePerRecord)
{
    const ToolRun run = RunTool(m_dir, {m_path, "A1b2C3D4"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const std::vector<std::string> texts = {"*** Programmstart ***", "http://example.org/a?\"q\"",
                                            "*** Programmende ***"};
    // The leading quote, a 10-character date, a blank and an 8-character time make 20 characters,
    // so substr(20) starts at the quote that closes the timestamp field.
    static const std::regex stamp(R"(^"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], stamp)) << lines[i];
        ASSERT_GE(lines[i].size(), 20u);
        EXPECT_EQ(lines[i].substr(20), Expected(texts[i]));
    }
    // Upper-case key digits read the same.
    EXPECT_EQ(RunTool(m_dir, {m_path, "a1B2c3d4"}).out, run.out);
}

TEST_F(LogTool, CheckPassesWholeFile)
{
    const ToolRun run = RunTool(m_dir, {"--check", m_path, "A1b2C3D4"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // Checking needs no key: only the lengths matter.
    EXPECT_EQ(RunTool(m_dir, {"--check", m_path}).exitCode, 0);
}

TEST_F(LogTool, CheckNamesTheOffsetOfATruncatedRecord)
{
    const std::string data = ReadFile(m_path);
    // The third record starts where the first two end.
    std::size_t third = 0;
    // Each record is a 4-byte little-endian length followed by that many bytes, so with lengths L1
    // and L2 the third record starts at 8 + L1 + L2.
    for (int i = 0; i < 2; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + third);
        third += 4 + (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::size_t>(p[3]) << 24);
    }
    // Cutting 10 bytes into the third record keeps its length prefix but not all of its bytes, and
    // the check must name the offset where that record starts.
    ASSERT_LT(third + 10, data.size());
    const std::string cut = m_dir.file("cut.csv");
    test::WriteFile(cut, data.substr(0, third + 10));

    const ToolRun check = RunTool(m_dir, {"--check", cut, "A1b2C3D4"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out, "");
    EXPECT_NE(check.err.find("offset " + std::to_string(third)), std::string::npos) << check.err;
    EXPECT_EQ(SplitLines(check.err).size(), 1u) << check.err;

    // Printing shows the whole records and reports the rest.
    const ToolRun print = RunTool(m_dir, {cut, "A1b2C3D4"});
    EXPECT_EQ(print.exitCode, 1);
    // Only the two whole records are printed; the cut one is reported on stderr with exit code 1.
    EXPECT_EQ(SplitLines(print.out).size(), 2u);
    EXPECT_NE(print.err.find("offset " + std::to_string(third)), std::string::npos);
}

TEST_F(LogTool, CheckRejectsImplausibleLengths)
{
    const std::string data = ReadFile(m_path);
    const std::string zero = m_dir.file("zero.csv");
    // A zero length after the last whole record is a fault at the offset where it starts, which is
    // the size of the intact data.
    test::WriteFile(zero, data + std::string(4, '\0') + "abc");
    const ToolRun run = RunTool(m_dir, {"--check", zero});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("offset " + std::to_string(data.size())), std::string::npos) << run.err;

    const std::string huge = m_dir.file("huge.csv");
    // A length prefix far larger than the three bytes that follow must be rejected at the very
    // first record.
    test::WriteFile(huge, std::string("\x01\x00\x10\x00", 4) + "abc");
    const ToolRun hugeRun = RunTool(m_dir, {"--check", huge});
    EXPECT_EQ(hugeRun.exitCode, 1);
    EXPECT_NE(hugeRun.err.find("offset 0"), std::string::npos) << hugeRun.err;
}

TEST_F(LogTool, OddWrongAndMissingKeysDoNotCrash)
{
    // Empty, odd-length, non-hex and non-ASCII keys must still let the tool print records and exit
    // with 0.
    for (const char* key : {"", "1", "ffff", "zz!", "123", "\xc3\xa4\xc3\xb6", "00"}) {
        SCOPED_TRACE(key);
        const ToolRun run = RunTool(m_dir, {m_path, key});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(run.out.empty());
    }
    const ToolRun noKey = RunTool(m_dir, {m_path});
    EXPECT_EQ(noKey.exitCode, 0);
}

TEST_F(LogTool, UsageErrorsAndHelp)
{
    // Exit code 2 marks usage errors: no arguments, a lone option, too many arguments, an unknown
    // option, a missing file or a directory.
    EXPECT_EQ(RunTool(m_dir, {}).exitCode, 2);
    EXPECT_EQ(RunTool(m_dir, {"--check"}).exitCode, 2);
    EXPECT_EQ(RunTool(m_dir, {"a", "b", "c"}).exitCode, 2);
    EXPECT_EQ(RunTool(m_dir, {"--bogus", m_path}).exitCode, 2);
    const ToolRun missing = RunTool(m_dir, {m_dir.file("nope.csv")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("nope.csv"), std::string::npos);
    EXPECT_EQ(RunTool(m_dir, {m_dir.path().string()}).exitCode, 2);  // a directory

    const ToolRun help = RunTool(m_dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--check"), std::string::npos);
}

}  // namespace
}  // namespace brevola
