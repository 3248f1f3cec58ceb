#pragma once
// The about box: version, profile file and the exact call.
#include <string>

#include <gtk/gtk.h>

#include "ui/AboutText.h"

namespace brevola {

class CAboutDlg {
public:
    CAboutDlg(const std::string& exePath, const std::string& cmdLine,
              const std::string& profileFile);
    // Shows the box modally over owner.
    void DoModal(GtkWindow* owner);

    AboutTexts m_texts;
};

// Line breaks as GTK shows them ("\r\n" becomes "\n").
std::string ToGtkLineBreaks(const std::string& text);

}  // namespace brevola
