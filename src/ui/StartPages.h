#pragma once
// Which pane loads which start page.
#include <string>
#include <utility>
#include <vector>

#include "ui/Commands.h"

namespace brevola {

// One pane: entry 0 into the single view. Two panes: entry 0 into the left
// pane, entry 1 into the right one. Further entries are ignored; an empty
// or missing list loads nothing.
std::vector<std::pair<Pane, std::string>> PlanStartPages(bool twoPanes,
                                                         const std::vector<std::string>* pages);

// Carries out the plan on the panes that exist (nullptr panes are skipped).
void LoadStartPages(bool twoPanes, const std::vector<std::string>* pages, const PaneSet& panes);

}  // namespace brevola
