#include "ui/SortedList.h"

#include <algorithm>

#include "ui/AddressHistory.h"

namespace brevola {

std::size_t InsertSorted(std::vector<std::string>& entries, std::string text)
{
    const auto pos = std::upper_bound(entries.begin(), entries.end(), text, AddressLess);
    const auto index = static_cast<std::size_t>(pos - entries.begin());
    entries.insert(pos, std::move(text));
    return index;
}

std::vector<std::string> SortedEntries(std::vector<std::string> list)
{
    // Inserting behind the equal entries keeps them in list order: a
    // stable sort.
    std::stable_sort(list.begin(), list.end(), AddressLess);
    return list;
}

}  // namespace brevola
