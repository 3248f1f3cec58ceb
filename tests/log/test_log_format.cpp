// Key derivation, scrambling, line and record layout, and reading back.
#include <cstdint>

#include "log/LogDatei.h"
#include "log/LogReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brevola {
namespace {

// Builds a string from byte values, so the tables below can be written in hex.
std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

struct KeyCase {
    const char* text;
    std::string hexBytes;
    std::string key;
};

TEST(LogKey, HexToBytesAndDeriveKeyTable)
{
    // Every two digits make one byte. Key byte j is the NOT of hex byte j XORed with j, and the
    // key stops at the first derived 0x00. For example, in "00FE12" the byte 0xFE at index 1 gives
    // 0x01^1 = 0.
    const std::vector<KeyCase> cases = {
        {"", "", ""},
        {"1", "", ""},  // odd last digit dropped
        {"12345678", Bytes({0x12, 0x34, 0x56, 0x78}), Bytes({0xED, 0xCA, 0xAB, 0x84})},
        {"1A2", Bytes({0x1A}), Bytes({0xE5})},  // odd last digit dropped
        {"A1b2C3", Bytes({0xA1, 0xB2, 0xC3}), Bytes({0x5E, 0x4C, 0x3E})},
        {"zz", Bytes({0x33}), Bytes({0xCC})},  // 'z' gives 0x23 unchecked
        {" 1", Bytes({0x91}), Bytes({0x6E})},  // ' ' gives 0xC9 unchecked
        {"g0", Bytes({0x00}), Bytes({0xFF})},  // 'g' gives 0x10, shifted out
        {"G0", Bytes({0x00}), Bytes({0xFF})},
        {"FF", Bytes({0xFF}), ""},  // first derived byte 0x00
        {"0001", Bytes({0x00, 0x01}), Bytes({0xFF, 0xFF})},
        {"00FE12", Bytes({0x00, 0xFE, 0x12}), Bytes({0xFF})},  // derived 0x00 cuts the key
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToBytes(c.text), c.hexBytes);
        EXPECT_EQ(DeriveKey(c.text), c.key);
    }
}

TEST(LogKey, UpperAndLowerCaseGiveTheSameKey)
{
    // Hex letters are read without regard to case, so both spellings scramble alike.
    EXPECT_EQ(DeriveKey("ABCDEF01"), DeriveKey("abcdef01"));
    EXPECT_EQ(DeriveKey("aBcDeF"), DeriveKey("AbCdEf"));
}

TEST(LogScramble, EmptyKeyIsNotXorPosition)
{
    std::string buf(300, 'A');
    // The buffer is 300 bytes, so positions wrap past 255. For example, byte 256 becomes
    // 0x41^0^0xFF = 0xBE.
    ScrambleBytes(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), {});
    for (std::size_t p = 0; p < buf.size(); ++p)
        EXPECT_EQ(static_cast<unsigned char>(buf[p]),
                  static_cast<unsigned char>(0x41 ^ (p & 0xFF) ^ 0xFF))
            << p;
}

TEST(LogScramble, IsItsOwnInverse)
{
    const std::string key = DeriveKey("0a1b2c");
    std::string original;
    for (int i = 0; i < 600; ++i)
        original.push_back(static_cast<char>(i * 7));
    std::string buf = original;
    ScrambleBytes(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), key);
    // Checking that scrambling changes the buffer first means an identity function cannot pass the
    // round trip.
    EXPECT_NE(buf, original);
    ScrambleBytes(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), key);
    EXPECT_EQ(buf, original);
}

TEST(LogLine, FieldsAreQuotedAndNotEscaped)
{
    EXPECT_EQ(BuildLogLine("07.03.2010 14:05:09", "Anna", "10.0.0.1|10.0.0.2", "a\"b;c"),
              "\"07.03.2010 14:05:09\";\"Anna\";\"10.0.0.1|10.0.0.2\";\"a\"b;c\"\r\n");
    // Empty fields still get their quotes: four quoted fields joined by ';' and ended with CR LF.
    EXPECT_EQ(BuildLogLine("t", "", "", ""), "\"t\";\"\";\"\";\"\"\r\n");
}

TEST(LogRecord, ByteForByteAsTheFormatRuleGives)
{
    const std::string line =
        BuildLogLine("07.03.2010 14:05:09", "Anna", "10.0.0.1|10.0.0.2", "a\"b");
    ASSERT_EQ(line, "\"07.03.2010 14:05:09\";\"Anna\";\"10.0.0.1|10.0.0.2\";\"a\"b\"\r\n");
    // The record by the format's own words: N as 4 bytes little-endian,
    // then every byte b of the line at position p becomes
    // b XOR (p mod 256) XOR (NOT k), k the key byte (p mod L). The key of
    // "12345678": the bytes 12 34 56 78, each b at j replaced by
    // (NOT b) XOR j.
    const unsigned char key[] = {0xED, 0xCA, 0xAB, 0x84};
    std::string expected;
    const std::uint32_t n = static_cast<std::uint32_t>(line.size());
    // The length is stored low byte first.
    for (int shift = 0; shift < 32; shift += 8)
        expected += static_cast<char>((n >> shift) & 0xFF);
    for (std::size_t p = 0; p < line.size(); ++p) {
        const unsigned char b = static_cast<unsigned char>(line[p]);
        const unsigned char k = key[p % sizeof key];
        expected += static_cast<char>(b ^ (p & 0xFF) ^ static_cast<unsigned char>(~k));
    }
    EXPECT_EQ(DeriveKey("12345678"), std::string(reinterpret_cast<const char*>(key), sizeof key));
    EXPECT_EQ(BuildRecord(line, DeriveKey("12345678")), expected);
}

TEST(LogRecord, EmptyKeyPinned)
{
    // A line of 17 bytes: length 11 00 00 00, then each byte ^ position ^ 0xFF.
    const unsigned char expected[] = {0x11, 0x00, 0x00, 0x00, 0xDD, 0x8A, 0xDF,
                                      0xC7, 0xD9, 0x8F, 0xDB, 0xC3, 0xD5, 0x97,
                                      0xD7, 0xCF, 0xD1, 0x8A, 0xD3, 0xFD, 0xE5};
    // The line "t";"u";"a";"x" plus CR LF is 4·3 + 3 + 2 = 17 bytes, which gives the prefix 0x11.
    // Its first byte is 0x22^0^0xFF = 0xDD.
    const std::string record = BuildRecord(BuildLogLine("t", "u", "a", "x"), DeriveKey(""));
    EXPECT_EQ(record, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    // A key text whose first derived byte is 0x00 is the empty key.
    EXPECT_EQ(BuildRecord(BuildLogLine("t", "u", "a", "x"), DeriveKey("ff00")), record);
}

TEST(LogRecord, TenByteLineHasLengthPrefix0A)
{
    // A 10-byte line gives a 14-byte record whose prefix is 10 = 0x0A, low byte first.
    const std::string record = BuildRecord("0123456\"\r\n", DeriveKey("77"));
    ASSERT_EQ(record.size(), 14u);
    EXPECT_EQ(record.substr(0, 4), Bytes({0x0A, 0x00, 0x00, 0x00}));
}

TEST(LogRecord, PositionRestartsForEveryRecord)
{
    const std::string key = DeriveKey("c0ffee");
    const std::string line = BuildLogLine("01.01.2020 00:00:00", "U", "1.2.3.4", "same");
    const std::string first = BuildRecord(line, key);
    // Building the same line twice gives the same bytes, so no state carries over between records.
    EXPECT_EQ(BuildRecord(line, key), first);

    const LogDecodeResult decoded = DecodeLogRecords(first + first, key);
    ASSERT_TRUE(decoded.complete);
    ASSERT_EQ(decoded.records.size(), 2u);
    EXPECT_EQ(decoded.records[0].line, line);
    EXPECT_EQ(decoded.records[1].line, line);
    EXPECT_EQ(decoded.records[0].offset, 0u);
    EXPECT_EQ(decoded.records[1].offset, first.size());
}

TEST(LogReader, FaultsNameTheRecordOffset)
{
    const std::string key = DeriveKey("1234");
    const std::string good = BuildRecord(BuildLogLine("a", "b", "c", "d"), key);
    // The fault must name where the bad tail starts, which is right after the good record.
    const std::string offset = std::to_string(good.size());

    struct Case {
        const char* name;
        std::string tail;
    };
    // 01 00 10 00 read low byte first is 0x00100001, one byte over 1 MiB.
    const std::vector<Case> cases = {
        {"cut inside length", good.substr(0, 2)},
        {"cut inside line", good.substr(0, good.size() - 1)},
        {"zero length", Bytes({0, 0, 0, 0})},
        {"length above 1 MiB", Bytes({0x01, 0x00, 0x10, 0x00}) + "xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogDecodeResult decoded = DecodeLogRecords(good + c.tail, key);
        EXPECT_FALSE(decoded.complete);
        EXPECT_EQ(decoded.faultOffset, good.size());
        EXPECT_NE(decoded.fault.find("offset " + offset), std::string::npos) << decoded.fault;
        ASSERT_EQ(decoded.records.size(), 1u);
        EXPECT_EQ(decoded.records[0].line, "\"a\";\"b\";\"c\";\"d\"\r\n");
    }

    const LogDecodeResult empty = DecodeLogRecords("", key);
    EXPECT_TRUE(empty.complete);
    EXPECT_TRUE(empty.records.empty());

    // Exactly 1 MiB is still a plausible length.
    std::string big = Bytes({0x00, 0x00, 0x10, 0x00}) + std::string(1024 * 1024, 'x');
    EXPECT_TRUE(DecodeLogRecords(big, key).complete);
}

class LogTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caller's TZ is saved so that TearDown can restore it after every test forces UTC0.
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_oldTz)
            setenv("TZ", m_oldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // This is nullopt when TZ was unset, so TearDown unsets it instead of setting an empty value.
    std::optional<std::string> m_oldTz;
};

TEST_F(LogTime, FormatsLocalTimeWithTwoDigitFields)
{
    EXPECT_EQ(FormatLogTime(1267970709), "07.03.2010 14:05:09");
    EXPECT_EQ(FormatLogTime(0), "01.01.1970 00:00:00");
    // CET-1 is one hour east of UTC, so the same instant formats as 15:05:09.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(FormatLogTime(1267970709), "07.03.2010 15:05:09");
}

TEST_F(LogTime, UnconvertibleTimeIsInvalidDateTime)
{
    // Both int64 extremes lie far outside any convertible date, so each gives the fixed text.
    EXPECT_EQ(FormatLogTime(std::numeric_limits<std::int64_t>::max()), "Invalid DateTime");
    EXPECT_EQ(FormatLogTime(std::numeric_limits<std::int64_t>::min()), "Invalid DateTime");
}

}  // namespace
}  // namespace brevola
