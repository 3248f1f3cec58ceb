#include "ui/gtk/DialogParts.h"

namespace brevola {

HeldDialog::HeldDialog(GtkWidget* dialog)
    : m_dialog(GTK_WIDGET(g_object_ref(dialog)))
{
}

HeldDialog::~HeldDialog()
{
    gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
}

bool IsEnterKeyEvent()
{
    g_autoptr(GdkEvent) event = gtk_get_current_event();
    if (event == nullptr)
        return false;
    guint keyval = 0;
    return gdk_event_get_event_type(event) == GDK_KEY_PRESS &&
           gdk_event_get_keyval(event, &keyval) &&
           (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter);
}

}  // namespace brevola
