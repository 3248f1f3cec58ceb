#pragma once
// The frame's command numbers, what each command does and to which pane it
// goes, when it is enabled, and the routing of a command to a pane of the
// current layout.
#include <optional>

namespace brevola {

class IPageHost;
class AddressHistory;

namespace cmd {
inline constexpr int kAdressenverwaltung = 32773;  // address management dialog
inline constexpr int kShowSingle = 32774;          // "HTML-Seite anzeigen", one pane
inline constexpr int kBackSingle = 32775;
inline constexpr int kForwardSingle = 32776;
inline constexpr int kHomeSingle = 32777;
inline constexpr int kBackLeft = 32778;
inline constexpr int kForwardLeft = 32779;
inline constexpr int kHomeLeft = 32780;
inline constexpr int kShowLeft = 32781;
inline constexpr int kBackRight = 32782;
inline constexpr int kForwardRight = 32783;
inline constexpr int kHomeRight = 32784;
inline constexpr int kShowRight = 32785;
inline constexpr int kOptions = 32787;
inline constexpr int kInfoSingle = 32788;
inline constexpr int kInfoLeft = 32789;
inline constexpr int kInfoRight = 32790;
inline constexpr int kPrintSingle = 32791;
inline constexpr int kPreviewSingle = 32792;
inline constexpr int kPreviewLeft = 32794;
inline constexpr int kPreviewRight = 32795;
inline constexpr int kPrintLeft = 32796;
inline constexpr int kPrintRight = 32797;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kNextPane = 57680;
inline constexpr int kPrevPane = 57681;
inline constexpr int kViewToolBar = 59392;
inline constexpr int kViewStatusBar = 59393;
}  // namespace cmd

// Which thing a command is addressed to.
enum class CommandTarget { None, Single, Left, Right, AddressBar };

// The panes of the two layouts: Single in the one-pane layout, Left and
// Right in the two-pane layout.
enum class Pane { Single, Left, Right };

enum class CommandAction {
    ShowSelected,  // load the address bar's selected entry
    Back,
    Forward,
    Home,
    Print,
    PrintPreview,
    PageInfo,           // page information dialog
    Options,            // options sheet (caption string 1001)
    AddressManagement,  // address management dialog
    About,
    Exit,             // close the main window
    ToggleToolBar,    // show or hide the main toolbar
    ToggleStatusBar,  // show or hide the status bar
    NextPane,         // move the focus to the next pane
    PrevPane,
};

struct CommandInfo {
    int id;
    CommandTarget target;
    CommandAction action;
};

// The command with this number; nullptr for an unknown number.
const CommandInfo* FindCommand(int id);

// What the address bar looks like for the enabling rules.
struct AddressBarState {
    bool exists = false;        // the bar has a window
    bool hasSelection = false;  // its list has a selected entry
};

// 32774/32781/32785: bar exists and has a selected entry. 32773: bar
// exists. Every other known command is always enabled; an unknown number
// is disabled.
bool IsCommandEnabled(int id, const AddressBarState& bar);

// A command routed to the current layout.
struct CommandRoute {
    CommandAction action;
    CommandTarget target;
    // The pane the command goes to (Single/Left/Right targets only); empty
    // when the layout has no such pane, which makes the command a no-op.
    std::optional<Pane> pane;
    // False when the command is addressed to a pane that does not exist in
    // this layout: do nothing.
    bool runs = true;
};

// nullopt for an unknown command number.
std::optional<CommandRoute> RouteCommand(int id, bool twoPanes);

// The pages of the current layout; a pane that does not exist is nullptr.
struct PaneSet {
    IPageHost* single = nullptr;
    IPageHost* left = nullptr;
    IPageHost* right = nullptr;
    IPageHost* Get(Pane pane) const;
};

// Runs the navigation commands (show selected page, back, forward, home)
// on their pane: "show" loads the address bar's selected list entry
// (nothing without a bar or a selection). Returns true when id is one of
// these commands (whether or not anything happened), false for every other
// command, which the caller handles.
bool ExecuteNavigationCommand(int id, bool twoPanes, const PaneSet& panes,
                              const AddressHistory* addressBar);

}  // namespace brevola
