// The UTF-8 rules every part of the program shares: which bytes form a
// character, the Windows-1252 conversions, counting characters and cutting
// text without splitting one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/Utf8.h"

namespace brevola {
namespace {

// Sample characters of two, three and four bytes, reused below to build texts with known byte and
// character counts.
const std::string kAe = "\xC3\xA4";             // ä, 2 bytes
const std::string kEuro = "\xE2\x82\xAC";       // €, 3 bytes
const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes

// One decoding probe: the bytes, the offset to decode at, the code point expected there and the
// byte count it should report.
struct DecodeCase {
    const char* name;
    std::string text;
    std::size_t pos;
    std::optional<char32_t> codePoint;  // nullopt: no well-formed character
    // Compared only when a character is expected; the failing cases carry 0 here.
    std::size_t length;
};

TEST(Utf8Test, DecodesWellFormedCharactersOnly)
{
    // The well-formed cases sit on the edges of each length class, such as 0x80 as the smallest
    // two-byte value, 0x10FFFF as the largest four-byte value, and the code points just below and
    // above the surrogates; the failing ones cover overlong forms, surrogates, values above
    // U+10FFFF, stray or missing continuation bytes and offsets inside a character, at the end or
    // past it.
    const DecodeCase cases[] = {
        {"ascii", "a", 0, U'a', 1},
        {"nul", std::string(1, '\0'), 0, U'\0', 1},
        {"two bytes", kAe, 0, U'\u00E4', 2},
        {"smallest of two bytes", "\xC2\x80", 0, 0x80, 2},
        {"three bytes", kEuro, 0, U'\u20AC', 3},
        {"smallest of three bytes", "\xE0\xA0\x80", 0, 0x800, 3},
        {"last before the surrogates", "\xED\x9F\xBF", 0, 0xD7FF, 3},
        {"first after the surrogates", "\xEE\x80\x80", 0, 0xE000, 3},
        {"four bytes", kSmile, 0, 0x1F600, 4},
        {"smallest of four bytes", "\xF0\x90\x80\x80", 0, 0x10000, 4},
        {"largest code point", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
        {"in the middle", "x" + kEuro + "y", 1, U'\u20AC', 3},
        {"overlong two bytes C0", "\xC0\x80", 0, std::nullopt, 0},
        {"overlong two bytes C1", "\xC1\xBF", 0, std::nullopt, 0},
        {"overlong three bytes", "\xE0\x9F\xBF", 0, std::nullopt, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, std::nullopt, 0},
        {"surrogate", "\xED\xA0\x80", 0, std::nullopt, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, std::nullopt, 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0, std::nullopt, 0},
        {"byte FF", "\xFF", 0, std::nullopt, 0},
        {"stray continuation", "\x80", 0, std::nullopt, 0},
        {"inside a character", kAe, 1, std::nullopt, 0},
        {"cut short", "\xE2\x82", 0, std::nullopt, 0},
        {"second byte no continuation",
         "\xC3"
         "a",
         0, std::nullopt, 0},
        {"third byte no continuation",
         "\xE2\x82"
         "a",
         0, std::nullopt, 0},
        {"at the end", "a", 1, std::nullopt, 0},
        {"past the end", "a", 5, std::nullopt, 0},
    };
    for (const DecodeCase& c : cases) {
        // DecodeUtf8 reads one character starting at pos and gives nullopt for anything not
        // well-formed there.
        const std::optional<Utf8Char> got = DecodeUtf8(c.text, c.pos);
        // ASSERT ends the test on a mismatch, so the dereference of c.codePoint below only runs
        // when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.codePoint.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->codePoint, *c.codePoint) << c.name;
            EXPECT_EQ(got->length, c.length) << c.name;
        }
    }
}

TEST(Utf8Test, ValidatesWholeTexts)
{
    // A text is valid only if every byte belongs to a well-formed character; the empty text has
    // nothing to fail.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"Gr" + kAe + kEuro + kSmile, true},
        {"M\xFCller", false},           // Windows-1252
        {"ok " + kAe + "\x80", false},  // stray continuation at the end
        {kEuro.substr(0, 2), false},    // cut inside a character
        {"\xED\xBF\xBF", false},        // surrogate
        {"\xC0\xAF", false},            // overlong '/'
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

TEST(Utf8Test, AppendsEveryLength)
{
    const std::pair<char32_t, std::string> cases[] = {
        {U'a', "a"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE4, kAe},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, kEuro},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, kSmile},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    // Each code point is appended after a marker so the test shows the existing content is kept,
    // then its bytes are decoded back so AppendUtf8 and DecodeUtf8 must agree. Worked example:
    // 0x20AC needs three bytes, and E0|0x2, 80|0x02 and 80|0x2C give E2 82 AC.
    for (const auto& [codePoint, bytes] : cases) {
        std::string out = "<";
        AppendUtf8(out, codePoint);
        EXPECT_EQ(out, "<" + bytes) << static_cast<unsigned>(codePoint);
        const std::optional<Utf8Char> back = DecodeUtf8(bytes, 0);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->codePoint, codePoint);
    }
}

TEST(Utf8Test, ConvertsWindows1252)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"M\xFCller", "M\xC3\xBCller"},
        {"\x80", kEuro},
        {"\x84x\x93", "\xE2\x80\x9Ex\xE2\x80\x9C"},
        {"\x9F", "\xC5\xB8"},  // Ÿ
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        // The unassigned bytes become the C1 controls of their number.
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    };
    // Each pair is checked in both directions, so every case is also a round trip.
    for (const auto& [cp1252, utf8] : cases) {
        EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8) << cp1252;
        EXPECT_EQ(Utf8ToCp1252(utf8), cp1252) << cp1252;
    }
}

TEST(Utf8Test, EveryWindows1252ByteComesBack)
{
    // All 256 byte values in order, so the whole Windows-1252 table is covered at once.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    // Each byte becomes one well-formed character and converting back restores the input, so the
    // mapping loses nothing in either direction.
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(CountUtf8Characters(utf8), 256u);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(Utf8Test, WhatWindows1252CannotHoldBecomesQuestionMarks)
{
    // A well-formed character outside Windows-1252 becomes a single '?', whatever its byte length;
    // malformed input becomes one '?' for each byte it spans.
    const std::pair<std::string, std::string> cases[] = {
        {"\xE4\xB8\xAD", "?"},  // a CJK character: one '?'
        {kSmile + "x", "?x"},   // four bytes: one '?'
        {"\xC4\x80", "?"},      // U+0100
        {"a\x80"
         "b",
         "a?b"},                            // stray continuation: one '?' per byte
        {"\xC0\x80", "??"},                 // overlong: each byte
        {"\xED\xA0\x80", "???"},            // surrogate: each byte
        {kEuro.substr(0, 2) + "z", "??z"},  // cut short
    };
    for (const auto& [utf8, cp1252] : cases)
        EXPECT_EQ(Utf8ToCp1252(utf8), cp1252) << utf8;
}

TEST(Utf8Test, CountsCharactersAndUtf16Units)
{
    struct Case {
        std::string text;
        std::size_t characters;
        std::size_t utf16;
    };
    // The UTF-16 count exceeds the character count where a character needs a surrogate pair, as
    // kSmile does, and in the malformed lead-byte case, which is pinned at 2 units.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {kAe + kEuro, 2, 2},
        {kSmile, 1, 2},
        {"a" + kSmile + kAe, 3, 4},
        {"\xFF", 1, 2},      // a malformed lead byte counts on its own
        {"\x80\x80", 0, 0},  // stray continuation bytes do not count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountUtf8Characters(c.text), c.characters) << c.text;
        EXPECT_EQ(Utf16Length(c.text), c.utf16) << c.text;
    }
}

TEST(Utf8Test, FirstCharactersKeepWholeCharacters)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    // The characters take 1, 2, 3, 4 and 1 bytes, 11 in all, so each max below ends on a different
    // kind of character.
    const std::string mixed = "a" + kAe + kEuro + kSmile + "b";  // 5 characters
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {mixed, 5, mixed},
        {mixed, 4, "a" + kAe + kEuro + kSmile},
        {mixed, 3, "a" + kAe + kEuro},
        {mixed, 2, "a" + kAe},
        {mixed, 1, "a"},
        {kAe + kAe + kAe, 2, kAe + kAe},
        // Continuation bytes stay with what comes before them.
        {"a\x80\x80"
         "b",
         1, "a\x80\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstUtf8Characters(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

// One cut probe: the text, the byte limit, and what each of the two cut functions must return for
// it.
struct CutCase {
    const char* name;
    std::string text;
    std::size_t max;
    std::string beforeContinuation;  // CutBeforeContinuation
    std::string atCharacter;         // CutAtCharacter
};

TEST(Utf8Test, CutsNeverSplitACharacter)
{
    // CutBeforeContinuation steps the cut back while the byte at the cut is a continuation byte.
    // Example: 'x' plus the euro sign with max 3 puts the cut on the euro's last byte, steps back
    // past its middle byte and stops at its lead byte, leaving 'x'.
    const CutCase cases[] = {
        {"fits", "abc", 3, "abc", "abc"},
        {"fits with room", "abc", 10, "abc", "abc"},
        {"plain cut", "abcdef", 4, "abcd", "abcd"},
        {"nothing", "abc", 0, "", ""},
        {"before a two-byte character", "ab" + kAe, 3, "ab", "ab"},
        {"after a two-byte character", kAe + "x", 2, kAe, kAe},
        {"inside three bytes", "x" + kEuro, 2, "x", "x"},
        {"inside three bytes, later", "x" + kEuro, 3, "x", "x"},
        {"inside four bytes", "x" + kSmile, 4, "x", "x"},
        {"after four bytes", "x" + kSmile + "y", 5, "x" + kSmile, "x" + kSmile},
        {"nothing whole fits", kSmile, 3, "", ""},
        // Stray continuation bytes: one cut moves back over all of them,
        // the other takes a run longer than a character's as it is.
        {"long run", "a" + std::string(5, '\x80'), 4, "", "a\x80\x80\x80"},
        {"run of three", "a" + std::string(4, '\x80'), 3, "", ""},
        {"only continuation bytes", std::string(6, '\x80'), 4, "", std::string(4, '\x80')},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(CutBeforeContinuation(c.text, c.max), c.beforeContinuation) << c.name;
        EXPECT_EQ(CutAtCharacter(c.text, c.max), c.atCharacter) << c.name;
    }
}

TEST(Utf8Test, ContinuationBytes)
{
    // Continuation bytes are exactly those of the form 10xxxxxx, 0x80 to 0xBF; all 256 values pass
    // through a char cast, so the result must not depend on whether char is signed.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(IsUtf8Continuation(static_cast<char>(b)), b >= 0x80 && b <= 0xBF) << b;
}

}  // namespace
}  // namespace brevola
