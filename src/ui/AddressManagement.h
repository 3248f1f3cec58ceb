#pragma once
// The address management dialog ("Adressenverwaltung") without its
// window: a copy of the address bar's list from which any number of
// entries can be removed at once, after a Yes/No question. OK hands the
// remaining entries back to the address bar; Cancel changes nothing.
#include <cstddef>
#include <string>
#include <vector>

namespace brevola {

class AddressHistory;

// String 1000: the question before entries are removed; %d is their count.
inline constexpr int kDeleteQuestionId = 1000;
inline constexpr const char* kDeleteQuestionText =
    "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=%d)";

// The question for count selected entries.
std::string DeleteQuestion(std::size_t count);

class AddressManagement {
public:
    // The list filled with the address bar's entries (FillAddressList), in
    // the list's sorted order; nothing selected.
    explicit AddressManagement(const std::vector<std::string>& addresses);

    const std::vector<std::string>& Entries() const { return m_entries; }

    // The user's selection changed: the indexes now selected (any order;
    // indexes past the end are ignored).
    void OnSelChange(const std::vector<std::size_t>& selected);
    // The selected indexes, ascending.
    std::vector<std::size_t> SelectedIndexes() const;
    std::size_t SelectedCount() const;

    // "Löschen ...": enabled exactly while an entry is selected.
    bool DeleteEnabled() const { return SelectedCount() > 0; }

    // The question "Löschen ..." asks, with the number of selected entries.
    std::string DeleteQuestion() const;
    // The answer to that question: Yes removes the selected entries (then
    // none is selected); No changes nothing, the selection stays.
    void OnDelete(bool yes);

    // OK: the entries to keep, from the first to the last.
    std::vector<std::string> OnOK() const { return m_entries; }

private:
    std::vector<std::string> m_entries;
    std::vector<bool> m_selected;  // parallel to m_entries
};

// The end of the dialog: with OK, and while the address bar exists, its
// list is replaced by addresses (which selects its first entry); otherwise
// nothing changes.
void EndAddressManagement(bool ok, const std::vector<std::string>& addresses,
                          AddressHistory* addressBar);

}  // namespace brevola
