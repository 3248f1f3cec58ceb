/*
 * Maps the start page list to panes, then asks each existing pane's host to navigate.
 */
#include "ui/StartPages.h"

#include "browse/PageHost.h"

namespace brevola {

std::vector<std::pair<Pane, std::string>> PlanStartPages(bool twoPanes,
                                                         const std::vector<std::string>* pages)
{
    std::vector<std::pair<Pane, std::string>> plan;
    if (pages == nullptr || pages->empty())
        return plan;
    // Example: with two panes and the list {a}, only the left pane gets a page, and the right one
    // stays as it is.
    if (twoPanes) {
        plan.emplace_back(Pane::Left, (*pages)[0]);
        if (pages->size() >= 2)
            plan.emplace_back(Pane::Right, (*pages)[1]);
    } else {
        plan.emplace_back(Pane::Single, (*pages)[0]);
    }
    return plan;
}

void LoadStartPages(bool twoPanes, const std::vector<std::string>* pages, const PaneSet& panes)
{
    for (const auto& [pane, url] : PlanStartPages(twoPanes, pages)) {
        // Panes that PaneSet::Get does not return are skipped; the rest of the plan still runs.
        if (IPageHost* view = panes.Get(pane))
            view->Navigate2(url);
    }
}

}  // namespace brevola
