/*
 * Turns findings into output lines, plain text or one JSON object each, and counts the errors.
 * JsonString escapes each value byte by byte, passing valid multi-byte UTF-8 through as found.
 */
#include "check/Report.h"

#include <cstdio>
#include <iostream>

#include "platform/Utf8.h"

namespace brevola::check {

std::string JsonString(std::string_view s)
{
    std::string out = "\"";
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // Bytes of 0x80 and above are copied as a whole character when they begin valid UTF-8.
        if (const std::optional<Utf8Char> character = DecodeUtf8(s, i)) {
            out.append(s.substr(i, character->length));
            i += character->length;
        } else {
            // Each invalid byte gives one U+FFFD and moves on by a single byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

void Report::Add(Level level, const std::string& section, const std::string& key,
                 const std::string& text)
{
    // Only errors are counted; warnings and info are not.
    if (level == Level::Error)
        ++m_errors;
    const char* name = level == Level::Error     ? "error"
                       : level == Level::Warning ? "warning"
                                                 : "info";
    std::string line;
    if (m_json) {
        line = "{\"level\":" + JsonString(name) + ",\"section\":" + JsonString(section) +
               ",\"key\":" + JsonString(key) + ",\"message\":" + JsonString(text) + "}\n";
    } else {
        line = std::string(name) + ": [" + section + "]";
        if (!key.empty())
            line += " " + key;
        line += ": " + text + "\n";
    }
    // Written without a flush, in one call per finding.
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace brevola::check
