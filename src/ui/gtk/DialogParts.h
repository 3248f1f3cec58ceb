#pragma once
// Small pieces the program's own dialogs share.
#include <gtk/gtk.h>

namespace brevola {

// A dialog held for the length of one run and destroyed at its end (also
// when something else destroyed it earlier).
class HeldDialog {
public:
    explicit HeldDialog(GtkWidget* dialog);
    ~HeldDialog();
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

private:
    GtkWidget* m_dialog;
};

// Whether the event being handled is a press of an Enter key. (A list
// reports Space and double-clicks as row activations too; only Enter is the
// default button's.)
bool IsEnterKeyEvent();

}  // namespace brevola
