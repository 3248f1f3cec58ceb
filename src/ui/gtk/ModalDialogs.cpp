/*
 * Counts open modal dialogs through ModalScope objects. When the count drops back to zero, the
 * listener set by SetModalDialogsEndedListener is called. CancelModalDialogs answers every visible
 * modal GtkDialog with cancel, so each gtk_dialog_run returns. RunOkDialog shows a dialog, focuses
 * its OK button and runs it inside a scope.
 */
#include "ui/gtk/ModalDialogs.h"

#include <utility>

namespace brevola {

namespace {

int g_openModals = 0;

std::function<void()>& EndedListener()
{
    static std::function<void()> listener;
    return listener;
}

}  // namespace

ModalScope::ModalScope()
{
    ++g_openModals;
}

ModalScope::~ModalScope()
{
    // The listener fires only on the step from one open dialog to none, not on every close.
    if (--g_openModals == 0 && EndedListener()) {
        // A copy: the listener may replace itself.
        std::function<void()> listener = EndedListener();
        listener();
    }
}

bool IsModalDialogOpen()
{
    return g_openModals > 0;
}

int CancelModalDialogs()
{
    int answered = 0;
    GList* toplevels = gtk_window_list_toplevels();
    // Held while answering: an answer may destroy windows.
    for (GList* it = toplevels; it != nullptr; it = it->next)
        g_object_ref(it->data);
    for (GList* it = toplevels; it != nullptr; it = it->next) {
        GtkWindow* window = GTK_WINDOW(it->data);
        if (GTK_IS_DIALOG(window) && gtk_window_get_modal(window) &&
            gtk_widget_get_visible(GTK_WIDGET(window))) {
            // The response makes a gtk_dialog_run waiting on this dialog return.
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
            ++answered;
        }
    }
    g_list_free_full(toplevels, g_object_unref);
    return answered;
}

void SetModalDialogsEndedListener(std::function<void()> listener)
{
    EndedListener() = std::move(listener);
}

void RunOkDialog(GtkWidget* dialog)
{
    gtk_widget_show_all(dialog);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK))
        gtk_widget_grab_focus(ok);
    // The scope ends after gtk_widget_destroy, so a listener called from it finds the dialog
    // already gone.
    ModalScope modal;
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace brevola
