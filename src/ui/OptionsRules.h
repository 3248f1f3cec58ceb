#pragma once
// The options sheet ("Einstellungen") without its windows: the page
// "Allgemein" (layout, full-screen start, borderless mode) and the page
// "Dateierweiterungen" (the extension list), what their controls show and
// enable, and what OK and Apply store in the profile file. The window side
// reports every click and text change here and shows the state back.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/IniStore.h"

namespace brevola {

// The extension list as it is stored: every entry followed by '|', then
// all '|' at the end removed. An empty list is the empty text.
std::string JoinExtensionList(const std::vector<std::string>& entries);

// The note for the user when OK or Apply could not store the settings:
// which profile file, and why.
std::string SaveFailureText(const std::string& profileFile, const std::string& reason);

// The radio button a stored "Darstellung" selects: 0 the first ("Fenster
// mit einem Anzeigebereich"), 1 the second ("Fenster mit zwei
// Anzeigebereiche"); any other value selects none.
std::optional<int> LayoutRadio(int stored);
// The value of the radio group: the selected button's index, -1 when none
// is selected.
int LayoutValue(std::optional<int> radio);

// Page "Allgemein".
class GeneralOptionsPage {
public:
    // Reads "Darstellung" (default 1), "Randlos" and "Vollbild" (default 0)
    // of section "Allgemein" of the profile file into the controls.
    void OnInitDialog(const Settings& settings);

    // The controls: the selected layout radio button (nullopt: none) and
    // the two check boxes.
    std::optional<int> Layout() const { return LayoutRadio(m_nDarstellung); }
    bool Randlos() const { return m_bRandlos; }
    bool Vollbild() const { return m_bVollbild; }

    // A click on a layout radio button (0 or 1) or a check box: the control
    // takes the state, and the page counts as modified even when the state
    // stays the same.
    void OnLayoutClicked(int radio);
    void OnRandlosClicked(bool checked);
    void OnVollbildClicked(bool checked);

    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }

    // What OK and Apply write: "Darstellung" (-1 without a selected radio
    // button), "Randlos" and "Vollbild" (0 or 1), whether changed or not.
    std::vector<IniChange> OkChanges() const;

private:
    int m_nDarstellung = 1;  // as the radio group gives it back: 0, 1 or -1
    bool m_bRandlos = false;
    bool m_bVollbild = false;
    bool m_bModified = false;
};

// Page "Dateierweiterungen".
class ExtensionOptionsPage {
public:
    // Shows the profile file's extension list (each entry with a leading
    // '.'), sorted; selects the first entry.
    void OnInitDialog(const Settings& settings);
    // The same from a list already read.
    void InitEntries(const std::vector<std::string>& list);

    // The list box, in its order, and its selected entry.
    const std::vector<std::string>& Entries() const { return m_entries; }
    std::optional<std::size_t> Selection() const { return m_selection; }
    // The user selects an entry (nullopt or past the end: none).
    void Select(std::optional<std::size_t> index);

    // The edit "Dateierweiterung" changed to text.
    void OnChangeExt(const std::string& text) { m_strNewExt = text; }
    const std::string& NewExt() const { return m_strNewExt; }

    // "Hinzufügen": enabled exactly while the edit is not empty.
    bool AddEnabled() const { return !m_strNewExt.empty(); }
    // "Löschen": enabled exactly while the list has entries.
    bool DeleteEnabled() const { return !m_entries.empty(); }

    // "Hinzufügen": adds the edit's text exactly as typed at its sorted
    // place, selects it, marks the page modified; the edit keeps its text.
    // Does nothing while the button is disabled. Returns the new index.
    std::optional<std::size_t> OnAdd();
    // "Löschen": removes the selected entry and selects the one now at its
    // place, or the last one when it was the last. Marks the page modified
    // even without a selection.
    void OnDelete();

    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }

    // The stored form of the list (JoinExtensionList).
    std::string StoredValue() const { return JoinExtensionList(m_entries); }
    // What OK and Apply write: key "Ext" of section "Ext", empty for an
    // empty list (the key stays).
    std::vector<IniChange> OkChanges() const;

private:
    std::vector<std::string> m_entries;
    std::optional<std::size_t> m_selection;
    std::string m_strNewExt;
    bool m_bModified = false;
};

// The sheet with its two pages. A page is initialised from the profile
// file when it is first shown; OK and Apply store only the pages that were
// shown at least once, all in one write of the profile file.
class OptionsSheet {
public:
    enum PageIndex { kGeneralPage = 0, kExtensionPage = 1 };

    // Opens the sheet on page 0 ("Allgemein").
    explicit OptionsSheet(const Settings& settings);

    // Shows a page (0 or 1); its first showing reads it from the profile.
    void ShowPage(int index);
    bool WasShown(int index) const;
    // The page shown last.
    int ActivePage() const { return m_active; }

    GeneralOptionsPage& General() { return m_general; }
    const GeneralOptionsPage& General() const { return m_general; }
    ExtensionOptionsPage& Extensions() { return m_extensions; }
    const ExtensionOptionsPage& Extensions() const { return m_extensions; }

    // "Übernehmen" is enabled while a page is modified.
    bool ApplyEnabled() const;

    // The changes OK and Apply write, page by page.
    std::vector<IniChange> OkChanges() const;
    // Apply: stores the shown pages and leaves the sheet open with no page
    // modified. False when the profile file could not be written: the
    // pages then stay modified, and FailureText() tells the user why.
    bool OnApply();
    // OK: stores the shown pages; true ends the sheet. False as for Apply:
    // the sheet stays open with its changes, so nothing the user set is
    // lost without a word (the user may try again or cancel).
    bool OnOK() { return OnApply(); }
    // The note after the last failed OK or Apply (SaveFailureText).
    const std::string& FailureText() const { return m_strFailure; }

private:
    Settings m_settings;
    std::string m_strFailure;
    GeneralOptionsPage m_general;
    ExtensionOptionsPage m_extensions;
    bool m_shown[2] = {false, false};
    int m_active = kGeneralPage;
};

}  // namespace brevola
