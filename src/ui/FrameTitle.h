#pragma once
// What the main window's title shows, given the panes' title reports.
#include <optional>
#include <string>

#include "ui/Commands.h"

namespace brevola {

// The title for a text: the text itself, or the application title
// ("Brevola") when it is empty.
std::string FrameTitleText(const std::string& text);

// One pane: every title change shows at once. Two panes: a title change is
// only stored in its pane; the window shows a pane's stored title when that
// pane becomes active ("Brevola" while it has none).
class FrameTitle {
public:
    explicit FrameTitle(bool twoPanes)
        : m_bTwoPanes(twoPanes)
    {
    }

    // The title to show after pane reported its document title; nullopt
    // when the window title stays as it is.
    std::optional<std::string> OnTitleChange(Pane pane, const std::string& title);

    // The title to show after pane became (activate) or stopped being the
    // active view; nullopt when the window title stays as it is.
    std::optional<std::string> OnActivateView(Pane pane, bool activate);

    // The last title a pane reported (empty before the first report).
    const std::string& StoredTitle(Pane pane) const;

private:
    bool m_bTwoPanes;
    std::string m_strTitleLeft;
    std::string m_strTitleRight;
    std::string m_strTitleSingle;
};

}  // namespace brevola
