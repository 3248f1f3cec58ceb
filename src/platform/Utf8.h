#pragma once
// UTF-8 text: decoding and validating it, converting it to and from
// Windows-1252 (the code page of files written on Windows), counting its
// characters and cutting it without splitting a character.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brevola {

// Whether c continues a character (10xxxxxx); such a byte never starts one.
constexpr bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One well-formed character.
struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 0;  // its bytes, 1 to 4
};

// The character that starts at text[pos]. Well-formed means: all its bytes
// present, no overlong form, no surrogate (U+D800 to U+DFFF) and nothing
// above U+10FFFF. nullopt when the bytes at pos are no such character, and
// when pos is at or past the end.
std::optional<Utf8Char> DecodeUtf8(std::string_view text, std::size_t pos);

// Whether the whole text is well-formed UTF-8 (the empty text is).
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 bytes of codePoint (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Windows-1252 text as UTF-8: every byte is one character. The five bytes
// the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the
// C1 control of the same number, as Windows converts them.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 text as Windows-1252. A character the code page cannot hold becomes
// one '?', and so does each byte that is no part of a well-formed
// character, as Windows' own conversion does. Cp1252ToUtf8 and this give
// back every Windows-1252 text unchanged.
std::string Utf8ToCp1252(std::string_view text);

// The number of characters: every byte that is no continuation byte
// counts, so a malformed lead byte counts as a character of its own and a
// stray continuation byte not at all.
std::size_t CountUtf8Characters(std::string_view text);

// The number of UTF-16 code units the text takes: two for each character
// of four bytes (lead byte 0xF0 or above), one for every other byte that is
// no continuation byte.
std::size_t Utf16Length(std::string_view text);

// The first maxChars characters of text, counted as CountUtf8Characters
// counts them; each keeps its continuation bytes.
std::string_view FirstUtf8Characters(std::string_view text, std::size_t maxChars);

// text cut to at most maxBytes bytes, never before a continuation byte: the
// cut moves back over all continuation bytes it falls on, stray ones too.
std::string_view CutBeforeContinuation(std::string_view text, std::size_t maxBytes);

// text cut to at most maxBytes bytes, never inside a character: when the
// cut falls on a continuation byte, the character it belongs to (whose lead
// byte is at most three bytes earlier) is left out whole. A longer run of
// continuation bytes is no character; it is cut right at maxBytes.
std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes);

}  // namespace brevola
