#include "check/Report.h"

#include <cstdio>
#include <iostream>

namespace brevola::check {

std::string JsonString(std::string_view s)
{
    std::string out = "\"";
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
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
        // Length and lowest code point of the sequence this lead byte starts.
        std::size_t len = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; min = 0x80; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; min = 0x800; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; min = 0x10000; cp = c & 0x07; }
        bool valid = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(s.substr(i, len));
            i += len;
        } else {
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
    if (level == Level::Error) ++m_errors;
    const char* name = level == Level::Error ? "error" : level == Level::Warning ? "warning"
                                                                                : "info";
    std::string line;
    if (m_json) {
        line = "{\"level\":" + JsonString(name) + ",\"section\":" + JsonString(section) +
               ",\"key\":" + JsonString(key) + ",\"message\":" + JsonString(text) + "}\n";
    } else {
        line = std::string(name) + ": [" + section + "]";
        if (!key.empty()) line += " " + key;
        line += ": " + text + "\n";
    }
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace brevola::check
