#pragma once
// The file types the address bar's file dialog offers when a page is
// picked: their names as listed and the file names each one shows.
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

struct BrowseFilter {
    const char* name;     // as listed in the dialog
    const char* pattern;  // '*' any run of characters, '?' one character
};

// HTM pages, HTML pages, all files; the first one is preselected.
const std::vector<BrowseFilter>& PageBrowseFilters();

// Whether fileName (without its directory) matches pattern; letters A-Z
// match without regard to case.
bool MatchesFilePattern(std::string_view pattern, std::string_view fileName);

}  // namespace brevola
