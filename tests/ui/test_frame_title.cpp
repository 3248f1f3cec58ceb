/*
 * Checks FrameTitleText and FrameTitle, which decide what the frame's title bar shows.
 * FrameTitleText maps an empty text to the application title and passes anything else, even a
 * single blank, unchanged. FrameTitle returns a new bar text only when the bar must change and
 * std::nullopt when it stays: with one pane every title report changes it at once, while with two
 * panes each pane's reported title is stored and shown only when that pane is activated.
 */
#include <gtest/gtest.h>

#include "ui/FrameTitle.h"

namespace brevola {
namespace {

TEST(FrameTitleText, EmptyTextShowsTheApplicationTitle)
{
    EXPECT_EQ(FrameTitleText(""), "Brevola");
    EXPECT_EQ(FrameTitleText("Seite"), "Seite");
    EXPECT_EQ(FrameTitleText(" "), " ");
}

TEST(FrameTitle, OnePaneFollowsEveryTitleAtOnce)
{
    FrameTitle title(false);
    EXPECT_EQ(title.OnTitleChange(Pane::Single, "Start"), "Start");
    EXPECT_EQ(title.OnTitleChange(Pane::Single, ""), "Brevola");
    EXPECT_EQ(title.OnTitleChange(Pane::Single, "Zweite"), "Zweite");
    // Activation changes nothing in the one-pane layout.
    EXPECT_EQ(title.OnActivateView(Pane::Single, true), std::nullopt);
}

TEST(FrameTitle, TwoPanesShowTheActivatedPanesStoredTitle)
{
    // true selects the two-pane layout.
    FrameTitle title(true);
    // Before any report the activated pane shows the application title.
    EXPECT_EQ(title.OnActivateView(Pane::Left, true), "Brevola");
    EXPECT_EQ(title.OnTitleChange(Pane::Left, "Links"), std::nullopt);
    EXPECT_EQ(title.OnTitleChange(Pane::Right, "Rechts"), std::nullopt);
    // Left was active: its own change stays invisible until reactivated.
    EXPECT_EQ(title.OnActivateView(Pane::Left, false), std::nullopt);
    // Activating Right shows the 'Rechts' stored while Left was the active pane.
    EXPECT_EQ(title.OnActivateView(Pane::Right, true), "Rechts");
    EXPECT_EQ(title.OnActivateView(Pane::Left, true), "Links");
    EXPECT_EQ(title.OnTitleChange(Pane::Right, "Neu"), std::nullopt);
    EXPECT_EQ(title.OnActivateView(Pane::Right, true), "Neu");
    // StoredTitle returns a pane's last report regardless of which pane is shown.
    EXPECT_EQ(title.StoredTitle(Pane::Left), "Links");
}

TEST(FrameTitle, TwoPanesEmptyReportedTitleShowsApplicationTitle)
{
    // The empty report overwrites the stored 'X', so activation then shows the application title
    // rather than an empty bar.
    FrameTitle title(true);
    title.OnTitleChange(Pane::Right, "X");
    title.OnTitleChange(Pane::Right, "");
    EXPECT_EQ(title.OnActivateView(Pane::Right, true), "Brevola");
}

}  // namespace
}  // namespace brevola
