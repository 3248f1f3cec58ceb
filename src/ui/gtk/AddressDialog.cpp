/*
 * Runs the address management dialog: a multi-select list of the stored addresses and a delete
 * button, over an AddressManagement model that decides what the list shows and selects and whether
 * deleting is allowed. Selection changes in the list are passed to the model as row indexes. The
 * delete button asks a yes/no question, tells the model the answer, and rebuilds the list after a
 * "Ja". The result comes from the model only when the dialog ends with OK; any other end gives
 * nullopt. The signals are disconnected after the modal loop, before the dialog's widgets are
 * destroyed.
 */
#include "ui/gtk/AddressDialog.h"

#include "app/BrevolaApp.h"
#include "ui/AddressManagement.h"
#include "ui/gtk/DialogParts.h"
#include "ui/gtk/ModalDialogs.h"

namespace brevola {

namespace {

constexpr const char* kCaption = "Adressenverwaltung";
constexpr const char* kDeleteLabel = "Löschen ...";

// The question before entries are removed: modal over owner, "Nein" and
// "Ja" (the default). Anything but "Ja" (Escape, a close from outside)
// counts as "Nein".
bool AskYesNo(GtkWindow* owner, const std::string& text)
{
    GtkWidget* box = gtk_dialog_new_with_buttons(kAppName, owner, GTK_DIALOG_MODAL, "_Nein",
                                                 GTK_RESPONSE_NO, "_Ja", GTK_RESPONSE_YES, nullptr);
    HeldDialog held(box);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
    BuildMessageDialog(box, owner, "dialog-question", text, false);

    gtk_widget_show_all(box);
    // Focus goes to "Ja", so Enter confirms. When that button is not found, the focus is left as
    // it is.
    if (GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_YES))
        gtk_widget_grab_focus(yes);
    ModalScope modal;
    // Only the "Ja" response counts as yes.
    return gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_YES;
}

// The dialog's widgets over the list without a window, which decides what
// they show.
class AddressDialog {
public:
    // The store has one string column and is created before any widget exists. The object owns
    // this reference, and the destructor releases it.
    explicit AddressDialog(const std::vector<std::string>& addresses)
        : m_model(addresses),
          m_store(gtk_list_store_new(1, G_TYPE_STRING))
    {
    }
    ~AddressDialog() { g_object_unref(m_store); }
    AddressDialog(const AddressDialog&) = delete;
    AddressDialog& operator=(const AddressDialog&) = delete;

    // Builds the controls into dialog.
    void Create(GtkWidget* dialog);
    // Stops listening to the controls; called before they are destroyed.
    void Detach();
    GtkWidget* List() const { return m_list; }
    const AddressManagement& Model() const { return m_model; }

private:
    void FillList();
    void UpdateDeleteButton();
    static void OnSelChange(GtkTreeSelection* selection, gpointer self);
    static void OnDelete(GtkButton* button, gpointer self);
    static void OnRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column,
                               gpointer self);

    AddressManagement m_model;
    GtkListStore* m_store;
    GtkWidget* m_dialog = nullptr;
    GtkWidget* m_list = nullptr;
    GtkTreeSelection* m_selection = nullptr;
    GtkWidget* m_btnDelete = nullptr;
    // The handlers are static and get this object as their data, which they cast back.
    DialogSignals m_signals{this};
    // This flag is set while FillList rebuilds the store, so the selection changes that the
    // rebuild causes are not reported back to the model.
    bool m_bFilling = false;
};

void AddressDialog::Detach()
{
    m_signals.DisconnectAll();
}

void AddressDialog::Create(GtkWidget* dialog)
{
    m_dialog = dialog;
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_set_spacing(GTK_BOX(content), 6);
    gtk_container_set_border_width(GTK_CONTAINER(content), 10);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scroller), 520);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 160);
    gtk_widget_set_hexpand(scroller, TRUE);
    gtk_widget_set_vexpand(scroller, TRUE);

    m_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_list), FALSE);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
        kCaption, gtk_cell_renderer_text_new(), "text", 0, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(m_list), column);
    // Shift and Ctrl select several entries.
    m_selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list));
    // Multiple selection lets one delete remove several entries at once.
    gtk_tree_selection_set_mode(m_selection, GTK_SELECTION_MULTIPLE);
    // Every handler is connected through m_signals, so Detach can drop all of them in one call.
    m_signals.Connect(m_selection, "changed", G_CALLBACK(&AddressDialog::OnSelChange));
    m_signals.Connect(m_list, "row-activated", G_CALLBACK(&AddressDialog::OnRowActivated));
    gtk_container_add(GTK_CONTAINER(scroller), m_list);
    gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    m_btnDelete = gtk_button_new_with_label(kDeleteLabel);
    m_signals.Connect(m_btnDelete, "clicked", G_CALLBACK(&AddressDialog::OnDelete));
    gtk_box_pack_start(GTK_BOX(row), m_btnDelete, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 0);

    // The list is filled last, because FillList uses m_selection and m_btnDelete.
    FillList();
}

void AddressDialog::FillList()
{
    m_bFilling = true;
    // Clearing and refilling the store changes the selection, and OnSelChange ignores those
    // changes while m_bFilling is set.
    gtk_list_store_clear(m_store);
    for (const std::string& entry : m_model.Entries())
        gtk_list_store_insert_with_values(m_store, nullptr, -1, 0, entry.c_str(), -1);
    // The model's selected indexes refer to rows of the refilled list, so they map one to one onto
    // paths.
    for (std::size_t index : m_model.SelectedIndexes()) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(index), -1);
        gtk_tree_selection_select_path(m_selection, path);
        gtk_tree_path_free(path);
    }
    m_bFilling = false;
    // The button is updated once at the end, because OnSelChange returned early throughout the
    // fill.
    UpdateDeleteButton();
}

void AddressDialog::UpdateDeleteButton()
{
    gtk_widget_set_sensitive(m_btnDelete, m_model.DeleteEnabled());
}

void AddressDialog::OnSelChange(GtkTreeSelection* selection, gpointer self)
{
    auto* dlg = static_cast<AddressDialog*>(self);
    if (dlg->m_bFilling)
        return;
    std::vector<std::size_t> selected;
    // The list is flat, so the first index of each selected path is its row. A negative index is
    // skipped.
    GList* rows = gtk_tree_selection_get_selected_rows(selection, nullptr);
    for (GList* it = rows; it != nullptr; it = it->next) {
        const gint* indices = gtk_tree_path_get_indices(static_cast<GtkTreePath*>(it->data));
        if (indices != nullptr && indices[0] >= 0)
            selected.push_back(static_cast<std::size_t>(indices[0]));
    }
    // The selected paths and the list that holds them are freed before the model is told the
    // selection.
    g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    dlg->m_model.OnSelChange(selected);
    dlg->UpdateDeleteButton();
}

void AddressDialog::OnDelete(GtkButton*, gpointer self)
{
    auto* dlg = static_cast<AddressDialog*>(self);
    // Nothing happens when the model does not allow a delete.
    if (!dlg->m_model.DeleteEnabled())
        return;
    const bool yes = AskYesNo(GTK_WINDOW(dlg->m_dialog), dlg->m_model.DeleteQuestion());
    // The model hears the answer either way. The list is rebuilt only after "Ja", because only
    // then has the model's content changed.
    dlg->m_model.OnDelete(yes);
    if (yes)
        dlg->FillList();
}

void AddressDialog::OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer self)
{
    // Enter in the list is the default button's, as everywhere else in the
    // dialog.
    if (IsEnterKeyEvent())
        gtk_window_activate_default(GTK_WINDOW(static_cast<AddressDialog*>(self)->m_dialog));
}

}  // namespace

std::optional<std::vector<std::string>> RunAddressManagementDialog(
    GtkWindow* parent, const std::vector<std::string>& addresses)
{
    AddressDialog dlg(addresses);
    GtkWidget* dialog =
        gtk_dialog_new_with_buttons(kCaption, parent, GTK_DIALOG_MODAL, "Abbrechen",
                                    GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK, nullptr);
    HeldDialog held(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(GTK_WINDOW(dialog),
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    dlg.Create(dialog);
    gtk_widget_show_all(dialog);
    // The focus starts in the list, so the keyboard selects addresses at once.
    gtk_widget_grab_focus(dlg.List());

    int response;
    {
        ModalScope modal;
        // Ends with OK, "Abbrechen", Escape, the close box or a cancel from
        // outside (which also ends an open question first).
        response = gtk_dialog_run(GTK_DIALOG(dialog));
    }
    // The list reports its selection once more while it is destroyed.
    dlg.Detach();
    // Cancel, Escape, the close box and a close from outside all give nullopt, and the model's
    // changes are dropped.
    if (response != GTK_RESPONSE_OK)
        return std::nullopt;
    // OnOK builds the resulting address list from the model.
    return dlg.Model().OnOK();
}

}  // namespace brevola
