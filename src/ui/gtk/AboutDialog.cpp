/*
 * Builds and shows the about box with GTK: an icon, the program name with a selectable version
 * label, a short notice, the profile file in a read-only entry and the call in a scrolled,
 * read-only text view. The constructor computes all texts once through BuildAboutTexts, and
 * DoModal only lays them out in a grid and hands the dialog to RunOkDialog. ToGtkLineBreaks
 * prepares the call text for the text view.
 */
#include "ui/gtk/AboutDialog.h"

#include "app/BrevolaApp.h"
#include "ui/gtk/Icons.h"
#include "ui/gtk/ModalDialogs.h"

namespace brevola {

// Drops each '\r' that directly precedes '\n', so "a\r\nb" becomes "a\nb". A lone '\r', or one at
// the very end, is kept.
std::string ToGtkLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound check keeps a '\r' in the last position from reading past the end.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

CAboutDlg::CAboutDlg(const std::string& exePath, const std::string& cmdLine,
                     const std::string& profileFile)
    : m_texts(BuildAboutTexts(exePath, cmdLine, profileFile))
{
}

void CAboutDlg::DoModal(GtkWindow* owner)
{
    GtkWidget* dialog = gtk_dialog_new_with_buttons(kAboutCaption, owner, GTK_DIALOG_MODAL, "OK",
                                                    GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    // The box is centred on the owner when there is one, otherwise on the screen.
    gtk_window_set_position(GTK_WINDOW(dialog),
                            owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);

    // The grid has labels and the icon in column 0 and values in column 1. Its rows are 0 for the
    // name, 1 for the notice, 2 for the profile file and 3 for the call.
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 10);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 10);

    // The icon is optional. Without it, column 0 of rows 0 and 1 stays empty and the rest of the
    // layout is unchanged.
    if (GdkPixbuf* icon = LoadIconPixbuf("brevola", 32, 32)) {
        GtkWidget* image = gtk_image_new_from_pixbuf(icon);
        // The image keeps its own reference to the pixbuf, so the loader's reference is released
        // here.
        g_object_unref(icon);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        // The icon spans rows 0 and 1, beside the name row and the notice.
        gtk_grid_attach(GTK_GRID(grid), image, 0, 0, 1, 2);
    }

    GtkWidget* nameRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    GtkWidget* name = gtk_label_new(kAppName);
    GtkWidget* version = gtk_label_new(m_texts.m_strVersion.c_str());
    gtk_widget_set_name(version, "IDC_VERSION");
    // The version is selectable so it can be copied.
    gtk_label_set_selectable(GTK_LABEL(version), TRUE);
    gtk_box_pack_start(GTK_BOX(nameRow), name, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(nameRow), version, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), nameRow, 1, 0, 1, 1);

    GtkWidget* notice =
        gtk_label_new("Zeigt HTML-Seiten und startet Programme und Dokumente aus ihren Links.");
    gtk_widget_set_halign(notice, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), notice, 1, 1, 1, 1);

    GtkWidget* iniLabel = gtk_label_new("INI-Datei");
    gtk_widget_set_halign(iniLabel, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), iniLabel, 0, 2, 1, 1);
    GtkWidget* ini = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(ini), m_texts.m_strIniDatei.c_str());
    // The entry is not editable, but its text can still be selected and copied.
    gtk_editable_set_editable(GTK_EDITABLE(ini), FALSE);
    gtk_widget_set_hexpand(ini, TRUE);
    gtk_grid_attach(GTK_GRID(grid), ini, 1, 2, 1, 1);

    GtkWidget* callLabel = gtk_label_new("Aufruf");
    gtk_widget_set_halign(callLabel, GTK_ALIGN_START);
    gtk_widget_set_valign(callLabel, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), callLabel, 0, 3, 1, 1);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_widget_set_hexpand(scroller, TRUE);
    gtk_widget_set_vexpand(scroller, TRUE);
    // A fixed size: the box cannot be resized, long calls scroll.
    gtk_widget_set_size_request(scroller, 600, 180);
    GtkWidget* call = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(call), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(call), GTK_WRAP_NONE);
    std::string callText = ToGtkLineBreaks(m_texts.m_strAufruf);
    // A length of -1 makes GTK read the text up to its terminating NUL.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(call)), callText.c_str(), -1);
    gtk_container_add(GTK_CONTAINER(scroller), call);
    gtk_grid_attach(GTK_GRID(grid), scroller, 1, 3, 1, 1);

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_pack_start(GTK_BOX(content), grid, TRUE, TRUE, 0);
    RunOkDialog(dialog);
}

}  // namespace brevola
