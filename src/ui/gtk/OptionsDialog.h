#pragma once
// The options sheet "Einstellungen" with its pages "Allgemein" and
// "Dateierweiterungen"; it reads and writes the profile file.
#include <gtk/gtk.h>

#include "app/Settings.h"

namespace brevola {

// Shows the sheet modally over parent and returns when it has ended.
void RunOptionsDialog(GtkWindow* parent, const Settings& settings);

}  // namespace brevola
