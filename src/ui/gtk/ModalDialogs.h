#pragma once
// The modal dialogs the program has open (message boxes, the about box,
// the file dialog, the print dialog). While one is open the main window
// takes no user input of its own; a close that does not come from the
// user ends them first.
#include <functional>

#include <gtk/gtk.h>

namespace brevola {

// Counts one modal dialog as open for its lifetime; wrap every run of a
// modal dialog in one.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Shows a message-style dialog, gives its OK button the focus (so Enter
// closes it), runs it as a modal dialog and destroys it.
void RunOkDialog(GtkWidget* dialog);

// Whether a modal dialog is open.
bool IsModalDialogOpen();

// Answers every open modal dialog with "Cancel", which ends its run.
// Returns how many were answered.
int CancelModalDialogs();

// Called (on the UI thread) each time the last open modal dialog has
// ended; an empty function removes the listener.
void SetModalDialogsEndedListener(std::function<void()> listener);

}  // namespace brevola
