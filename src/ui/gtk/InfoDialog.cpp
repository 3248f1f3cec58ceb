#include "ui/gtk/InfoDialog.h"

namespace brevola {

void RunPageInfoDialog(GtkWindow*, CHtmlViewBase*) {}

}  // namespace brevola
