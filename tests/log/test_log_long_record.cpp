// Records of any length the format allows, as the writer makes them (a page
// with a long data: address), read back by the reader and by brevola-log.
#include "log/LogDatei.h"
#include "log/LogReader.h"

#include "log/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BREVOLA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVOLA_TEST_ASAN 1
#endif
#endif

namespace brevola {
namespace {

using test::ReadFile;
using test::SplitLines;
using test::TempDir;
using test::ToolOptions;
using test::ToolRun;
using test::WriteFile;

constexpr const char* kKey = "A1b2C3D4";

// An event text of exactly size bytes that differs from position to
// position, so a piece put in the wrong place shows.
std::string EventText(std::size_t size, char seed)
{
    std::string text = "data:text/html;base64,";
    for (std::size_t i = 0; text.size() < size; ++i)
        text.push_back(static_cast<char>('A' + (i * 7 + static_cast<std::size_t>(seed)) % 26));
    text.resize(size);
    return text;
}

// The line of a record as printed (without CR LF): the time stamp is checked
// for its form, the rest must match exactly. Large texts are compared
// without printing them.
::testing::AssertionResult IsRecordLine(std::string_view line, const CLogDatei& log,
                                        const std::string& text)
{
    const std::string rest =
        "\";\"" + log.m_strUser + "\";\"" + log.m_strAddresses + "\";\"" + text + "\"";
    if (line.size() != 20 + rest.size())
        return ::testing::AssertionFailure()
               << "line of " << line.size() << " bytes, expected " << 20 + rest.size();
    if (line[0] != '"' || line[3] != '.' || line[6] != '.' || line[11] != ' ' || line[14] != ':' ||
        line[17] != ':')
        return ::testing::AssertionFailure() << "no time stamp: " << line.substr(0, 20);
    if (line.substr(20) != rest) {
        const auto mismatch = std::mismatch(rest.begin(), rest.end(), line.begin() + 20);
        return ::testing::AssertionFailure()
               << "differs at byte " << 20 + (mismatch.first - rest.begin());
    }
    return ::testing::AssertionSuccess();
}

// Collects the records of a walk and the size of the largest piece.
class Collector : public LogRecordSink {
public:
    void BeginRecord(std::uint64_t offset, std::uint32_t length) override
    {
        offsets.push_back(offset);
        lengths.push_back(length);
        lines.emplace_back();
    }
    void LinePiece(std::string_view piece) override
    {
        lines.back() += piece;
        largestPiece = std::max(largestPiece, piece.size());
    }
    void EndRecord() override { ++ended; }

    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> lengths;
    std::vector<std::string> lines;
    std::size_t largestPiece = 0;
    std::size_t ended = 0;
};

class LogLongRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.file("protokoll.bin");
        m_log.Open(m_path, kKey);
        m_texts = {EventText(10, 1), EventText(1200 * 1000, 2), EventText(3000 * 1000, 3),
                   EventText(20, 4)};
        for (const std::string& text : m_texts)
            m_log.Write(text);
        m_data = ReadFile(m_path);
    }

    // The printed output holds the four records, whole and in order.
    void ExpectAllPrinted(const std::string& out) const
    {
        const std::vector<std::string> lines = SplitLines(out);
        ASSERT_EQ(lines.size(), m_texts.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(IsRecordLine(lines[i], m_log, m_texts[i])) << "record " << i;
    }

    TempDir m_dir;
    std::string m_path;
    CLogDatei m_log;
    std::vector<std::string> m_texts;
    std::string m_data;
};

TEST_F(LogLongRecords, ReaderReadsEveryRecord)
{
    const LogDecodeResult decoded = DecodeLogRecords(m_data, m_log.m_strKey);
    EXPECT_TRUE(decoded.complete) << decoded.fault;
    ASSERT_EQ(decoded.records.size(), m_texts.size());
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const std::string& line = decoded.records[i].line;
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        EXPECT_TRUE(
            IsRecordLine(std::string_view(line).substr(0, line.size() - 2), m_log, m_texts[i]))
            << "record " << i;
    }

    // From the file itself, the long lines come in pieces.
    LogFileSource source;
    std::string error;
    ASSERT_TRUE(source.Open(m_path, error)) << error;
    Collector collector;
    const LogWalkResult walk = WalkLogRecords(source, m_log.m_strKey, collector);
    EXPECT_TRUE(walk.complete) << walk.fault;
    EXPECT_FALSE(walk.readFailed) << walk.readError;
    EXPECT_EQ(walk.records, m_texts.size());
    EXPECT_EQ(collector.ended, m_texts.size());
    ASSERT_EQ(collector.lines.size(), m_texts.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        EXPECT_EQ(collector.offsets[i], offset);
        EXPECT_EQ(collector.lengths[i], collector.lines[i].size());
        EXPECT_TRUE(collector.lines[i] == decoded.records[i].line) << "record " << i;
        offset += 4 + collector.lines[i].size();
    }
    EXPECT_EQ(offset, m_data.size());
    EXPECT_LT(collector.largestPiece, 1000u * 1000u);
}

TEST_F(LogLongRecords, ToolPrintsEveryRecordAndCheckPasses)
{
    const ToolRun print = test::RunLogTool(m_dir, {m_path, kKey});
    EXPECT_EQ(print.exitCode, 0) << print.err;
    EXPECT_EQ(print.err, "");
    ExpectAllPrinted(print.out);

    const ToolRun check = test::RunLogTool(m_dir, {"--check", m_path});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "");

    // Read from a pipe, whose size is not known in advance.
    ToolOptions piped;
    piped.input = m_data;
    const ToolRun fromPipe = test::RunLogTool(m_dir, {"/dev/stdin", kKey}, piped);
    EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err;
    EXPECT_TRUE(fromPipe.out == print.out);
    EXPECT_EQ(test::RunLogTool(m_dir, {"--check", "/dev/stdin"}, piped).exitCode, 0);
}

TEST_F(LogLongRecords, LengthPastTheEndIsTheDamage)
{
    struct Case {
        const char* name;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"5 MB announced, 1000 bytes present",
         std::string("\x40\x4B\x4C\x00", 4) + std::string(1000, 'x')},
        {"4 GB announced, 3 bytes present", std::string("\xF0\xFF\xFF\xFF", 4) + "abc"},
        {"length announced, nothing present", std::string("\x10\x00\x00\x00", 4)},
        {"file ends inside the length", std::string("\x10\x00", 2)},
    };
    const std::string offset = "offset " + std::to_string(m_data.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = m_dir.file("damaged.bin");
        WriteFile(damaged, m_data + c.tail);

        const LogDecodeResult decoded = DecodeLogRecords(m_data + c.tail, m_log.m_strKey);
        EXPECT_FALSE(decoded.complete);
        EXPECT_EQ(decoded.faultOffset, m_data.size());
        EXPECT_EQ(decoded.records.size(), m_texts.size());

        const ToolRun print = test::RunLogTool(m_dir, {damaged, kKey});
        EXPECT_EQ(print.exitCode, 1);
        EXPECT_NE(print.err.find(offset), std::string::npos) << print.err;
        ExpectAllPrinted(print.out);

        const ToolRun check = test::RunLogTool(m_dir, {"--check", damaged});
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(check.out, "");
        EXPECT_NE(check.err.find(offset), std::string::npos) << check.err;
        EXPECT_EQ(SplitLines(check.err).size(), 1u) << check.err;

        ToolOptions piped;
        piped.input = m_data + c.tail;
        const ToolRun fromPipe = test::RunLogTool(m_dir, {"/dev/stdin", kKey}, piped);
        EXPECT_EQ(fromPipe.exitCode, 1);
        EXPECT_NE(fromPipe.err.find(offset), std::string::npos) << fromPipe.err;
        ExpectAllPrinted(fromPipe.out);
    }
}

// An address space limit cannot apply to an AddressSanitizer build (its
// shadow memory alone is larger): there the test is not built at all.
#ifndef BREVOLA_TEST_ASAN
TEST_F(LogLongRecords, DamagedLengthCostsNoMemory)
{
    // A length of almost 4 GiB with a few bytes behind it, read with far
    // less address space than that length: the tool must not reserve it.
    const std::string damaged = m_dir.file("damaged.bin");
    WriteFile(damaged, m_data + std::string("\xF0\xFF\xFF\xFF", 4) + "abc");
    ToolOptions limited;
    limited.addressSpace = rlim_t{256} * 1024 * 1024;
    const ToolRun print = test::RunLogTool(m_dir, {damaged, kKey}, limited);
    EXPECT_EQ(print.exitCode, 1) << print.err;
    ExpectAllPrinted(print.out);

    limited.input = ReadFile(damaged);
    const ToolRun fromPipe = test::RunLogTool(m_dir, {"/dev/stdin", kKey}, limited);
    EXPECT_EQ(fromPipe.exitCode, 1) << fromPipe.err;
    ExpectAllPrinted(fromPipe.out);
}
#endif

TEST_F(LogLongRecords, OutputThatCannotBeWrittenIsAnError)
{
    ToolOptions full;
    full.outPath = "/dev/full";
    const ToolRun run = test::RunLogTool(m_dir, {m_path, kKey}, full);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace brevola
