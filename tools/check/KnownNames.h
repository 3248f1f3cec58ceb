#pragma once
// Every section and key of Brevola's settings and profile files, and the
// known name that an unknown one was most likely meant to be.
#include <string>
#include <string_view>
#include <vector>

namespace brevola::check {

// Where Brevola reads a key from.
enum class Source {
    Settings,             // the settings file only
    SettingsThenProfile,  // the settings file; the profile file when it has nothing
    Profile,              // the profile file only
    ProfileWrittenOnly,   // written to the profile file, never read
};

// "settings", "settings, then profile", "profile", "profile (written only)".
const char* SourceName(Source source);

struct KnownKey {
    std::string_view name;
    Source source;
};

struct KnownSection {
    // "prog:NAME" stands for every section whose name begins with "prog:".
    std::string_view name;
    std::vector<KnownKey> keys;
    // Keys numbered from this number on ("1", "2", ... or "0", "1", ...)
    // form a list; -1 when the section has none.
    int listFrom = -1;
    Source listSource = Source::Settings;
};

// In the order of the manual: Allgemein, Ext, prog:NAME, Init, Exit,
// Explorer, Adressen.
const std::vector<KnownSection>& KnownSections();

// The known section that a section of this name is (ASCII case ignored);
// nullptr when Brevola never reads a section of that name.
const KnownSection* FindKnownSection(std::string_view name);

// Whether Brevola reads key in section (a key of the section's list
// counts when it is a decimal number without leading zeros).
bool IsKnownKey(const KnownSection& section, std::string_view key);

// Whether Brevola reads anything of section from the settings file.
bool ReadFromSettingsFile(const KnownSection& section);

// Edit distance of a and b with ASCII case ignored (insertions, deletions,
// substitutions and swaps of two neighbouring characters count one each).
std::size_t NameDistance(std::string_view a, std::string_view b);

// The known section names (or "prog:" names) that an unknown section name
// is close to, closest first; empty when none is close.
std::vector<std::string> SuggestSection(std::string_view name);

// The known keys of section that an unknown key is close to; empty when
// none is close. Keys of a numbered list are never suggested.
std::vector<std::string> SuggestKey(const KnownSection& section, std::string_view key);

}  // namespace brevola::check
