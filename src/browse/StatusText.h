#pragma once
// The status bar text for a link under the mouse.
#include <string>

#include "browse/ProgramDefinition.h"

namespace brevola {

// A "prog:" link with a definition gets its Programm, Parameter,
// Arbeitsverzeichnis and Flags appended (each only when not empty) as
//   ' Key="value"'.
// Account and password are never shown. Every other text comes back as
// it is.
std::string BuildLinkStatusText(const Settings& settings, const ExpansionContext& ctx,
                                const std::string& text);

}  // namespace brevola
