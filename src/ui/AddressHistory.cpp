#include "ui/AddressHistory.h"

#include <algorithm>
#include <climits>

#include "app/Util.h"

namespace brevola {

namespace {

constexpr const char* kSection = "Adressen";
constexpr const char* kCountKey = "Count";

// One more than the highest entry key ("0", "1", ... written as the close
// writes them) among the key names of the first "Adressen" section. Keys
// from there up to any stored Count are all missing: a damaged profile may
// claim any count without stalling the start or the close.
int StoredKeyEnd(const std::vector<std::string>& keys)
{
    int end = 0;
    for (const std::string& key : keys) {
        if (key.empty() || key.size() > 10 || (key[0] == '0' && key.size() > 1) ||
            key.find_first_not_of("0123456789") != std::string::npos)
            continue;
        long long index = std::stoll(key);
        if (index < INT_MAX)
            end = std::max(end, static_cast<int>(index) + 1);
    }
    return end;
}

// The key names of the "Adressen" section that the reads see, from the
// profile's parsed copy (no second pass over the file).
std::vector<std::string> StoredKeys(const Settings& settings)
{
    return IniReadKeys(settings.m_pszProfileName, kSection);
}

// Letters compare as lower case, every other byte by its unsigned value.
unsigned char FoldAscii(char c)
{
    return static_cast<unsigned char>(LowerAscii(c));
}

}  // namespace

bool AddressLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
}

std::optional<std::string> AddressHistory::SelectedText() const
{
    if (!m_selection || *m_selection >= m_entries.size())
        return std::nullopt;
    return m_entries[*m_selection];
}

std::size_t AddressHistory::AddAddress(const std::string& text)
{
    // Entries equal without regard to case are equivalent in the list's
    // order, and the list holds no two of them: the place where text
    // belongs holds its case variant, if there is one.
    const auto pos = std::lower_bound(m_entries.begin(), m_entries.end(), text, AddressLess);
    const auto index = static_cast<std::size_t>(pos - m_entries.begin());
    if (pos == m_entries.end() || AddressLess(text, *pos)) {
        m_entries.insert(pos, text);
        m_bChanged = true;
    }
    m_selection = index;
    return index;
}

void AddressHistory::AddAddresses(const std::vector<std::string>& list)
{
    // What AddAddress gives one by one, in O(n log n): the entries already
    // there first, then list in its order; of case variants the first
    // one stays.
    std::vector<std::string> all;
    all.reserve(m_entries.size() + list.size());
    all.insert(all.end(), std::make_move_iterator(m_entries.begin()),
               std::make_move_iterator(m_entries.end()));
    all.insert(all.end(), list.begin(), list.end());
    std::stable_sort(all.begin(), all.end(), AddressLess);
    auto last = std::unique(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return !AddressLess(a, b) && !AddressLess(b, a);
    });
    all.erase(last, all.end());
    if (all.size() != m_entries.size())
        m_bChanged = true;
    m_entries = std::move(all);
}

void AddressHistory::SetAddresses(const std::vector<std::string>& list)
{
    Clear();
    AddAddresses(list);
    if (!m_entries.empty())
        m_selection = 0;
}

void AddressHistory::Select(std::optional<std::size_t> index)
{
    if (index && *index < m_entries.size())
        m_selection = index;
    else
        m_selection.reset();
}

void AddressHistory::Clear()
{
    if (!m_entries.empty())
        m_bChanged = true;
    m_entries.clear();
    m_selection.reset();
}

void AddressHistory::LoadAddresses(const Settings& settings)
{
    const int n = settings.GetProfileInt(kSection, kCountKey, 0);
    const int present = std::min(n, StoredKeyEnd(StoredKeys(settings)));
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(std::max(present, 0)));
    for (int i = 0; i < present; ++i)
        keys.push_back(std::to_string(i));
    std::vector<std::string> stored = settings.GetProfileStrings(kSection, keys, "");
    // Every key past the stored ones reads as an empty text.
    if (n > present && present >= 0)
        stored.emplace_back();
    const bool hadEntries = !m_entries.empty();
    AddAddresses(stored);
    // Entries that were there before are not in the file.
    m_bChanged = hadEntries && m_entries.size() != stored.size();
    if (!m_entries.empty())
        m_selection = 0;
}

std::vector<IniChange> AddressHistory::SaveChanges(const IniSnapshot& profile) const
{
    std::vector<IniChange> changes;
    // Deleting a key that is not there changes nothing: only the stored
    // ones below the old Count are deleted.
    const int old = std::min(ProfileIntValue(profile.Value(kSection, kCountKey), 0),
                             StoredKeyEnd(profile.Keys(kSection)));
    changes.reserve(static_cast<std::size_t>(std::max(old, 0)) + m_entries.size() + 1);
    for (int i = 0; i < old; ++i)
        changes.push_back(IniChange{kSection, std::to_string(i), std::nullopt});
    changes.push_back(
        IniChange{kSection, kCountKey, std::to_string(static_cast<int>(m_entries.size()))});
    for (std::size_t j = 0; j < m_entries.size(); ++j)
        changes.push_back(IniChange{kSection, std::to_string(j), m_entries[j]});
    return changes;
}

bool AddressHistory::SaveAddresses(const Settings& settings) const
{
    const bool stored =
        settings.UpdateProfile([this](const IniSnapshot& profile) { return SaveChanges(profile); });
    if (stored)
        m_bChanged = false;
    return stored;
}

void AddressHistory::FillAddressList(std::vector<std::string>& out) const
{
    out.insert(out.end(), m_entries.begin(), m_entries.end());
}

std::vector<IniChange> AddressBarChanges(const IniSnapshot& profile,
                                         const AddressHistory* addressBar)
{
    if (addressBar == nullptr || !addressBar->ChangedSinceStored())
        return {};
    return addressBar->SaveChanges(profile);
}

void SaveAddressBar(const Settings& settings, const AddressHistory* addressBar)
{
    if (addressBar != nullptr)
        addressBar->SaveAddresses(settings);
}

}  // namespace brevola
