/*
 * Pins down the command table: for each command number, its target pane kind, its action, and its
 * resource string, which holds the status prompt and tooltip joined by a newline. It also checks
 * the enabling rules that depend on the address bar, and routing between the one-pane and two-pane
 * layouts. kCommandTable is the expected data that the table, enabling and routing tests iterate
 * over. ExecuteNavigationCommand is then driven against recording pages to show that Back,
 * Forward, Home and Show reach only a pane of the current layout, and that it returns false for
 * commands it leaves to its caller.
 */
#include <gtest/gtest.h>

#include <set>

#include "UiTestSupport.h"
#include "ui/AddressHistory.h"
#include "ui/Commands.h"
#include "ui/Strings.h"
#include "ui/Tooltips.h"

namespace brevola {
namespace {

using T = CommandTarget;
using A = CommandAction;

// One expected command: its number, target and action, plus the two halves of its resource string.
struct CommandRow {
    int id;
    T target;
    A action;
    const char* prompt;
    const char* tooltip;
};

// Every pane action appears three times, once each for Single, Left and Right. Options has no
// target and address management targets the address bar. The numbers 32786 and 32793 are absent
// and are checked below as unknown.
const CommandRow kCommandTable[] = {
    {32774, T::Single, A::ShowSelected, "HTML-Seite anzeigen", "HTML-Seite anzeigen"},
    {32781, T::Left, A::ShowSelected, "HTML-Seite anzeigen", "HTML-Seite anzeigen"},
    {32785, T::Right, A::ShowSelected, "HTML-Seite anzeigen", "HTML-Seite anzeigen"},
    {32775, T::Single, A::Back, "Zurück", "Zurück"},
    {32778, T::Left, A::Back, "Zurück", "Zurück"},
    {32782, T::Right, A::Back, "Zurück", "Zurück"},
    {32776, T::Single, A::Forward, "Vorwärts", "Vorwärts"},
    {32779, T::Left, A::Forward, "Vorwärts", "Vorwärts"},
    {32783, T::Right, A::Forward, "Vorwärts", "Vorwärts"},
    {32777, T::Single, A::Home, "Startseite (Home)", "Startseite (Home)"},
    {32780, T::Left, A::Home, "Startseite (Home)", "Startseite (Home)"},
    {32784, T::Right, A::Home, "Startseite (Home)", "Startseite (Home)"},
    {32791, T::Single, A::Print, "Diese Seite drucken", "Drucken"},
    {32796, T::Left, A::Print, "Diese Seite drucken", "Drucken"},
    {32797, T::Right, A::Print, "Diese Seite drucken", "Drucken"},
    {32792, T::Single, A::PrintPreview, "Diese Seite in der Druckvorschau anzeigen",
     "Druckvorschau"},
    {32794, T::Left, A::PrintPreview, "Diese Seite in der Druckvorschau anzeigen", "Druckvorschau"},
    {32795, T::Right, A::PrintPreview, "Diese Seite in der Druckvorschau anzeigen",
     "Druckvorschau"},
    {32788, T::Single, A::PageInfo, "Anzeige von Zusatzinformationen", "Informationen"},
    {32789, T::Left, A::PageInfo, "Anzeige von Zusatzinformationen", "Informationen"},
    {32790, T::Right, A::PageInfo, "Anzeige von Zusatzinformationen", "Informationen"},
    {32787, T::None, A::Options, "Einstellen von Optionen", "Einstellungen"},
    {32773, T::AddressBar, A::AddressManagement, "Adressenverwaltung", "Adressenverwaltung"},
};

TEST(CommandTable, TargetActionPromptAndTooltipOfEveryCommand)
{
    for (const CommandRow& row : kCommandTable) {
        SCOPED_TRACE(row.id);
        const CommandInfo* info = FindCommand(row.id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->target, row.target);
        EXPECT_EQ(info->action, row.action);
        // The stored string is prompt, '\n', tooltip. StatusPrompt and TooltipText each return one
        // half, so 32791 gives "Diese Seite drucken" and "Drucken".
        EXPECT_EQ(LoadResourceString(row.id), std::string(row.prompt) + "\n" + row.tooltip);
        EXPECT_EQ(StatusPrompt(row.id), row.prompt);
        EXPECT_EQ(TooltipText(row.id), row.tooltip);
    }
}

// Framework command numbers resolve to actions with no target. Gaps in the numbering and 0 resolve
// to nullptr.
TEST(CommandTable, PlatformCommandsAreKnownWithoutTarget)
{
    const std::pair<int, A> platform[] = {{57664, A::About},         {57665, A::Exit},
                                          {59392, A::ToggleToolBar}, {59393, A::ToggleStatusBar},
                                          {57680, A::NextPane},      {57681, A::PrevPane}};
    for (const auto& [id, action] : platform) {
        SCOPED_TRACE(id);
        const CommandInfo* info = FindCommand(id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->target, T::None);
        EXPECT_EQ(info->action, action);
    }
    EXPECT_EQ(FindCommand(32786), nullptr);
    EXPECT_EQ(FindCommand(32793), nullptr);
    EXPECT_EQ(FindCommand(0), nullptr);
}

TEST(CommandEnabling, ShowNeedsBarAndSelectionManagementNeedsBar)
{
    // The first flag tells whether an address bar exists, the second whether it has a selection.
    const AddressBarState none{false, false};
    const AddressBarState emptyBar{true, false};
    const AddressBarState selected{true, true};
    // The three Show commands need both an address bar and a selection in it.
    for (int id : {32774, 32781, 32785}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(IsCommandEnabled(id, none));
        EXPECT_FALSE(IsCommandEnabled(id, emptyBar));
        EXPECT_TRUE(IsCommandEnabled(id, selected));
    }
    // Address management needs the bar but not a selection.
    EXPECT_FALSE(IsCommandEnabled(32773, none));
    EXPECT_TRUE(IsCommandEnabled(32773, emptyBar));
    EXPECT_TRUE(IsCommandEnabled(32773, selected));
    // All other listed commands stay enabled even without a bar.
    for (const CommandRow& row : kCommandTable) {
        if (row.action == A::ShowSelected || row.action == A::AddressManagement)
            continue;
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(IsCommandEnabled(row.id, none));
    }
    for (int id : {57664, 57665, 59392, 59393, 57680, 57681})
        EXPECT_TRUE(IsCommandEnabled(id, none)) << id;
    // An unknown number is disabled even in the most permissive state.
    EXPECT_FALSE(IsCommandEnabled(12345, selected));
}

// RouteCommand takes the layout as a flag: false for one pane, true for two. A pane command still
// gets a route in the other layout, with runs false and no pane, so it is claimed but does
// nothing. Commands without a pane run in both layouts, and an unknown number gets no route at
// all.
TEST(CommandRouting, PaneCommandsRunOnlyInTheirLayout)
{
    for (const CommandRow& row : kCommandTable) {
        SCOPED_TRACE(row.id);
        const auto one = RouteCommand(row.id, false);
        const auto two = RouteCommand(row.id, true);
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->action, row.action);
        switch (row.target) {
        case T::Single:
            EXPECT_TRUE(one->runs);
            EXPECT_EQ(one->pane, Pane::Single);
            EXPECT_FALSE(two->runs);
            EXPECT_FALSE(two->pane);
            break;
        case T::Left:
        case T::Right:
            EXPECT_FALSE(one->runs);
            EXPECT_FALSE(one->pane);
            EXPECT_TRUE(two->runs);
            EXPECT_EQ(two->pane, row.target == T::Left ? Pane::Left : Pane::Right);
            break;
        case T::None:
        case T::AddressBar:
            EXPECT_TRUE(one->runs);
            EXPECT_TRUE(two->runs);
            EXPECT_FALSE(one->pane);
            EXPECT_FALSE(two->pane);
            break;
        }
    }
    EXPECT_FALSE(RouteCommand(4711, true));
}

// onePane fills only the single slot and twoPanes only the left and right slots. The bar starts
// empty.
struct NavigationFixture : ::testing::Test {
    test::RecordingPage single, left, right;
    PaneSet onePane{&single, nullptr, nullptr};
    PaneSet twoPanes{nullptr, &left, &right};
    AddressHistory bar;
};

// Back, Forward and Home for the single pane use 32775 to 32777. In the two-pane layout, 32778 is
// Back left, 32783 Forward right, 32780 Home left and 32784 Home right, and each page records its
// calls in order.
TEST_F(NavigationFixture, BackForwardHomeGoToTheTargetPane)
{
    EXPECT_TRUE(ExecuteNavigationCommand(32775, false, onePane, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32776, false, onePane, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32777, false, onePane, &bar));
    EXPECT_EQ(single.calls, (std::vector<std::string>{"GoBack", "GoForward", "GoHome"}));

    EXPECT_TRUE(ExecuteNavigationCommand(32778, true, twoPanes, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32783, true, twoPanes, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32780, true, twoPanes, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32784, true, twoPanes, &bar));
    EXPECT_EQ(left.calls, (std::vector<std::string>{"GoBack", "GoHome"}));
    EXPECT_EQ(right.calls, (std::vector<std::string>{"GoForward", "GoHome"}));
}

TEST_F(NavigationFixture, CommandsOfTheOtherLayoutDoNothing)
{
    // Handled (no other handler should act on them), but no pane moves.
    EXPECT_TRUE(ExecuteNavigationCommand(32775, true, twoPanes, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32778, false, onePane, &bar));
    EXPECT_TRUE(ExecuteNavigationCommand(32782, false, onePane, &bar));
    EXPECT_TRUE(single.calls.empty());
    EXPECT_TRUE(left.calls.empty());
    EXPECT_TRUE(right.calls.empty());
    // A missing pane is no error either.
    EXPECT_TRUE(ExecuteNavigationCommand(32778, true, PaneSet{}, &bar));
}

TEST_F(NavigationFixture, ShowLoadsTheSelectedListEntryOnly)
{
    // With no bar or an empty list there is nothing to show, yet the command still counts as
    // handled.
    EXPECT_TRUE(ExecuteNavigationCommand(32781, true, twoPanes, nullptr));
    EXPECT_TRUE(ExecuteNavigationCommand(32781, true, twoPanes, &bar));  // empty list
    EXPECT_TRUE(left.calls.empty());

    bar.AddAddress("b.htm");
    // After these two calls the newest entry is at index 0, since Select(1) below picks "b.htm".
    bar.AddAddress("a.htm");  // selected
    EXPECT_TRUE(ExecuteNavigationCommand(32785, true, twoPanes, &bar));
    EXPECT_EQ(right.calls, (std::vector<std::string>{"Navigate2 a.htm"}));
    // Clearing the selection turns Show into a no-op, so the right pane still has one call.
    bar.Select(std::nullopt);
    EXPECT_TRUE(ExecuteNavigationCommand(32785, true, twoPanes, &bar));
    EXPECT_EQ(right.calls.size(), 1u);
    bar.Select(1);
    EXPECT_TRUE(ExecuteNavigationCommand(32774, false, onePane, &bar));
    EXPECT_EQ(single.calls, (std::vector<std::string>{"Navigate2 b.htm"}));
}

TEST_F(NavigationFixture, OtherCommandsAreLeftToTheCaller)
{
    // Print, preview, info, options, address management, framework commands and unknown numbers
    // all return false and leave the page untouched.
    for (int id : {32791, 32792, 32788, 32787, 32773, 57664, 57665, 59392, 4711})
        EXPECT_FALSE(ExecuteNavigationCommand(id, false, onePane, &bar)) << id;
    EXPECT_TRUE(single.calls.empty());
}

}  // namespace
}  // namespace brevola
