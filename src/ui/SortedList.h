#pragma once
// The order of the program's sorted lists (the address list and the
// extension list of the dialogs): ascending, letters A-Z without regard to
// case, every other byte by its value.
#include <cstddef>
#include <string>
#include <vector>

namespace brevola {

// Inserts text into entries (kept in that order) behind the entries that
// compare equal to it, and returns its index. Equal texts are all kept.
std::size_t InsertSorted(std::vector<std::string>& entries, std::string text);

// The entries of list as InsertSorted of each one, in list order, into an
// empty list gives them.
std::vector<std::string> SortedEntries(std::vector<std::string> list);

}  // namespace brevola
