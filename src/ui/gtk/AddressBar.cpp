#include "ui/gtk/AddressBar.h"

#include <gdk/gdkkeysyms.h>

#include "ui/BrowseFilters.h"
#include "ui/gtk/ModalDialogs.h"

namespace brevola {

namespace {

gboolean MatchesFilter(const GtkFileFilterInfo* info, gpointer data)
{
    const auto* filter = static_cast<const BrowseFilter*>(data);
    return info->display_name != nullptr && MatchesFilePattern(filter->pattern, info->display_name);
}

}  // namespace

CDialogBarAdresse::CDialogBarAdresse(std::function<void()> onChanged)
    : m_onChanged(std::move(onChanged))
{
}

CDialogBarAdresse::~CDialogBarAdresse()
{
    if (m_box != nullptr)
        g_signal_handlers_disconnect_by_data(m_box, this);
}

GtkWidget* CDialogBarAdresse::Create(GtkWindow* owner)
{
    m_owner = owner;
    m_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_container_set_border_width(GTK_CONTAINER(m_box), 2);

    m_cbAdresse = GTK_COMBO_BOX_TEXT(gtk_combo_box_text_new_with_entry());
    // The list drops down as a list view, which draws only the rows in
    // sight; the menu form builds a menu item for every entry whenever the
    // list is set, which a history of thousands of addresses cannot afford.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "combobox { -GtkComboBox-appears-as-list: true; }", -1,
                                    nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(m_cbAdresse)),
                                   GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_widget_set_hexpand(GTK_WIDGET(m_cbAdresse), TRUE);
    gtk_box_pack_start(GTK_BOX(m_box), GTK_WIDGET(m_cbAdresse), TRUE, TRUE, 0);

    GtkWidget* browse = gtk_button_new_with_label("...");
    gtk_box_pack_start(GTK_BOX(m_box), browse, FALSE, FALSE, 0);

    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(m_cbAdresse));
    g_signal_connect(m_cbAdresse, "changed", G_CALLBACK(&CDialogBarAdresse::OnComboChanged), this);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(&CDialogBarAdresse::OnEntryKeyPress),
                     this);
    g_signal_connect(browse, "clicked", G_CALLBACK(&CDialogBarAdresse::OnBrowse), this);
    g_signal_connect(m_box, "destroy", G_CALLBACK(&CDialogBarAdresse::OnDestroy), this);
    g_signal_connect_after(m_cbAdresse, "realize", G_CALLBACK(&CDialogBarAdresse::OnRealize), this);
    return m_box;
}

void CDialogBarAdresse::OnDestroy(GtkWidget*, gpointer self)
{
    auto* bar = static_cast<CDialogBarAdresse*>(self);
    bar->m_box = nullptr;
    bar->m_cbAdresse = nullptr;
}

void CDialogBarAdresse::OnRealize(GtkWidget*, gpointer self)
{
    auto* bar = static_cast<CDialogBarAdresse*>(self);
    if (bar->m_bMirrorPending)
        bar->Mirror();
}

void CDialogBarAdresse::Mirror()
{
    if (m_cbAdresse == nullptr)
        return;
    // Until the combo box is realized its style (the list form of the drop
    // down) is not settled, and a model set now would be built into a menu
    // first: the list is handed over once it is realized.
    if (!gtk_widget_get_realized(GTK_WIDGET(m_cbAdresse))) {
        m_bMirrorPending = true;
        return;
    }
    m_bMirrorPending = false;
    m_bMirroring = true;
    // A new model, filled while no view watches it and attached once: one
    // append per entry to the attached model costs each time as much as
    // the list is long.
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    for (const std::string& entry : m_history.Entries())
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, entry.c_str(), -1);
    gtk_combo_box_set_model(GTK_COMBO_BOX(m_cbAdresse), GTK_TREE_MODEL(store));
    g_object_unref(store);
    auto selection = m_history.Selection();
    gtk_combo_box_set_active(GTK_COMBO_BOX(m_cbAdresse),
                             selection ? static_cast<gint>(*selection) : -1);
    if (!selection) {
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(m_cbAdresse));
        gtk_entry_set_text(GTK_ENTRY(entry), "");
    }
    m_bMirroring = false;
    if (m_onChanged)
        m_onChanged();
}

void CDialogBarAdresse::LoadAddresses(const Settings& settings)
{
    m_history.LoadAddresses(settings);
    Mirror();
}

void CDialogBarAdresse::AddAddress(const std::string& text)
{
    const std::size_t before = m_history.GetCount();
    const std::size_t index = m_history.AddAddress(text);
    // The list shown so far is the history before the address: one row
    // goes in where it belongs (or none), instead of a new list of all.
    GtkTreeModel* model = m_cbAdresse != nullptr && !m_bMirrorPending &&
                                  gtk_widget_get_realized(GTK_WIDGET(m_cbAdresse))
                              ? gtk_combo_box_get_model(GTK_COMBO_BOX(m_cbAdresse))
                              : nullptr;
    if (model == nullptr || !GTK_IS_LIST_STORE(model) ||
        static_cast<std::size_t>(gtk_tree_model_iter_n_children(model, nullptr)) != before) {
        Mirror();
        return;
    }
    m_bMirroring = true;
    if (m_history.GetCount() != before)
        gtk_list_store_insert_with_values(GTK_LIST_STORE(model), nullptr, static_cast<gint>(index),
                                          0, m_history.Entries()[index].c_str(), -1);
    gtk_combo_box_set_active(GTK_COMBO_BOX(m_cbAdresse), static_cast<gint>(index));
    m_bMirroring = false;
    if (m_onChanged)
        m_onChanged();
}

void CDialogBarAdresse::SetAddresses(const std::vector<std::string>& list)
{
    if (!Exists())
        return;
    m_history.SetAddresses(list);
    Mirror();
}

void CDialogBarAdresse::FillAddressList(std::vector<std::string>& out) const
{
    if (Exists())
        m_history.FillAddressList(out);
}

void CDialogBarAdresse::ClearEditText()
{
    if (m_cbAdresse == nullptr)
        return;
    gtk_combo_box_popdown(GTK_COMBO_BOX(m_cbAdresse));
    // "changed" drops the selection of the list as typing does.
    gtk_combo_box_set_active(GTK_COMBO_BOX(m_cbAdresse), -1);
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(m_cbAdresse));
    gtk_entry_set_text(GTK_ENTRY(entry), "");
}

void CDialogBarAdresse::AddTypedText()
{
    if (m_cbAdresse == nullptr)
        return;
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(m_cbAdresse));
    std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
    AddAddress(text);
}

void CDialogBarAdresse::OnComboChanged(GtkComboBox* combo, gpointer self)
{
    auto* bar = static_cast<CDialogBarAdresse*>(self);
    if (bar->m_bMirroring)
        return;
    gint active = gtk_combo_box_get_active(combo);
    if (active >= 0)
        bar->m_history.Select(static_cast<std::size_t>(active));
    else
        bar->m_history.Select(std::nullopt);  // the user is typing
    if (bar->m_onChanged)
        bar->m_onChanged();
}

gboolean CDialogBarAdresse::OnEntryKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* bar = static_cast<CDialogBarAdresse*>(self);
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        bar->AddTypedText();
        break;
    default:
        break;
    }
    return FALSE;  // the key still does its usual job
}

bool CDialogBarAdresse::BrowseForPage(std::string& path, GtkWindow* owner)
{
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new("Öffnen", owner, GTK_FILE_CHOOSER_ACTION_OPEN, "_Abbrechen",
                                    GTK_RESPONSE_CANCEL, "_Öffnen", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkFileFilter* first = nullptr;
    for (const BrowseFilter& f : PageBrowseFilters()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name);
        // Names match in any case ("SEITE.HTM" is a page too).
        gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, &MatchesFilter,
                                   const_cast<BrowseFilter*>(&f), nullptr);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        if (first == nullptr)
            first = filter;
    }
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), first);
    if (!path.empty())
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());

    bool chosen = false;
    ModalScope modal;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (file != nullptr) {
            path = file;
            g_free(file);
            chosen = true;
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

void CDialogBarAdresse::OnBrowse(GtkButton*, gpointer self)
{
    auto* bar = static_cast<CDialogBarAdresse*>(self);
    std::string path;
    if (BrowseForPage(path, bar->m_owner) && bar->Exists())
        bar->AddAddress(path);
}

}  // namespace brevola
