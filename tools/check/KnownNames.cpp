/*
 * Holds the table of every section and key Brevola reads, with where each is read from, and
 * answers lookups against it with ASCII case ignored. Names that match nothing are compared by
 * edit distance against the table; only the closest ones within a length-dependent limit are
 * offered, and ties are all kept. The "prog:NAME" entry matches by prefix and gets its own
 * misspelling check for the prefix and separator.
 */
#include "check/KnownNames.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "platform/AsciiCase.h"

namespace brevola::check {
namespace {

constexpr std::string_view kProgramPrefix = "prog:";

// How far a name may be from a known one to count as a misspelling of it:
// one slip in a short name, two in a longer one.
std::size_t MaxDistance(std::string_view known)
{
    // For example "Ext" (3 letters) allows one slip, "Vollbild" allows two.
    return known.size() <= 4 ? 1 : 2;
}

// Accepts only decimal digits, with no leading zero except "0" itself; "07" is refused. At most 9
// digits keeps n below 1,000,000,000, inside int.
bool IsListNumber(std::string_view key, int from)
{
    if (key.empty() || key.size() > 9)
        return false;
    if (key.size() > 1 && key[0] == '0')
        return false;
    int n = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    return n >= from;
}

// Adds candidate at distance d to the closest ones found so far.
void Consider(std::vector<std::string>& best, std::size_t& bestDistance, std::string candidate,
              std::size_t d)
{
    // A strictly closer candidate drops all earlier ones; an equal one is added once, in the order
    // found.
    if (d < bestDistance) {
        best.clear();
        bestDistance = d;
    }
    if (d == bestDistance && std::find(best.begin(), best.end(), candidate) == best.end())
        best.push_back(std::move(candidate));
}

}  // namespace

const char* SourceName(Source source)
{
    switch (source) {
    case Source::Settings:
        return "settings";
    case Source::SettingsThenProfile:
        return "settings, then profile";
    case Source::Profile:
        return "profile";
    case Source::ProfileWrittenOnly:
        return "profile (written only)";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

const std::vector<KnownSection>& KnownSections()
{
    using S = Source;
    // Built once on first call. Order matters, since FindKnownSection returns the first match.
    // Init and Exit are lists from 1 in the settings file; Adressen is a list from 0 in the
    // profile.
    static const std::vector<KnownSection> sections = {
        {"Allgemein",
         {{"Darstellung", S::SettingsThenProfile},
          {"Vollbild", S::SettingsThenProfile},
          {"Randlos", S::SettingsThenProfile},
          {"MitAdressenZeile", S::Settings},
          {"VertrauteHerkunft", S::SettingsThenProfile},
          {"Leerlauf", S::SettingsThenProfile}}},
        {"Ext", {{"Ext", S::SettingsThenProfile}}},
        {"prog:NAME",
         {{"Programm", S::SettingsThenProfile},
          {"Parameter", S::SettingsThenProfile},
          {"Arbeitsverzeichnis", S::SettingsThenProfile},
          {"Flags", S::SettingsThenProfile},
          {"User", S::SettingsThenProfile},
          {"Password", S::SettingsThenProfile}}},
        {"Init", {}, 1, S::Settings},
        {"Exit", {}, 1, S::Settings},
        {"Explorer",
         {{"X", S::Profile},
          {"Y", S::Profile},
          {"CX", S::Profile},
          {"CY", S::Profile},
          {"Maximize", S::ProfileWrittenOnly},
          {"Teiler", S::Profile}}},
        {"Adressen", {{"Count", S::Profile}}, 0, S::Profile},
    };
    return sections;
}

const KnownSection* FindKnownSection(std::string_view name)
{
    for (const KnownSection& s : KnownSections()) {
        // Any name starting with "prog:" in any case, even "prog:" alone, matches the "prog:NAME"
        // entry.
        if (s.name.starts_with(kProgramPrefix) ? StartsWithNoCase(name, kProgramPrefix)
                                               : EqualsNoCase(s.name, name))
            return &s;
    }
    return nullptr;
}

bool IsKnownKey(const KnownSection& section, std::string_view key)
{
    for (const KnownKey& k : section.keys)
        if (EqualsNoCase(k.name, key))
            return true;
    // Numbered keys count only in a section that has a list.
    return section.listFrom >= 0 && IsListNumber(key, section.listFrom);
}

bool ReadFromSettingsFile(const KnownSection& section)
{
    auto fromSettings = [](Source s) {
        return s == Source::Settings || s == Source::SettingsThenProfile;
    };
    // True when either the section's list or at least one of its keys comes from the settings
    // file.
    if (section.listFrom >= 0 && fromSettings(section.listSource))
        return true;
    return std::any_of(section.keys.begin(), section.keys.end(),
                       [&](const KnownKey& k) { return fromSettings(k.source); });
}

std::size_t NameDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment distance over three rows.
    const std::size_t n = b.size();
    // before, previous and current hold the rows for i-2, i-1 and i.
    std::vector<std::size_t> before(n + 1), previous(n + 1), current(n + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const bool same = LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]);
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // Swapping two neighbours costs one, so "Ext" and "Etx" are at distance 1.
            if (i > 1 && j > 1 && LowerAscii(a[i - 1]) == LowerAscii(b[j - 2]) &&
                LowerAscii(a[i - 2]) == LowerAscii(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows; after the last pass previous holds the final row. With a empty it
        // keeps 0..n, giving b's length.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[n];
}

std::vector<std::string> SuggestSection(std::string_view name)
{
    std::vector<std::string> best;
    std::size_t bestDistance = SIZE_MAX;
    for (const KnownSection& s : KnownSections()) {
        // The prefix entry is not compared as a whole name; the separator check below handles it.
        if (s.name.starts_with(kProgramPrefix))
            continue;
        const std::size_t d = NameDistance(name, s.name);
        // d > 0 leaves out a name equal to the known one but for case.
        if (d > 0 && d <= MaxDistance(s.name))
            Consider(best, bestDistance, std::string(s.name), d);
    }
    // A program section whose prefix is misspelt or has the wrong
    // separator: [prg:Editor], [prog;Editor], [Prog Editor].
    constexpr std::string_view kSeparators = ":;.,-_ ";
    const std::size_t sep = name.find_first_of(kSeparators);
    const std::size_t rest = name.find_first_not_of(kSeparators, sep);
    // The part before the separator must be 2 to 5 characters and something must follow.
    // "prg:Editor": sep 3, rest 4, lone colon, distance("prg","prog") 1, so d 1 and "prog:Editor"
    // is offered. "prog;Editor" and "prog::Editor" give 0 + 1 = 1; "prog:Editor" gives 0 and is
    // skipped.
    if (sep != std::string_view::npos && sep >= 2 && sep <= 5 && rest != std::string_view::npos) {
        const bool colonAlone = name[sep] == ':' && rest == sep + 1;
        const std::size_t d = NameDistance(name.substr(0, sep), "prog") + (colonAlone ? 0 : 1);
        if (d > 0 && d <= 1)
            Consider(best, bestDistance,
                     std::string(kProgramPrefix) + std::string(name.substr(rest)), d);
    }
    return best;
}

std::vector<std::string> SuggestKey(const KnownSection& section, std::string_view key)
{
    std::vector<std::string> best;
    std::size_t bestDistance = SIZE_MAX;
    for (const KnownKey& k : section.keys) {
        const std::size_t d = NameDistance(key, k.name);
        // Only named keys are compared; list numbers are never offered.
        if (d > 0 && d <= MaxDistance(k.name))
            Consider(best, bestDistance, std::string(k.name), d);
    }
    return best;
}

}  // namespace brevola::check
