#include "ui/AddressHistory.h"

#include <algorithm>

#include "app/Util.h"

namespace brevola {

namespace {

constexpr const char* kSection = "Adressen";
constexpr const char* kCountKey = "Count";
// A damaged profile may claim any count; beyond this many keys nothing is
// read or deleted, so such a file cannot stall the start or the close.
constexpr int kMaxStoredAddresses = 65536;

// Letters compare as lower case, every other byte by its unsigned value.
unsigned char FoldAscii(char c)
{
    return static_cast<unsigned char>(LowerAscii(c));
}

}  // namespace

bool AddressLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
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
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (EqualsNoCase(m_entries[i], text)) {
            m_selection = i;
            return i;
        }
    }
    const auto pos = std::upper_bound(m_entries.begin(), m_entries.end(), text, AddressLess);
    const auto index = static_cast<std::size_t>(pos - m_entries.begin());
    m_entries.insert(pos, text);
    m_selection = index;
    return index;
}

void AddressHistory::SetAddresses(const std::vector<std::string>& list)
{
    Clear();
    for (const std::string& text : list)
        AddAddress(text);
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
    m_entries.clear();
    m_selection.reset();
}

void AddressHistory::LoadAddresses(const Settings& settings)
{
    const int n = std::min(settings.GetProfileInt(kSection, kCountKey, 0), kMaxStoredAddresses);
    for (int i = 0; i < n; ++i)
        AddAddress(settings.GetProfileString(kSection, std::to_string(i), ""));
    if (!m_entries.empty())
        m_selection = 0;
}

void AddressHistory::SaveAddresses(const Settings& settings) const
{
    const int old = std::min(settings.GetProfileInt(kSection, kCountKey, 0), kMaxStoredAddresses);
    for (int i = 0; i < old; ++i)
        settings.WriteProfileString(kSection, std::to_string(i), std::nullopt);
    settings.WriteProfileInt(kSection, kCountKey, static_cast<int>(m_entries.size()));
    for (std::size_t j = 0; j < m_entries.size(); ++j)
        settings.WriteProfileString(kSection, std::to_string(j), m_entries[j]);
}

void AddressHistory::FillAddressList(std::vector<std::string>& out) const
{
    out.insert(out.end(), m_entries.begin(), m_entries.end());
}

void SaveAddressBar(const Settings& settings, const AddressHistory* addressBar)
{
    if (addressBar != nullptr)
        addressBar->SaveAddresses(settings);
}

}  // namespace brevola
