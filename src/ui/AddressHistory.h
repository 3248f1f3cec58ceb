#pragma once
// The address history of the address bar: a sorted list of addresses,
// unique without regard to the case of A-Z, with at most one selected
// entry, stored under "Adressen" of the profile file. The window side
// mirrors Entries() and Selection() into its combo box.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/IniStore.h"

namespace brevola {

// Order of the list: ascending, letters A-Z compared without case, every
// other byte by its value.
bool AddressLess(const std::string& a, const std::string& b);

class AddressHistory {
public:
    const std::vector<std::string>& Entries() const { return m_entries; }
    std::size_t GetCount() const { return m_entries.size(); }
    std::optional<std::size_t> Selection() const { return m_selection; }
    // Text of the selected entry; nullopt without a selection.
    std::optional<std::string> SelectedText() const;

    // Selects the entry equal to text (case of A-Z ignored), or inserts text
    // at its sorted place and selects it. Returns the selected index.
    std::size_t AddAddress(const std::string& text);

    // AddAddress of every entry of list, in list order, in O(n log n); the
    // selection is not changed.
    void AddAddresses(const std::vector<std::string>& list);

    // Replaces all entries by list (through AddAddress, in list order);
    // selects entry 0 when the result is not empty.
    void SetAddresses(const std::vector<std::string>& list);

    // Selects an entry (nullopt or an index past the end: no selection).
    void Select(std::optional<std::size_t> index);

    void Clear();

    // Fills the list from the profile file ("Count" entries under keys
    // "0".."Count-1"; a missing key is an empty text) and selects entry 0
    // when the list is not empty. Entries already present are kept.
    void LoadAddresses(const Settings& settings);

    // The profile changes that store the list over the profile as it is:
    // delete the keys "0".."old Count-1", write "Count" and one key per
    // entry in list order.
    std::vector<IniChange> SaveChanges(const IniSnapshot& profile) const;
    // Writes SaveChanges in one rewrite of the profile file; false when
    // that failed.
    bool SaveAddresses(const Settings& settings) const;
    // Whether the entries differ from what was last loaded or stored (a new
    // selection is no change).
    bool ChangedSinceStored() const { return m_bChanged; }

    // Appends every entry, in list order, to out.
    void FillAddressList(std::vector<std::string>& out) const;

private:
    std::vector<std::string> m_entries;
    std::optional<std::size_t> m_selection;
    mutable bool m_bChanged = false;
};

// SaveAddresses of the address bar at close: without a bar (borderless or
// switched off) the stored history is left as it was.
void SaveAddressBar(const Settings& settings, const AddressHistory* addressBar);
// The changes of SaveAddressBar, for a close that writes everything at once;
// none when the list is as it was last loaded or stored.
std::vector<IniChange> AddressBarChanges(const IniSnapshot& profile,
                                         const AddressHistory* addressBar);

}  // namespace brevola
