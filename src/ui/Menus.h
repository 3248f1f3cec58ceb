#pragma once
// Menus 128 (one pane) and 129 (two panes), the toolbars 128, 129, 133 and
// 134, and the accelerators, as data for the window side.
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

inline constexpr int kMenuOnePane = 128;
inline constexpr int kMenuTwoPanes = 129;
inline constexpr int kToolBarOnePane = 128;
inline constexpr int kToolBarTwoPanes = 129;
inline constexpr int kToolBarLeft = 133;
inline constexpr int kToolBarRight = 134;

// A menu item; id 0 is a separator. Text uses '&' for the mnemonic and
// "&&" for a literal '&'.
struct MenuItem {
    int id = 0;
    std::string text;
    bool IsSeparator() const { return id == 0; }
};

struct MenuPopup {
    std::string text;
    std::vector<MenuItem> items;
};

// The popups of menu 128 or 129 in order; empty for another number.
const std::vector<MenuPopup>& MenuDefinition(int menuId);

// The buttons of toolbar 128, 129, 133 or 134 in order, 0 for a separator;
// empty for another number.
const std::vector<int>& ToolBarDefinition(int toolBarId);

// Accelerators of the one-pane layout: F6 -> 57680, Shift+F6 -> 57681.
// The two-pane layout has none.
struct Accelerator {
    bool shift = false;
    int functionKey = 0;  // 6 for F6
    int command = 0;
};
const std::vector<Accelerator>& AcceleratorDefinition(bool twoPanes);

// A menu text with '&' mnemonics in GTK's form: "&x" -> "_x", "&&" -> "&",
// "_" -> "__"; a lone '&' at the end is dropped.
std::string ToGtkMnemonic(std::string_view text);

}  // namespace brevola
