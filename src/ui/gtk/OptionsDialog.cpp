#include "ui/gtk/OptionsDialog.h"

namespace brevola {

void RunOptionsDialog(GtkWindow*, const Settings&) {}

}  // namespace brevola
