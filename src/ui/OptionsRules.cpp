/*
 * Models the options sheet without widgets: OptionsSheet owns a general page and an extension
 * page, initialises each from the settings the first time it is shown, gathers the INI changes of
 * the shown pages for OK, and writes them on Apply, keeping a failure text when the write fails.
 * The pages' modified flags decide whether Apply is enabled.
 */
#include "ui/OptionsRules.h"

#include "app/Problems.h"
#include "browse/LinkDecision.h"
#include "ui/SortedList.h"

namespace brevola {

namespace {

constexpr const char* kGeneralSection = "Allgemein";
constexpr const char* kLayoutKey = "Darstellung";
constexpr const char* kBorderlessKey = "Randlos";
constexpr const char* kFullScreenKey = "Vollbild";
constexpr const char* kExtSection = "Ext";
constexpr const char* kExtKey = "Ext";

}  // namespace

std::string JoinExtensionList(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += '|';
    }
    // Trims every trailing '|': ["a", "b"] gives "a|b|" and then "a|b"; empty last entries vanish
    // too, and a list of only empty entries gives "".
    const std::size_t last = text.find_last_not_of('|');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string SaveFailureText(const std::string& profileFile, const std::string& reason)
{
    return "Die Einstellungen konnten nicht gespeichert werden.\nProfildatei: " + profileFile +
           "\nGrund: " + reason;
}

std::optional<int> LayoutRadio(int stored)
{
    // Only 0 and 1 select a radio button; LayoutValue maps any other stored value to -1.
    if (stored == 0 || stored == 1)
        return stored;
    return std::nullopt;
}

int LayoutValue(std::optional<int> radio)
{
    return radio ? *radio : -1;
}

void GeneralOptionsPage::OnInitDialog(const Settings& settings)
{
    // The controls show what was read; the radio group gives -1 back for
    // a value that selects neither button.
    m_nDarstellung =
        LayoutValue(LayoutRadio(settings.GetProfileInt(kGeneralSection, kLayoutKey, 1)));
    m_bRandlos = settings.GetProfileInt(kGeneralSection, kBorderlessKey, 0) != 0;
    m_bVollbild = settings.GetProfileInt(kGeneralSection, kFullScreenKey, 0) != 0;
}

void GeneralOptionsPage::OnLayoutClicked(int radio)
{
    // A radio number other than 0 or 1 keeps the layout but still marks the page modified.
    if (LayoutRadio(radio))
        m_nDarstellung = radio;
    m_bModified = true;
}

void GeneralOptionsPage::OnRandlosClicked(bool checked)
{
    m_bRandlos = checked;
    m_bModified = true;
}

void GeneralOptionsPage::OnVollbildClicked(bool checked)
{
    m_bVollbild = checked;
    m_bModified = true;
}

std::vector<IniChange> GeneralOptionsPage::OkChanges() const
{
    // All three keys are written whenever this page was shown, changed or not; a layout read as -1
    // and never clicked is written as "-1".
    return {
        IniChange{kGeneralSection, kLayoutKey, std::to_string(m_nDarstellung)},
        IniChange{kGeneralSection, kBorderlessKey, m_bRandlos ? "1" : "0"},
        IniChange{kGeneralSection, kFullScreenKey, m_bVollbild ? "1" : "0"},
    };
}

void ExtensionOptionsPage::OnInitDialog(const Settings& settings)
{
    std::vector<std::string> list;
    LoadExtensionList(list, false, settings);
    InitEntries(list);
}

void ExtensionOptionsPage::InitEntries(const std::vector<std::string>& list)
{
    m_entries = SortedEntries(list);
    m_selection.reset();
    // After a load the first sorted entry is selected, or none when the list is empty.
    if (!m_entries.empty())
        m_selection = 0;
}

void ExtensionOptionsPage::Select(std::optional<std::size_t> index)
{
    if (index && *index < m_entries.size())
        m_selection = index;
    else
        m_selection.reset();
}

std::optional<std::size_t> ExtensionOptionsPage::OnAdd()
{
    if (!AddEnabled())
        return std::nullopt;
    const std::size_t index = InsertSorted(m_entries, m_strNewExt);
    m_selection = index;
    m_bModified = true;
    return index;
}

void ExtensionOptionsPage::OnDelete()
{
    if (m_selection && *m_selection < m_entries.size()) {
        const std::size_t index = *m_selection;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
        m_selection.reset();
        // The entry that slid into the gap is selected, or the new last one: deleting index 2 of
        // three entries selects index 1.
        if (!m_entries.empty())
            m_selection = index < m_entries.size() ? index : m_entries.size() - 1;
    }
    m_bModified = true;
}

std::vector<IniChange> ExtensionOptionsPage::OkChanges() const
{
    return {IniChange{kExtSection, kExtKey, StoredValue()}};
}

OptionsSheet::OptionsSheet(const Settings& settings)
    : m_settings(settings)
{
    // The general page is shown at once, so it is initialised here and always contributes to
    // OkChanges.
    ShowPage(kGeneralPage);
}

void OptionsSheet::ShowPage(int index)
{
    if (index != kGeneralPage && index != kExtensionPage)
        return;
    // The active page is set before the shown check, so going back to a page switches to it
    // without rereading the settings and keeps its edits.
    m_active = index;
    if (m_shown[index])
        return;
    m_shown[index] = true;
    if (index == kGeneralPage)
        m_general.OnInitDialog(m_settings);
    else
        m_extensions.OnInitDialog(m_settings);
}

bool OptionsSheet::WasShown(int index) const
{
    return (index == kGeneralPage || index == kExtensionPage) && m_shown[index];
}

bool OptionsSheet::ApplyEnabled() const
{
    return m_general.IsModified() || m_extensions.IsModified();
}

std::vector<IniChange> OptionsSheet::OkChanges() const
{
    std::vector<IniChange> changes;
    // A page never shown has not read the settings, so it adds no changes.
    if (m_shown[kGeneralPage]) {
        std::vector<IniChange> page = m_general.OkChanges();
        changes.insert(changes.end(), page.begin(), page.end());
    }
    if (m_shown[kExtensionPage]) {
        std::vector<IniChange> page = m_extensions.OkChanges();
        changes.insert(changes.end(), page.begin(), page.end());
    }
    return changes;
}

bool OptionsSheet::OnApply()
{
    if (!m_settings.WriteProfileChanges(OkChanges())) {
        // Standard error has the reason too (Settings reports it once per
        // run); the user is told every time.
        const IniError& error = IniLastError();
        // The error's own reason is preferred; ErrorReason turns its code into one when it has
        // none.
        const std::string reason = error.reason.empty() ? ErrorReason(error.code) : error.reason;
        m_strFailure = SaveFailureText(m_settings.m_pszProfileName, reason);
        return false;
    }
    // Success clears the failure text and both modified flags, which disables Apply; after a
    // failure the flags stay set, so Apply stays enabled.
    m_strFailure.clear();
    m_general.SetModified(false);
    m_extensions.SetModified(false);
    return true;
}

}  // namespace brevola
