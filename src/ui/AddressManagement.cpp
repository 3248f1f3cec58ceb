/*
 * Keeps the dialog's own copy of the address list with a parallel selection vector of equal
 * length, rebuilt whole on each selection change and after each deletion. OnDelete compacts the
 * list in place, and EndAddressManagement replaces the address bar's list only when the dialog
 * ended with OK and the bar still exists.
 */
#include "ui/AddressManagement.h"

#include <algorithm>

#include "ui/AddressHistory.h"
#include "ui/SortedList.h"
#include "ui/Strings.h"

namespace brevola {

std::string DeleteQuestion(std::size_t count)
{
    // Falls back to the built-in text when string 1000 cannot be loaded; only the first "%d" is
    // replaced, so with count 3 the text ends in "(Anzahl=3)".
    std::string text = LoadResourceString(kDeleteQuestionId).value_or(kDeleteQuestionText);
    const std::size_t pos = text.find("%d");
    if (pos != std::string::npos)
        text.replace(pos, 2, std::to_string(count));
    return text;
}

AddressManagement::AddressManagement(const std::vector<std::string>& addresses)
    : m_entries(SortedEntries(addresses))
{
    m_selected.assign(m_entries.size(), false);
}

void AddressManagement::OnSelChange(const std::vector<std::size_t>& selected)
{
    // Cleared first, so every index not in selected becomes unselected, and m_selected keeps the
    // length of m_entries.
    m_selected.assign(m_entries.size(), false);
    for (std::size_t index : selected) {
        if (index < m_selected.size())
            m_selected[index] = true;
    }
}

std::vector<std::size_t> AddressManagement::SelectedIndexes() const
{
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < m_selected.size(); ++i) {
        if (m_selected[i])
            indexes.push_back(i);
    }
    return indexes;
}

std::size_t AddressManagement::SelectedCount() const
{
    return static_cast<std::size_t>(std::count(m_selected.begin(), m_selected.end(), true));
}

std::string AddressManagement::DeleteQuestion() const
{
    return brevola::DeleteQuestion(SelectedCount());
}

void AddressManagement::OnDelete(bool yes)
{
    if (!yes)
        return;
    // All selected entries go in one pass (the same as deleting them one
    // by one from the highest index to the lowest).
    std::size_t kept = 0;
    // kept is the next free slot: entries [0, kept) are the unselected entries seen so far, in
    // their original order.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_selected[i]) {
            if (kept != i)
                m_entries[kept] = std::move(m_entries[i]);
            ++kept;
        }
    }
    m_entries.resize(kept);
    m_selected.assign(m_entries.size(), false);
}

void EndAddressManagement(bool ok, const std::vector<std::string>& addresses,
                          AddressHistory* addressBar)
{
    if (ok && addressBar != nullptr)
        addressBar->SetAddresses(addresses);
}

}  // namespace brevola
