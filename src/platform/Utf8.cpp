/*
 * Decodes UTF-8 one character at a time, with strict ranges for the byte after the lead, and
 * builds validation and the Windows-1252 conversion on that decoder; AppendUtf8 encodes for the
 * other direction. The counting and cutting functions do not decode: they only test whether each
 * byte is a continuation byte, so malformed text still gives defined counts and cuts.
 */
#include "platform/Utf8.h"

namespace brevola {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1
// control of the same number, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a character; '?' when the code page has none.
char Cp1252Byte(char32_t codePoint)
{
    // Below 0x80 and from 0xA0 to 0xFF the code page and Unicode agree, so the code point is the
    // byte; only 0x80..0x9F needs the table.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    // The index k of a match gives the byte: a match at k = 3 gives 0x83.
    for (std::size_t k = 0; k < 32; ++k) {
        if (kCp1252High[k] == codePoint)
            return static_cast<char>(0x80 + k);
    }
    return '?';
}

}  // namespace

std::optional<Utf8Char> DecodeUtf8(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return std::nullopt;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80)
        return Utf8Char{c, 1};
    std::size_t length;
    char32_t codePoint;
    // The range of the second byte: narrower after the lead bytes whose
    // full range would allow overlong forms, surrogates or values above
    // U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The lead byte fixes the length and keeps its payload bits: for C3 A9 the lead gives 0x03,
    // and the loop makes (0x03 << 6) | 0x29 = 0xE9. Leads 0x80..0xC1 and 0xF5..0xFF reach the else
    // and fail.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        codePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        codePoint = c & 0x0F;
        // After E0 a second byte below A0 would encode a value under U+0800, which fits in two
        // bytes; after ED one above 9F would give a surrogate.
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        codePoint = c & 0x07;
        // F0 with a second byte below 90 would be overlong; F4 with one above 8F would exceed
        // U+10FFFF.
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return std::nullopt;
    }
    // Checked before the loop so text[pos + k] never reads past the end.
    if (text.size() - pos < length)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if (b < low || b > high)
            return std::nullopt;
        codePoint = (codePoint << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return Utf8Char{codePoint, length};
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::optional<Utf8Char> c = DecodeUtf8(text, pos);
        if (!c)
            return false;
        pos += c->length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::optional<Utf8Char> c = DecodeUtf8(text, pos);
        if (!c) {
            out += '?';
            // Stepping one byte gives one '?' per malformed byte and retries at the next byte,
            // which may start a valid character.
            ++pos;
            continue;
        }
        out += Cp1252Byte(c->codePoint);
        pos += c->length;
    }
    return out;
}

std::size_t CountUtf8Characters(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text) {
        if (!IsUtf8Continuation(c))
            ++count;
    }
    return count;
}

std::size_t Utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (char c : text) {
        if (IsUtf8Continuation(c))
            continue;
        // A lead of F0 or above starts a four-byte character, which needs a surrogate pair: F0 9F
        // 98 80 counts as 2.
        units += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string_view FirstUtf8Characters(std::string_view text, std::size_t maxChars)
{
    // Every character takes at least one byte, so a text of at most maxChars bytes has at most
    // maxChars characters.
    if (text.size() <= maxChars)
        return text;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsUtf8Continuation(text[i]))
            continue;
        // The cut falls before the lead byte of character maxChars + 1, so the last kept character
        // keeps its continuation bytes.
        if (count == maxChars)
            return text.substr(0, i);
        ++count;
    }
    return text;
}

std::string_view CutBeforeContinuation(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // text is longer than maxBytes, so text[cut] exists; for 61 C3 A9 and maxBytes 2, text[2]
    // continues a character and the cut moves to 1, giving one byte.
    while (cut > 0 && IsUtf8Continuation(text[cut]))
        --cut;
    return text.substr(0, cut);
}

std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // The byte at maxBytes is the first one left out.
    std::size_t cut = maxBytes;
    for (int back = 0; back < 3 && cut > 0 && IsUtf8Continuation(text[cut]); ++back)
        --cut;
    // A continuation byte even after three steps back means a run of four or more, which no lead
    // byte owns.
    if (IsUtf8Continuation(text[cut]))
        cut = maxBytes;
    return text.substr(0, cut);
}

}  // namespace brevola
