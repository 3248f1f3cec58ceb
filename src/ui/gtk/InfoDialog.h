#pragma once
// The dialog "Informationen": the page records of one pane as text.
#include <gtk/gtk.h>

#include "ui/gtk/HtmlView.h"

namespace brevola {

// Shows the dialog modally over parent for the page of view (none: an
// empty text) and returns when it has ended.
void RunPageInfoDialog(GtkWindow* parent, CHtmlViewBase* view);

}  // namespace brevola
