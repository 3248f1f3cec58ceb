/*
 * Lists the page dialog's filters and matches file names against their wildcard patterns.
 */
#include "ui/BrowseFilters.h"

#include "platform/AsciiCase.h"

namespace brevola {

const std::vector<BrowseFilter>& PageBrowseFilters()
{
    static const std::vector<BrowseFilter> filters = {
        {"HTM-Datei (*.htm)", "*.htm"},
        {"HTML-Datei (*.html)", "*.html"},
        {"Alle Dateien (*.*)", "*"},
    };
    return filters;
}

bool MatchesFilePattern(std::string_view pattern, std::string_view fileName)
{
    // Greedy match that backtracks to the last '*' on a mismatch.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    // E.g. "*.htm" against "index.HTM": the '*' is recorded, and each mismatch at '.' restarts one
    // byte further on from it, until ".HTM" matches the rest with case ignored.
    while (n < fileName.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(fileName[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "*" accepts any name, even an empty one.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace brevola
