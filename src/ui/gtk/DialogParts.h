#pragma once
// Small pieces the program's own dialogs share.
#include <string>
#include <utility>
#include <vector>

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

// The signal handlers a dialog object connects to its controls, all with
// the object as their data, so that they can be disconnected together
// before the controls are destroyed.
class DialogSignals {
public:
    explicit DialogSignals(gpointer owner)
        : m_owner(owner)
    {
    }
    DialogSignals(const DialogSignals&) = delete;
    DialogSignals& operator=(const DialogSignals&) = delete;

    void Connect(gpointer instance, const char* signal, GCallback handler);
    // Disconnects every handler connected so far.
    void DisconnectAll();

private:
    gpointer m_owner;
    std::vector<gpointer> m_instances;
};

// Lays out a message-style dialog over owner: not resizable, centred on
// owner (on the screen without one), the icon and the wrapping text side
// by side; selectable: the text can be selected and copied.
void BuildMessageDialog(GtkWidget* dialog, GtkWindow* owner, const char* iconName,
                        const std::string& text, bool selectable);

// Whether the event being handled is a press of an Enter key. (A list
// reports Space and double-clicks as row activations too; only Enter is the
// default button's.)
bool IsEnterKeyEvent();

}  // namespace brevola
