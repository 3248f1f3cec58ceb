/*
 * Maps each known command number to its target and action through one fixed table, which
 * FindCommand searches linearly. IsCommandEnabled applies the address bar's state to that entry.
 * RouteCommand ties a pane-addressed command to a pane of the current one- or two-pane layout.
 * ExecuteNavigationCommand carries out the show, back, forward and home actions on the pane that
 * the route names. A command whose pane is absent from the layout is still routed but does
 * nothing.
 */
#include "ui/Commands.h"

#include <algorithm>
#include <array>

#include "browse/PageHost.h"
#include "ui/AddressHistory.h"

namespace brevola {

namespace {

using T = CommandTarget;
using A = CommandAction;

// Each command number belongs here at most once: FindCommand returns the first match, and a number
// left out is unknown, hence disabled and never routed.
constexpr std::array kCommands = {
    CommandInfo{cmd::kShowSingle, T::Single, A::ShowSelected},
    CommandInfo{cmd::kShowLeft, T::Left, A::ShowSelected},
    CommandInfo{cmd::kShowRight, T::Right, A::ShowSelected},
    CommandInfo{cmd::kBackSingle, T::Single, A::Back},
    CommandInfo{cmd::kBackLeft, T::Left, A::Back},
    CommandInfo{cmd::kBackRight, T::Right, A::Back},
    CommandInfo{cmd::kForwardSingle, T::Single, A::Forward},
    CommandInfo{cmd::kForwardLeft, T::Left, A::Forward},
    CommandInfo{cmd::kForwardRight, T::Right, A::Forward},
    CommandInfo{cmd::kHomeSingle, T::Single, A::Home},
    CommandInfo{cmd::kHomeLeft, T::Left, A::Home},
    CommandInfo{cmd::kHomeRight, T::Right, A::Home},
    CommandInfo{cmd::kPrintSingle, T::Single, A::Print},
    CommandInfo{cmd::kPrintLeft, T::Left, A::Print},
    CommandInfo{cmd::kPrintRight, T::Right, A::Print},
    CommandInfo{cmd::kPreviewSingle, T::Single, A::PrintPreview},
    CommandInfo{cmd::kPreviewLeft, T::Left, A::PrintPreview},
    CommandInfo{cmd::kPreviewRight, T::Right, A::PrintPreview},
    CommandInfo{cmd::kInfoSingle, T::Single, A::PageInfo},
    CommandInfo{cmd::kInfoLeft, T::Left, A::PageInfo},
    CommandInfo{cmd::kInfoRight, T::Right, A::PageInfo},
    CommandInfo{cmd::kOptions, T::None, A::Options},
    CommandInfo{cmd::kAdressenverwaltung, T::AddressBar, A::AddressManagement},
    CommandInfo{cmd::kAppAbout, T::None, A::About},
    CommandInfo{cmd::kAppExit, T::None, A::Exit},
    CommandInfo{cmd::kViewToolBar, T::None, A::ToggleToolBar},
    CommandInfo{cmd::kViewStatusBar, T::None, A::ToggleStatusBar},
    CommandInfo{cmd::kNextPane, T::None, A::NextPane},
    CommandInfo{cmd::kPrevPane, T::None, A::PrevPane},
};

}  // namespace

const CommandInfo* FindCommand(int id)
{
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [id](const CommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

bool IsCommandEnabled(int id, const AddressBarState& bar)
{
    const CommandInfo* info = FindCommand(id);
    if (info == nullptr)
        return false;
    if (info->action == A::ShowSelected)
        return bar.exists && bar.hasSelection;
    if (info->action == A::AddressManagement)
        return bar.exists;
    return true;
}

std::optional<CommandRoute> RouteCommand(int id, bool twoPanes)
{
    const CommandInfo* info = FindCommand(id);
    if (info == nullptr)
        return std::nullopt;
    // Starts as running without a pane, which stays the result for None and AddressBar targets.
    CommandRoute route{info->action, info->target, std::nullopt, true};
    switch (info->target) {
    case T::Single:
        // A one-pane command in the two-pane layout, or a left or right one in the one-pane
        // layout, gets runs false and no pane.
        if (twoPanes)
            route.runs = false;
        else
            route.pane = Pane::Single;
        break;
    case T::Left:
    case T::Right:
        if (twoPanes)
            route.pane = info->target == T::Left ? Pane::Left : Pane::Right;
        else
            route.runs = false;
        break;
    case T::None:
    case T::AddressBar:
        break;
    }
    return route;
}

IPageHost* PaneSet::Get(Pane pane) const
{
    switch (pane) {
    case Pane::Single:
        return single;
    case Pane::Left:
        return left;
    case Pane::Right:
        return right;
    }
    // Reached only for a value outside the enum's three panes.
    return nullptr;
}

bool ExecuteNavigationCommand(int id, bool twoPanes, const PaneSet& panes,
                              const AddressHistory* addressBar)
{
    const std::optional<CommandRoute> route = RouteCommand(id, twoPanes);
    if (!route)
        return false;
    switch (route->action) {
    case A::ShowSelected:
    case A::Back:
    case A::Forward:
    case A::Home:
        break;
    default:
        return false;
    }
    // Returning true even for a no-op tells the caller the command was handled and needs no other
    // treatment.
    if (!route->runs || !route->pane)
        return true;
    if (route->action == A::ShowSelected) {
        if (addressBar == nullptr)
            return true;
        const std::optional<std::string> text = addressBar->SelectedText();
        if (!text)
            return true;
        // The pane pointer may be null when the view has no page for it; then nothing loads.
        if (IPageHost* view = panes.Get(*route->pane))
            view->Navigate2(*text);
        return true;
    }
    IPageHost* view = panes.Get(*route->pane);
    if (view == nullptr)
        return true;
    // Only Back, Forward and Home can reach this point, so Home is the remaining case.
    if (route->action == A::Back)
        view->GoBack();
    else if (route->action == A::Forward)
        view->GoForward();
    else
        view->GoHome();
    return true;
}

}  // namespace brevola
