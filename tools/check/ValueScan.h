#pragma once
// A quick look over the text of an INI file for the lines whose value
// could hold a ';' or be longer than Brevola reads, so that only the
// values of those keys need to be read one by one.
#include <string>
#include <string_view>
#include <unordered_set>

namespace brevola::check {

struct SuspectKeys {
    bool all = false;                       // a name the scan cannot compare
    std::unordered_set<std::string> names;  // in ASCII lower case

    bool Contains(std::string_view key) const;
};

// The names of the lines with '=' that are no comments and whose text
// after the first '=' holds a ';' or is longer than maxLength bytes: a
// superset of the keys whose value, as the INI store reads it, holds a
// ';' or is longer than maxLength characters, in any section.
SuspectKeys FindSuspectKeys(std::string_view text, std::size_t maxLength);

}  // namespace brevola::check
