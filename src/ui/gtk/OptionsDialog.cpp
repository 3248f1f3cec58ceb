/*
 * Builds the options dialog's widgets on top of an OptionsSheet, which holds every value, decides
 * which buttons are enabled and does the storing. User signals go one way, from the controls into
 * the sheet through the static On* callbacks. ShowGeneral and ShowExtensions copy the sheet back
 * into the controls, with m_bShowing set so the signals this raises are not taken as user input.
 * RunOptionsDialog fixes the order of calls: construct, Create, show, Run, then Detach before the
 * widgets go away. Run loops over gtk_dialog_run, because Apply, and an OK that fails, keep the
 * sheet open.
 */
#include "ui/gtk/OptionsDialog.h"

#include <vector>

#include "ui/OptionsRules.h"
#include "ui/Strings.h"
#include "ui/gtk/MessageBox.h"
#include "ui/gtk/DialogParts.h"
#include "ui/gtk/ModalDialogs.h"

namespace brevola {

namespace {

constexpr const char* kGeneralTab = "Allgemein";
constexpr const char* kLayoutGroup =
    "Fensterdarstellung (wirksam erst nach einem Programmneustart)";
constexpr const char* kOnePane = "Fenster mit einem Anzeigebereich";
constexpr const char* kTwoPanes = "Fenster mit zwei Anzeigebereiche";
constexpr const char* kFullScreen = "Als Vollbild";
constexpr const char* kBorderless = "Randlos (Zurücksetzen mit Strg+Doppelklick)";

constexpr const char* kExtensionTab = "Dateierweiterungen";
constexpr const char* kExtensionNote =
    "Für die unten angegebenen Dateierweiterungen wird das verknüpfte Programm aufgerufen.\n"
    "Die Dateierweiterungen können mit oder ohne Punkt angegeben.\n"
    "Zum Beispiel: .dot oder xls";
constexpr const char* kExtensionLabel = "Dateierweiterung";
constexpr const char* kAdd = "Hinzufügen";
constexpr const char* kDelete = "Löschen";

// A label aligned to the left edge. It is used for the note above the list and for the caption of
// the entry.
GtkWidget* LeftLabel(const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}

// The sheet's widgets over the sheet without windows, which decides what
// they show and what OK and Apply store.
class OptionsDialog {
public:
    // The list store is created with one string column and is owned here. The tree view made in
    // CreateExtensionPage takes its own reference, and the destructor drops this one.
    explicit OptionsDialog(const Settings& settings)
        : m_sheet(settings),
          m_store(gtk_list_store_new(1, G_TYPE_STRING))
    {
    }
    ~OptionsDialog() { g_object_unref(m_store); }
    OptionsDialog(const OptionsDialog&) = delete;
    OptionsDialog& operator=(const OptionsDialog&) = delete;

    // Builds the pages into dialog (its buttons exist already).
    void Create(GtkWidget* dialog);
    // Runs the dialog until OK has stored the pages, or it was cancelled.
    void Run();
    // Stops listening to the controls; called before they are destroyed.
    void Detach();

private:
    GtkWidget* CreateGeneralPage();
    GtkWidget* CreateExtensionPage();
    void ShowGeneral();
    void ShowExtensions();
    void UpdateApply();
    // OK and Apply; false (and the user told why) when nothing was stored.
    bool Store(bool ok);

    static void OnResponse(GtkDialog* dialog, gint response, gpointer self);
    static void OnSwitchPage(GtkNotebook* notebook, GtkWidget* page, guint index, gpointer self);
    static void OnLayoutClicked(GtkButton* button, gpointer self);
    static void OnVollbildClicked(GtkButton* button, gpointer self);
    static void OnRandlosClicked(GtkButton* button, gpointer self);
    static void OnChangeExt(GtkEditable* edit, gpointer self);
    static void OnAdd(GtkButton* button, gpointer self);
    static void OnDelete(GtkButton* button, gpointer self);
    static void OnExtSelection(GtkTreeSelection* selection, gpointer self);
    static void OnRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column,
                               gpointer self);

    OptionsSheet m_sheet;
    GtkListStore* m_store;
    // Set by Create; the dialog whose response Run waits for and the parent of the failure
    // message.
    GtkWidget* m_dialog = nullptr;
    // Null when the dialog has no Apply button; UpdateApply checks for that.
    GtkWidget* m_btnApply = nullptr;
    GtkWidget* m_notebook = nullptr;
    // "Allgemein": the two layout buttons and a hidden third one of their
    // group, active when neither is selected.
    GtkWidget* m_radio[2] = {nullptr, nullptr};
    GtkWidget* m_radioNone = nullptr;
    GtkWidget* m_chkVollbild = nullptr;
    GtkWidget* m_chkRandlos = nullptr;
    // "Dateierweiterungen".
    GtkWidget* m_lbExt = nullptr;
    GtkTreeSelection* m_extSelection = nullptr;
    GtkWidget* m_edtNewExt = nullptr;
    GtkWidget* m_btnAdd = nullptr;
    GtkWidget* m_btnDelete = nullptr;
    // The callbacks cast their user data back to OptionsDialog, so this object must outlive every
    // connection made through m_signals; Detach ends them.
    DialogSignals m_signals{this};
    // Set while the controls are set from the sheet: their signals are not
    // the user's.
    bool m_bShowing = false;
    // A response that ends the sheet came while no run was waiting for it
    // (a close from outside while a message box was open).
    bool m_bEndRequested = false;
};

void OptionsDialog::Detach()
{
    m_signals.DisconnectAll();
}

void OptionsDialog::Create(GtkWidget* dialog)
{
    m_dialog = dialog;
    // May be null, so every use goes through UpdateApply.
    m_btnApply = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_APPLY);

    m_notebook = gtk_notebook_new();
    gtk_container_set_border_width(GTK_CONTAINER(m_notebook), 6);
    gtk_notebook_append_page(GTK_NOTEBOOK(m_notebook), CreateGeneralPage(),
                             gtk_label_new(kGeneralTab));
    gtk_notebook_append_page(GTK_NOTEBOOK(m_notebook), CreateExtensionPage(),
                             gtk_label_new(kExtensionTab));
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_pack_start(GTK_BOX(content), m_notebook, TRUE, TRUE, 0);

    // The sheet opens on "Allgemein", read from the profile already; the
    // other page is read when it is first shown.
    ShowGeneral();
    // Connected only once both pages exist, so OnSwitchPage sees only the switches made after the
    // sheet is built.
    m_signals.Connect(m_notebook, "switch-page", G_CALLBACK(&OptionsDialog::OnSwitchPage));
    m_signals.Connect(dialog, "response", G_CALLBACK(&OptionsDialog::OnResponse));
    // Gives Apply its first state from the sheet before the dialog is shown.
    UpdateApply();
}

GtkWidget* OptionsDialog::CreateGeneralPage()
{
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_set_border_width(GTK_CONTAINER(page), 12);

    GtkWidget* group = gtk_frame_new(kLayoutGroup);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 10);

    m_radio[0] = gtk_radio_button_new_with_label(nullptr, kOnePane);
    m_radio[1] =
        gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(m_radio[0]), kTwoPanes);
    // Has no label and joins the group of the two visible buttons. Making it active is the only
    // way to clear both of them, because a radio group always keeps one member active.
    m_radioNone = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(m_radio[0]));
    // Keeps gtk_widget_show_all in RunOptionsDialog from showing it.
    gtk_widget_set_no_show_all(m_radioNone, TRUE);
    for (GtkWidget* radio : m_radio) {
        // Both buttons share one handler; OnLayoutClicked tells them apart by comparing with
        // m_radio[0].
        m_signals.Connect(radio, "clicked", G_CALLBACK(&OptionsDialog::OnLayoutClicked));
        gtk_box_pack_start(GTK_BOX(box), radio, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(box), m_radioNone, FALSE, FALSE, 0);

    m_chkVollbild = gtk_check_button_new_with_label(kFullScreen);
    m_signals.Connect(m_chkVollbild, "clicked", G_CALLBACK(&OptionsDialog::OnVollbildClicked));
    gtk_widget_set_margin_top(m_chkVollbild, 6);
    gtk_box_pack_start(GTK_BOX(box), m_chkVollbild, FALSE, FALSE, 0);
    m_chkRandlos = gtk_check_button_new_with_label(kBorderless);
    m_signals.Connect(m_chkRandlos, "clicked", G_CALLBACK(&OptionsDialog::OnRandlosClicked));
    gtk_box_pack_start(GTK_BOX(box), m_chkRandlos, FALSE, FALSE, 0);

    gtk_container_add(GTK_CONTAINER(group), box);
    gtk_box_pack_start(GTK_BOX(page), group, FALSE, FALSE, 0);
    return page;
}

GtkWidget* OptionsDialog::CreateExtensionPage()
{
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(page), 12);

    GtkWidget* note = LeftLabel(kExtensionNote);
    gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);
    gtk_box_pack_start(GTK_BOX(page), note, FALSE, FALSE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);

    GtkWidget* listColumn = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scroller), 140);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 180);
    gtk_widget_set_vexpand(scroller, TRUE);
    m_lbExt = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_lbExt), FALSE);
    gtk_tree_view_append_column(
        GTK_TREE_VIEW(m_lbExt),
        gtk_tree_view_column_new_with_attributes(kExtensionTab, gtk_cell_renderer_text_new(),
                                                 "text", 0, nullptr));
    m_extSelection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_lbExt));
    // In browse mode the user cannot clear the selection once a row is chosen. OnExtSelection can
    // still receive "nothing selected", for example while the list is empty.
    gtk_tree_selection_set_mode(m_extSelection, GTK_SELECTION_BROWSE);
    // Selection changes reach the sheet through Select, so OnDelete knows which entry to remove.
    m_signals.Connect(m_extSelection, "changed", G_CALLBACK(&OptionsDialog::OnExtSelection));
    m_signals.Connect(m_lbExt, "row-activated", G_CALLBACK(&OptionsDialog::OnRowActivated));
    gtk_container_add(GTK_CONTAINER(scroller), m_lbExt);
    gtk_box_pack_start(GTK_BOX(listColumn), scroller, TRUE, TRUE, 0);
    m_btnDelete = gtk_button_new_with_label(kDelete);
    gtk_widget_set_halign(m_btnDelete, GTK_ALIGN_START);
    m_signals.Connect(m_btnDelete, "clicked", G_CALLBACK(&OptionsDialog::OnDelete));
    gtk_box_pack_start(GTK_BOX(listColumn), m_btnDelete, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), listColumn, FALSE, FALSE, 0);

    GtkWidget* group = gtk_frame_new(nullptr);
    gtk_widget_set_valign(group, GTK_ALIGN_START);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 10);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
    GtkWidget* label = LeftLabel(kExtensionLabel);
    gtk_grid_attach(GTK_GRID(grid), label, 0, 0, 1, 1);
    m_edtNewExt = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(m_edtNewExt), 14);
    // Enter is the default button's (OK), as in every field of the sheet.
    gtk_entry_set_activates_default(GTK_ENTRY(m_edtNewExt), TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), m_edtNewExt);
    // Fires on every keystroke and also when ShowExtensions rewrites the text; m_bShowing filters
    // out the second case.
    m_signals.Connect(m_edtNewExt, "changed", G_CALLBACK(&OptionsDialog::OnChangeExt));
    gtk_grid_attach(GTK_GRID(grid), m_edtNewExt, 1, 0, 1, 1);
    m_btnAdd = gtk_button_new_with_label(kAdd);
    gtk_widget_set_halign(m_btnAdd, GTK_ALIGN_START);
    m_signals.Connect(m_btnAdd, "clicked", G_CALLBACK(&OptionsDialog::OnAdd));
    gtk_grid_attach(GTK_GRID(grid), m_btnAdd, 1, 1, 1, 1);
    gtk_container_add(GTK_CONTAINER(group), grid);
    gtk_box_pack_start(GTK_BOX(row), group, TRUE, TRUE, 0);

    gtk_box_pack_start(GTK_BOX(page), row, TRUE, TRUE, 0);
    return page;
}

void OptionsDialog::ShowGeneral()
{
    const GeneralOptionsPage& page = m_sheet.General();
    m_bShowing = true;
    const std::optional<int> layout = page.Layout();
    // A layout of 0 selects m_radio[0] and 1 selects m_radio[1]. No layout activates the hidden
    // button, so neither visible one is shown as chosen. Each change emits "clicked", which is
    // ignored while m_bShowing is set.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(layout ? m_radio[*layout] : m_radioNone), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_chkVollbild), page.Vollbild());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_chkRandlos), page.Randlos());
    m_bShowing = false;
}

void OptionsDialog::ShowExtensions()
{
    const ExtensionOptionsPage& page = m_sheet.Extensions();
    m_bShowing = true;
    // Clearing and refilling the store changes the selection. Those "changed" signals arrive while
    // m_bShowing is set, so they do not overwrite the sheet's own selection.
    gtk_list_store_clear(m_store);
    for (const std::string& entry : page.Entries())
        gtk_list_store_insert_with_values(m_store, nullptr, -1, 0, entry.c_str(), -1);
    // The sheet's selection is put back as the cursor and the selected row and scrolled into view.
    // With no selection the list stays unselected.
    if (const std::optional<std::size_t> selected = page.Selection()) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(*selected), -1);
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(m_lbExt), path, nullptr, FALSE);
        gtk_tree_selection_select_path(m_extSelection, path);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(m_lbExt), path, nullptr, FALSE, 0, 0);
        gtk_tree_path_free(path);
    }
    // The entry is rewritten only when its text differs from the sheet's. A redisplay after Delete
    // therefore leaves what the user has typed alone.
    if (gtk_entry_get_text(GTK_ENTRY(m_edtNewExt)) != page.NewExt())
        gtk_entry_set_text(GTK_ENTRY(m_edtNewExt), page.NewExt().c_str());
    gtk_widget_set_sensitive(m_btnAdd, page.AddEnabled());
    gtk_widget_set_sensitive(m_btnDelete, page.DeleteEnabled());
    m_bShowing = false;
}

void OptionsDialog::UpdateApply()
{
    if (m_btnApply != nullptr)
        gtk_widget_set_sensitive(m_btnApply, m_sheet.ApplyEnabled());
}

// ok chooses between the sheet's OK and Apply paths. Apply is updated even after a failure,
// because a failed store can still change what the sheet reports. The message runs modally over
// m_dialog, and Store returns only after the user closes it.
bool OptionsDialog::Store(bool ok)
{
    const bool stored = ok ? m_sheet.OnOK() : m_sheet.OnApply();
    UpdateApply();
    if (!stored) {
        // The file name is the system's and need not be UTF-8.
        g_autofree gchar* text = g_utf8_make_valid(m_sheet.FailureText().c_str(), -1);
        UiMessageBox::RunDialog(GTK_WINDOW(m_dialog), text);
    }
    return stored;
}

void OptionsDialog::Run()
{
    // Counts the sheet as an open modal dialog for the whole loop, including any failure message
    // shown from Store.
    ModalScope modal;
    for (;;) {
        // Runs again after each Apply. For example, Apply followed by OK gives two passes:
        // Store(false), then Store(true) and return. A failed OK loops back to let the user
        // correct the values.
        const int response = gtk_dialog_run(GTK_DIALOG(m_dialog));
        if (response == GTK_RESPONSE_APPLY) {
            Store(false);
        } else if (response == GTK_RESPONSE_OK) {
            if (Store(true))
                return;
        } else {
            // "Abbrechen", Escape, the close box, a cancel from outside.
            return;
        }
        // A cancel from outside that came while the failure was shown.
        if (m_bEndRequested)
            return;
    }
}

// Receives every response, including those that arrive while no gtk_dialog_run is waiting on the
// sheet. Any response other than Apply or OK marks the sheet to end. Run checks this flag after
// Store has returned.
void OptionsDialog::OnResponse(GtkDialog*, gint response, gpointer self)
{
    if (response != GTK_RESPONSE_APPLY && response != GTK_RESPONSE_OK)
        static_cast<OptionsDialog*>(self)->m_bEndRequested = true;
}

void OptionsDialog::OnSwitchPage(GtkNotebook*, GtkWidget*, guint index, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    const int page = static_cast<int>(index);
    // Read before ShowPage, which records the page as shown; checking afterwards would never
    // report a first visit.
    const bool first = !dlg->m_sheet.WasShown(page);
    dlg->m_sheet.ShowPage(page);
    // The extension list is filled only on its first visit. Later switches keep the controls as
    // the user left them.
    if (first && page == OptionsSheet::kExtensionPage)
        dlg->ShowExtensions();
}

void OptionsDialog::OnLayoutClicked(GtkButton* button, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    // The button that lost the selection reports a click as well.
    if (dlg->m_bShowing || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)))
        return;
    // The sheet gets the index of the chosen layout, 0 or 1, never the hidden button. A click on
    // the hidden button is impossible anyway, because it has no handler and is never shown.
    dlg->m_sheet.General().OnLayoutClicked(GTK_WIDGET(button) == dlg->m_radio[0] ? 0 : 1);
    dlg->UpdateApply();
}

void OptionsDialog::OnVollbildClicked(GtkButton* button, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    if (dlg->m_bShowing)
        return;
    // The check box's new state is passed on, and Apply is updated to match.
    dlg->m_sheet.General().OnVollbildClicked(
        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)));
    dlg->UpdateApply();
}

void OptionsDialog::OnRandlosClicked(GtkButton* button, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    if (dlg->m_bShowing)
        return;
    dlg->m_sheet.General().OnRandlosClicked(
        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)));
    dlg->UpdateApply();
}

void OptionsDialog::OnChangeExt(GtkEditable* edit, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    if (dlg->m_bShowing)
        return;
    // Only Add depends on the typed text. Apply is not updated here, because the text counts only
    // once Add has put it into the list.
    dlg->m_sheet.Extensions().OnChangeExt(gtk_entry_get_text(GTK_ENTRY(edit)));
    gtk_widget_set_sensitive(dlg->m_btnAdd, dlg->m_sheet.Extensions().AddEnabled());
}

void OptionsDialog::OnAdd(GtkButton*, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    // When the sheet rejects the entry nothing has changed, so neither the list nor Apply is
    // redrawn.
    if (!dlg->m_sheet.Extensions().OnAdd())
        return;
    dlg->ShowExtensions();
    dlg->UpdateApply();
}

void OptionsDialog::OnDelete(GtkButton*, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    // The list is redrawn in every case, because the sheet decides which row, if any, is selected
    // after the delete.
    dlg->m_sheet.Extensions().OnDelete();
    dlg->ShowExtensions();
    dlg->UpdateApply();
}

void OptionsDialog::OnExtSelection(GtkTreeSelection* selection, gpointer self)
{
    auto* dlg = static_cast<OptionsDialog*>(self);
    if (dlg->m_bShowing)
        return;
    std::optional<std::size_t> index;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // The list is flat, so the first index of the path is the row number. Row 2 becomes Select(2),
    // and no selected row becomes Select(nullopt).
    if (gtk_tree_selection_get_selected(selection, &model, &iter)) {
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        const gint* indices = gtk_tree_path_get_indices(path);
        if (indices != nullptr && indices[0] >= 0)
            index = static_cast<std::size_t>(indices[0]);
        gtk_tree_path_free(path);
    }
    dlg->m_sheet.Extensions().Select(index);
}

void OptionsDialog::OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer self)
{
    // Enter in the list is the default button's (OK).
    if (IsEnterKeyEvent())
        gtk_window_activate_default(GTK_WINDOW(static_cast<OptionsDialog*>(self)->m_dialog));
}

}  // namespace

void RunOptionsDialog(GtkWindow* parent, const Settings& settings)
{
    // "Einstellungen" is used when the resource string cannot be loaded.
    const std::string caption = LoadResourceString(ids::kOptionsCaption).value_or("Einstellungen");
    // Declared before the dialog widget and held, so it is destroyed after them. That is why
    // Detach has to run before the function returns.
    OptionsDialog dlg(settings);
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        caption.c_str(), parent, GTK_DIALOG_MODAL, "Übernehmen", GTK_RESPONSE_APPLY, "Abbrechen",
        GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK, nullptr);
    HeldDialog held(dialog);
    // With OK as the default response, Enter in the entry (which activates the default) or in the
    // list ends in OK.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    // Centred over the parent when there is one, otherwise on the screen.
    gtk_window_set_position(GTK_WINDOW(dialog),
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    dlg.Create(dialog);
    // Shows every page widget except m_radioNone, which is marked no-show-all.
    gtk_widget_show_all(dialog);
    dlg.Run();
    // The list reports its selection once more while it is destroyed.
    dlg.Detach();
}

}  // namespace brevola
