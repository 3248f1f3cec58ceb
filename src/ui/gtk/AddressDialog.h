#pragma once
// The dialog "Adressenverwaltung": the address bar's list, from which any
// number of entries can be removed at once.
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace brevola {

// Shows the dialog modally over parent with addresses. OK: the entries to
// keep; Cancel (or a close from outside): nullopt.
std::optional<std::vector<std::string>> RunAddressManagementDialog(
    GtkWindow* parent, const std::vector<std::string>& addresses);

}  // namespace brevola
