/*
 * Turns the panes' title reports into the window title: in one-pane mode a report shows at once,
 * while in two-pane mode reports are only stored per pane and show when OnActivateView activates
 * that pane.
 */
#include "ui/FrameTitle.h"

#include "ui/Strings.h"

namespace brevola {

std::string FrameTitleText(const std::string& text)
{
    if (!text.empty())
        return text;
    return LoadResourceString(ids::kAppTitle).value_or(std::string());
}

std::optional<std::string> FrameTitle::OnTitleChange(Pane pane, const std::string& title)
{
    if (!m_bTwoPanes) {
        if (pane != Pane::Single)
            return std::nullopt;
        m_strTitleSingle = title;
        return FrameTitleText(title);
    }
    // In two-pane mode a Single report matches neither branch and is dropped; e.g. Left reports
    // "A" (nullopt), then OnActivateView(Left, true) gives "A".
    if (pane == Pane::Left)
        m_strTitleLeft = title;
    else if (pane == Pane::Right)
        m_strTitleRight = title;
    return std::nullopt;
}

std::optional<std::string> FrameTitle::OnActivateView(Pane pane, bool activate)
{
    if (!m_bTwoPanes || !activate || pane == Pane::Single)
        return std::nullopt;
    return FrameTitleText(StoredTitle(pane));
}

const std::string& FrameTitle::StoredTitle(Pane pane) const
{
    switch (pane) {
    case Pane::Left:
        return m_strTitleLeft;
    case Pane::Right:
        return m_strTitleRight;
    case Pane::Single:
        break;
    }
    return m_strTitleSingle;
}

}  // namespace brevola
