/*
 * Scans raw INI text line by line for keys whose value might contain ';' or be too long, giving a
 * cheap filter before each value is read through the INI store. Names are kept in ASCII lower
 * case. A name with a byte of 0x80 or above marks every key as suspect.
 */
#include "check/ValueScan.h"

#include "platform/AsciiCase.h"

namespace brevola::check {

bool SuspectKeys::Contains(std::string_view key) const
{
    // With all set every key counts, whatever its name.
    return all || names.count(LowerAscii(key)) != 0;
}

SuspectKeys FindSuspectKeys(std::string_view text, std::size_t maxLength)
{
    SuspectKeys suspects;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CR and LF each end a line, so CR LF yields an empty line between them, which is skipped.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        const std::size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is ';' are comments.
        if (first == std::string_view::npos || line[first] == ';')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view value = line.substr(eq + 1);
        // The value is everything after the first '=', spaces included, so the test errs towards
        // suspecting.
        if (value.find(';') == std::string_view::npos && value.size() <= maxLength)
            continue;

        std::string_view name = line.substr(0, eq);
        const std::size_t nameStart = name.find_first_not_of(" \t");
        name = nameStart == std::string_view::npos ? std::string_view() : name.substr(nameStart);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        for (char c : name) {
            // A file in Windows-1252 reads with other bytes than it holds.
            if (static_cast<unsigned char>(c) >= 0x80)
                suspects.all = true;
        }
        suspects.names.insert(LowerAscii(name));
    }
    return suspects;
}

}  // namespace brevola::check
