#pragma once
// The address bar: a combo box with an edit field holding the address
// history, and a "..." button that picks a page with a file dialog. It
// never navigates itself.
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/Settings.h"
#include "ui/AddressHistory.h"

namespace brevola {

class CDialogBarAdresse {
public:
    // onChanged: the list or its selection changed (the frame updates the
    // enabling of its commands).
    explicit CDialogBarAdresse(std::function<void()> onChanged);
    CDialogBarAdresse(const CDialogBarAdresse&) = delete;
    CDialogBarAdresse& operator=(const CDialogBarAdresse&) = delete;
    ~CDialogBarAdresse();

    // Builds the bar's widgets; the caller packs the returned box.
    GtkWidget* Create(GtkWindow* owner);
    // Whether the bar has a window (created and not yet destroyed).
    bool Exists() const { return m_box != nullptr; }

    void LoadAddresses(const Settings& settings);
    void AddAddress(const std::string& text);
    void SetAddresses(const std::vector<std::string>& list);
    void FillAddressList(std::vector<std::string>& out) const;
    // Empties the edit field (and closes the drop-down list); the list
    // itself is kept, no entry stays selected.
    void ClearEditText();

    // The list; nullptr when the bar has no window.
    const AddressHistory* History() const { return Exists() ? &m_history : nullptr; }
    bool HasSelection() const { return Exists() && m_history.Selection().has_value(); }

    // The file dialog; true and path set when a file was chosen.
    static bool BrowseForPage(std::string& path, GtkWindow* owner);

private:
    void Mirror();
    void AddTypedText();
    static void OnDestroy(GtkWidget* widget, gpointer self);
    static void OnRealize(GtkWidget* widget, gpointer self);
    static void OnComboChanged(GtkComboBox* combo, gpointer self);
    static gboolean OnEntryKeyPress(GtkWidget* entry, GdkEventKey* event, gpointer self);
    static void OnBrowse(GtkButton* button, gpointer self);

    std::function<void()> m_onChanged;
    AddressHistory m_history;
    GtkWindow* m_owner = nullptr;
    GtkWidget* m_box = nullptr;
    GtkComboBoxText* m_cbAdresse = nullptr;
    bool m_bMirroring = false;
    // The list changed before the combo box was realized: mirrored then.
    bool m_bMirrorPending = false;
};

}  // namespace brevola
