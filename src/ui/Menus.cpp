/*
 * Holds the menus, toolbars and accelerators as static tables built on first use and handed out by
 * reference; an unknown menu or toolbar id gets a static empty vector, so the returned reference
 * stays valid in every case. ToGtkMnemonic converts the '&' texts of these items for GTK labels.
 */
#include "ui/Menus.h"

#include "ui/Commands.h"

namespace brevola {

namespace {

// Id 0 with empty text is the separator that MenuItem::IsSeparator recognises.
const MenuItem kSeparator{0, {}};

std::vector<MenuPopup> BuildMenu128()
{
    return {
        {"&Datei",
         {{cmd::kShowSingle, "HTML-Seite anzeigen"},
          {cmd::kBackSingle, "Zurück"},
          {cmd::kForwardSingle, "Vorwärts"},
          {cmd::kHomeSingle, "Startseite (Home)"},
          kSeparator,
          {cmd::kPreviewSingle, "Druckvorschau ..."},
          {cmd::kPrintSingle, "Drucken ..."},
          kSeparator,
          {cmd::kInfoSingle, "Informationen..."},
          kSeparator,
          {cmd::kAdressenverwaltung, "Adressenverwaltung ..."},
          {cmd::kOptions, "Einstellungen ..."},
          kSeparator,
          {cmd::kAppExit, "&Beenden"}}},
        {"&Ansicht",
         {{cmd::kViewToolBar, "&Symbolleiste"}, {cmd::kViewStatusBar, "S&tatusleiste"}}},
        {"&?", {{cmd::kAppAbout, "Inf&o über Brevola..."}}},
    };
}

// The pane block of menu 128's "&Datei" popup with one side's commands, in the same order and with
// separators at the same places, so both pane popups of menu 129 mirror the one-pane menu.
std::vector<MenuItem> PaneItems(int show, int back, int forward, int home, int preview, int print,
                                int info)
{
    return {{show, "HTML-Seite anzeigen"}, {back, "Zurück"}, {forward, "Vorwärts"},
            {home, "Startseite (Home)"},   kSeparator,       {preview, "Druckvorschau ..."},
            {print, "Drucken ..."},        kSeparator,       {info, "Informationen..."}};
}

std::vector<MenuPopup> BuildMenu129()
{
    // Menu 129 keeps only the window-wide entries under "&Datei" and moves the page commands into
    // one popup per pane.
    return {
        {"&Datei",
         {{cmd::kAdressenverwaltung, "Adressenverwaltung ..."},
          {cmd::kOptions, "Einstellungen ..."},
          kSeparator,
          {cmd::kAppExit, "&Beenden"}}},
        {"Linkes Fenster",
         PaneItems(cmd::kShowLeft, cmd::kBackLeft, cmd::kForwardLeft, cmd::kHomeLeft,
                   cmd::kPreviewLeft, cmd::kPrintLeft, cmd::kInfoLeft)},
        {"Rechtes Fenster",
         PaneItems(cmd::kShowRight, cmd::kBackRight, cmd::kForwardRight, cmd::kHomeRight,
                   cmd::kPreviewRight, cmd::kPrintRight, cmd::kInfoRight)},
        {"&Ansicht",
         {{cmd::kViewToolBar, "&Symbolleiste"}, {cmd::kViewStatusBar, "S&tatusleiste"}}},
        {"&?", {{cmd::kAppAbout, "Inf&o über Brevola..."}}},
    };
}

}  // namespace

const std::vector<MenuPopup>& MenuDefinition(int menuId)
{
    // These are built once, on the first call, under the language's guarantee of one-time
    // initialisation of function-local statics.
    static const std::vector<MenuPopup> menu128 = BuildMenu128();
    static const std::vector<MenuPopup> menu129 = BuildMenu129();
    static const std::vector<MenuPopup> none;
    if (menuId == kMenuOnePane)
        return menu128;
    if (menuId == kMenuTwoPanes)
        return menu129;
    return none;
}

const std::vector<int>& ToolBarDefinition(int toolBarId)
{
    // Zeros in these lists are separators; the two-pane toolbar 129 has only window-wide buttons,
    // while the pane buttons are in toolbars 133 and 134.
    static const std::vector<int> bar128 = {cmd::kShowSingle,
                                            cmd::kBackSingle,
                                            cmd::kForwardSingle,
                                            cmd::kHomeSingle,
                                            0,
                                            cmd::kAdressenverwaltung,
                                            cmd::kOptions,
                                            0,
                                            cmd::kAppAbout};
    static const std::vector<int> bar129 = {cmd::kAdressenverwaltung, cmd::kOptions,
                                            cmd::kAppAbout};
    static const std::vector<int> bar133 = {cmd::kShowLeft, cmd::kBackLeft, cmd::kForwardLeft,
                                            cmd::kHomeLeft};
    static const std::vector<int> bar134 = {cmd::kShowRight, cmd::kBackRight, cmd::kForwardRight,
                                            cmd::kHomeRight};
    static const std::vector<int> none;
    switch (toolBarId) {
    case kToolBarOnePane:
        return bar128;
    case kToolBarTwoPanes:
        return bar129;
    case kToolBarLeft:
        return bar133;
    case kToolBarRight:
        return bar134;
    default:
        return none;
    }
}

const std::vector<Accelerator>& AcceleratorDefinition(bool twoPanes)
{
    static const std::vector<Accelerator> onePane = {{false, 6, cmd::kNextPane},
                                                     {true, 6, cmd::kPrevPane}};
    static const std::vector<Accelerator> none;
    // Two panes get an empty list, so no function key maps to a command there.
    return twoPanes ? none : onePane;
}

std::string ToGtkMnemonic(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '&' is checked against the next character first: "&&&x" gives "&" for the pair and
        // then "_x", so "&_x"; "S&tatusleiste" gives "S_tatusleiste".
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else if (i + 1 < text.size()) {
                out += '_';
            }
        } else if (c == '_') {
            // GTK reads one underscore as a mnemonic marker, so a literal one is doubled: "a_b"
            // becomes "a__b".
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace brevola
