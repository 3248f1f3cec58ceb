#pragma once
// The findings of brevola-check, as text lines or as JSON objects.
#include <string>
#include <string_view>

namespace brevola::check {

// s as a JSON string: valid UTF-8 passes; quotes, backslashes and control
// characters are escaped; a byte that is not part of valid UTF-8 becomes
// U+FFFD.
std::string JsonString(std::string_view s);

enum class Level { Error, Warning, Info };

// Writes each finding to standard output at once: "LEVEL: [section] key:
// text" (the key left out when empty), or one JSON object a line.
class Report {
public:
    explicit Report(bool json)
        : m_json(json)
    {
    }

    void Add(Level level, const std::string& section, const std::string& key,
             const std::string& text);
    int Errors() const { return m_errors; }

private:
    bool m_json;
    int m_errors = 0;
};

}  // namespace brevola::check
