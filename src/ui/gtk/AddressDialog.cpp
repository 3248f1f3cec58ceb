#include "ui/gtk/AddressDialog.h"

namespace brevola {

std::optional<std::vector<std::string>> RunAddressManagementDialog(
    GtkWindow*, const std::vector<std::string>&)
{
    return std::nullopt;
}

}  // namespace brevola
