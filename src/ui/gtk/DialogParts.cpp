/*
 * Implements the shared dialog helpers. HeldDialog takes its own reference to the widget, so its
 * destructor can destroy and release it even if the widget was already destroyed. DialogSignals
 * connects each handler with the owner as its data and records the instance, so DisconnectAll can
 * remove them by that data. BuildMessageDialog fills the dialog's content area with an icon and a
 * wrapping label, and IsEnterKeyEvent inspects the event GTK is currently handling.
 */
#include "ui/gtk/DialogParts.h"

namespace brevola {

// The extra reference keeps the widget object alive after an earlier destroy, so the destructor
// still acts on valid memory.
HeldDialog::HeldDialog(GtkWidget* dialog)
    : m_dialog(GTK_WIDGET(g_object_ref(dialog)))
{
}

HeldDialog::~HeldDialog()
{
    // Destroy first, then drop the constructor's reference; reversing the order could free the
    // widget before the destroy call.
    gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
}

void DialogSignals::Connect(gpointer instance, const char* signal, GCallback handler)
{
    g_signal_connect(instance, signal, handler, m_owner);
    // Each call appends, so an instance connected twice is listed twice; the second disconnect by
    // data simply finds nothing left.
    m_instances.push_back(instance);
}

void DialogSignals::DisconnectAll()
{
    for (gpointer instance : m_instances)
        g_signal_handlers_disconnect_by_data(instance, m_owner);
    // Emptying the list lets the same object connect afresh afterwards.
    m_instances.clear();
}

void BuildMessageDialog(GtkWidget* dialog, GtkWindow* owner, const char* iconName,
                        const std::string& text, bool selectable)
{
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog),
                            owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    GtkWidget* icon = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
    if (selectable)
        gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE,
                       0);
}

bool IsEnterKeyEvent()
{
    // g_autoptr frees the copy of the event; nullptr when no event is being handled at the moment
    // of the call.
    g_autoptr(GdkEvent) event = gtk_get_current_event();
    if (event == nullptr)
        return false;
    guint keyval = 0;
    // Return, keypad Enter and ISO Enter all count; any other key or event type gives false.
    return gdk_event_get_event_type(event) == GDK_KEY_PRESS &&
           gdk_event_get_keyval(event, &keyval) &&
           (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter);
}

}  // namespace brevola
