// The main window's decisions without a window: a view that records what it
// is asked, pages that record their navigations, real settings files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/AppParts.h"
#include "ui/AddressHistory.h"
#include "ui/FrameController.h"

namespace brevola {
namespace {

using test::IniFiles;
using test::RecordingPage;

// Produces the pane names used in recorded call strings. "?" is reached only for a value outside
// the enum.
const char* PaneName(Pane pane)
{
    switch (pane) {
    case Pane::Single:
        return "single";
    case Pane::Left:
        return "left";
    case Pane::Right:
        return "right";
    }
    return "?";
}

// Stands in for the main window. Each action appends a descriptive string that Take hands out, and
// each query answers from a public field that the test sets beforehand.
class RecordingView : public IFrameView {
public:
    explicit RecordingView(bool twoPanes)
        : m_twoPanes(twoPanes)
    {
    }

    // Returns null for the pane the layout lacks: Single in the two-pane layout, and Left and
    // Right in the one-pane layout. pages is mutable because operator[] inserts a fresh
    // RecordingPage on first access, even inside this const method.
    IPageHost* PageHost(Pane pane) const override
    {
        if (m_twoPanes == (pane == Pane::Single))
            return nullptr;
        return &pages[pane];
    }
    // A pane counts as loaded when it has any entry in documents, whatever its value.
    bool HasDocument(Pane pane) const override { return documents.count(pane) != 0; }
    void FocusPane(Pane pane) override { Add(std::string("focus ") + PaneName(pane)); }
    void ProtectActionSchemes() override { Add("protect"); }
    void SetTitle(const std::string& title) override { Add("title " + title); }
    void SetMessageText(const std::string& text) override { Add("status " + text); }
    void SetWaitCursor(bool on) override { Add(on ? "wait on" : "wait off"); }
    void ShowMessage(const std::string& text) override { Add("message " + text); }
    const AddressHistory* AddressBar() const override { return bar; }
    // True only when a bar is attached and its selection is set.
    bool AddressBarHasSelection() const override { return bar != nullptr && bar->Selection(); }
    // Records the new list's size, then forwards the list to the attached bar so tests can check
    // that the list was replaced.
    void SetAddresses(const std::vector<std::string>& list) override
    {
        Add("set addresses " + std::to_string(list.size()));
        if (bar != nullptr)
            bar->SetAddresses(list);
    }
    void RunPrint(Pane pane) override { Add(std::string("print ") + PaneName(pane)); }
    void RunPrintPreview(Pane pane) override { Add(std::string("preview ") + PaneName(pane)); }
    void RunPageInfo(std::optional<Pane> pane) override
    {
        Add(std::string("info ") + (pane ? PaneName(*pane) : "none"));
    }
    void RunOptions() override { Add("options"); }
    // addressAnswer models the dialog's result: nullopt stands for Cancel, and a list for OK with
    // the edited entries.
    std::optional<std::vector<std::string>> RunAddressManagement(
        const std::vector<std::string>& addresses) override
    {
        Add("address dialog " + std::to_string(addresses.size()));
        return addressAnswer;
    }
    void RunAbout(const AboutInfo& info) override { Add("about " + info.profile); }
    void ToggleBar(FrameBar which) override
    {
        Add(which == FrameBar::ToolBar ? "toggle toolbar" : "toggle statusbar");
    }
    bool ModalDialogOpen() const override { return modalOpen; }
    // Reports how many dialogs were cancelled: one while modalOpen is set, otherwise none.
    int CancelModalDialogs() override
    {
        Add("cancel dialogs");
        return modalOpen ? 1 : 0;
    }
    void PostCloseStep() override { Add("post close"); }
    void GetColumnWidths(int& w0, int& w1) const override
    {
        w0 = widths.first;
        w1 = widths.second;
    }
    std::optional<WindowPlacementInfo> CurrentPlacement() const override { return current; }
    void DestroyTopBars() override { Add("destroy bars"); }
    void DestroyFrame() override { Add("destroy frame"); }

    // Calls since the last Take.
    std::vector<std::string> Take()
    {
        // Swapping with an empty vector clears calls, so each Take sees only the calls made since
        // the previous one.
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    // Keyed by pane and filled on demand by PageHost. Only panes the controller actually asked for
    // appear here.
    mutable std::map<Pane, RecordingPage> pages;
    std::map<Pane, bool> documents;
    AddressHistory* bar = nullptr;
    std::optional<std::vector<std::string>> addressAnswer;
    bool modalOpen = false;
    std::pair<int, int> widths{0, 0};
    std::optional<WindowPlacementInfo> current;

private:
    void Add(const std::string& call) { calls.push_back(call); }
    bool m_twoPanes;
    std::vector<std::string> calls;
};

// A controller over real settings files in a temporary directory.
struct Fixture {
    // The profile is written before the app parts point at the temporary directory's files.
    // controller is an optional so it can be built last, after the context and view it receives
    // are fully set up.
    explicit Fixture(bool twoPanes, const std::string& profile = "")
        : view(twoPanes)
    {
        files.WriteProfile(profile);
        app.m_settings = files.settings;
        app.m_bTwoPanes = twoPanes;
        app.m_strExeDir = files.dir.path().string() + "/";
        app.m_strTempDir = files.dir.path().string() + "/";
        controller.emplace(app.Context(), view);
    }
    IniFiles files{false};
    test::AppParts app;
    RecordingView view;
    std::optional<FrameController> controller;
};

TEST(FrameController, OnePaneShowsEveryTitleAtOnce)
{
    Fixture f(false);
    // OnCreate shows the program name. An empty page title falls back to it.
    f.controller->OnCreate();
    f.controller->OnTitleChange(Pane::Single, "Start");
    f.controller->OnTitleChange(Pane::Single, "");
    EXPECT_EQ(f.view.Take(),
              (std::vector<std::string>{"title Brevola", "title Start", "title Brevola"}));
}

TEST(FrameController, TwoPanesShowTheActivePanesTitle)
{
    Fixture f(true);
    // In the two-pane layout titles are stored per pane and shown only when that pane becomes
    // active.
    f.controller->OnTitleChange(Pane::Left, "Links");
    f.controller->OnTitleChange(Pane::Right, "Rechts");
    EXPECT_TRUE(f.view.Take().empty());  // stored, not shown
    f.controller->OnActivate(Pane::Left);
    f.controller->OnActivate(Pane::Right);
    // The left pane is inactive here, so its new title appears only when it is activated again.
    f.controller->OnTitleChange(Pane::Left, "Links 2");
    f.controller->OnActivate(Pane::Left);
    std::vector<std::string> calls = f.view.Take();
    // Only the first and last titles and the presence of the right pane's title are checked, so
    // other calls may come in between.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "title Links");
    EXPECT_EQ(calls.back(), "title Links 2");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "title Rechts"), calls.end());
    EXPECT_EQ(f.controller->ActivePane(), Pane::Left);
}

TEST(FrameController, CommandsReachTheirPaneOrDialog)
{
    struct Case {
        bool twoPanes;
        int command;
        bool document;
        std::vector<std::string> calls;
        std::string navigation;  // the pane call it makes, if any
    };
    // Print and preview need a loaded document, while info opens even for an empty pane. A command
    // for a pane missing from the layout does nothing. Exit only posts a close step. With one pane
    // there is no other pane for NextPane to go to.
    const std::vector<Case> cases = {
        {false, cmd::kBackSingle, true, {}, "single GoBack"},
        {false, cmd::kHomeSingle, false, {}, "single GoHome"},
        {true, cmd::kForwardRight, true, {}, "right GoForward"},
        {false, cmd::kPrintSingle, true, {"print single"}, ""},
        {false, cmd::kPrintSingle, false, {}, ""},  // nothing loaded: nothing to print
        {true, cmd::kPreviewLeft, true, {"preview left"}, ""},
        {false, cmd::kInfoSingle, false, {"info single"}, ""},  // empty pane still opens
        {true, cmd::kInfoRight, true, {"info right"}, ""},
        {false, cmd::kInfoLeft, true, {}, ""},  // no left pane in this layout
        {true, cmd::kInfoSingle, true, {}, ""},
        {false, cmd::kOptions, false, {"options"}, ""},
        {true, cmd::kViewToolBar, false, {"toggle toolbar"}, ""},
        {true, cmd::kViewStatusBar, false, {"toggle statusbar"}, ""},
        {true, cmd::kAppExit, false, {"post close"}, ""},
        {false, cmd::kNextPane, false, {}, ""},  // one pane: nowhere to go
        {false, 4711, false, {}, ""},            // unknown number
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps recorded calls and settings from carrying over between
        // cases.
        Fixture f(c.twoPanes);
        for (Pane pane : {Pane::Single, Pane::Left, Pane::Right})
            if (c.document)
                f.view.documents[pane] = true;
        f.controller->OnCommand(c.command);
        EXPECT_EQ(f.view.Take(), c.calls) << c.command;
        std::string navigation;
        // std::map orders the pages by Pane, so the joined pane calls come out in a fixed order.
        for (auto& [pane, page] : f.view.pages)
            for (const std::string& call : page.calls)
                navigation += std::string(PaneName(pane)) + " " + call;
        EXPECT_EQ(navigation, c.navigation) << c.command;
    }
}

TEST(FrameController, AboutShowsTheProfileInUse)
{
    Fixture f(false);
    f.controller->OnCommand(cmd::kAppAbout);
    // The About dialog is given the path of the profile file in use.
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"about " + f.files.ProfilePath()}));
}

TEST(FrameController, NextAndPreviousPaneGoToTheOtherPane)
{
    Fixture f(true);
    f.controller->OnActivate(Pane::Left);
    // The first Take discards the calls from activation and the focus change, so only PrevPane's
    // call from the right pane remains to be checked.
    f.view.Take();
    f.controller->OnCommand(cmd::kNextPane);
    f.controller->OnActivate(Pane::Right);
    f.view.Take();
    f.controller->OnCommand(cmd::kPrevPane);
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"focus left"}));
    // F6 is an accelerator of the one-pane layout only.
    EXPECT_FALSE(f.controller->OnFunctionKey(6, false));
    Fixture one(false);
    // The second argument does not change the result for F6, and F7 is not handled.
    EXPECT_TRUE(one.controller->OnFunctionKey(6, false));
    EXPECT_TRUE(one.controller->OnFunctionKey(6, true));
    EXPECT_FALSE(one.controller->OnFunctionKey(7, false));
}

TEST(FrameController, AddressCommandsNeedTheBarAndItsSelection)
{
    Fixture f(false);
    // Without a bar, address management is disabled and its command does nothing.
    EXPECT_FALSE(f.controller->IsCommandEnabled(cmd::kAdressenverwaltung));
    EXPECT_FALSE(f.controller->IsCommandEnabled(cmd::kShowSingle));
    f.controller->OnCommand(cmd::kAdressenverwaltung);
    EXPECT_TRUE(f.view.Take().empty());

    AddressHistory bar;
    f.view.bar = &bar;
    EXPECT_TRUE(f.controller->IsCommandEnabled(cmd::kAdressenverwaltung));
    // An empty bar enables management, but Show still needs a selection, which SetAddresses then
    // provides.
    EXPECT_FALSE(f.controller->IsCommandEnabled(cmd::kShowSingle));
    bar.SetAddresses({"b.htm", "a.htm"});
    EXPECT_TRUE(f.controller->IsCommandEnabled(cmd::kShowSingle));
    f.controller->OnCommand(cmd::kShowSingle);
    ASSERT_EQ(f.view.pages[Pane::Single].calls.size(), 1u);
    // rfind at position 0 checks only the "Navigate2 " prefix, leaving the rest of the address
    // unchecked.
    EXPECT_EQ(f.view.pages[Pane::Single].calls[0].rfind("Navigate2 ", 0), 0u);
}

TEST(FrameController, AddressManagementReplacesTheListOnlyAfterOk)
{
    Fixture f(false);
    AddressHistory bar;
    bar.SetAddresses({"a.htm", "b.htm", "c.htm"});
    f.view.bar = &bar;

    f.view.addressAnswer = std::nullopt;  // Cancel
    f.controller->OnCommand(cmd::kAdressenverwaltung);
    // Cancel still opens the dialog with the three entries but leaves the list as it was.
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"address dialog 3"}));
    EXPECT_EQ(bar.GetCount(), 3u);

    f.view.addressAnswer = std::vector<std::string>{"c.htm"};  // OK after deleting two
    f.controller->OnCommand(cmd::kAdressenverwaltung);
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"address dialog 3", "set addresses 1"}));
    // After OK, the bar holds only the kept entry and it is selected.
    EXPECT_EQ(bar.Entries(), (std::vector<std::string>{"c.htm"}));
    EXPECT_EQ(bar.SelectedText(), "c.htm");
}

TEST(FrameController, CloseRequestsArePostedOnceAndRunOnce)
{
    Fixture f(false);
    // The rectangle is left, top, right, bottom, so 10,20,410,320 is stored as CX=400 and CY=300.
    f.view.current = WindowPlacementInfo{WindowRect{10, 20, 410, 320}, false};
    f.controller->RequestClose();
    // A second request while one is pending posts nothing.
    f.controller->RequestClose();
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"post close"}));
    // The close step destroys the bars before the frame and writes the placement to the profile.
    f.controller->OnCloseStep();
    EXPECT_TRUE(f.controller->IsClosing());
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"destroy bars", "destroy frame"}));
    // The placement the window reported is what the close stored.
    EXPECT_EQ(f.files.Profile(), "[Explorer]\nX=10\nY=20\nCX=400\nCY=300\nMaximize=0\n");
    // Once closing, further close requests of every kind are ignored.
    f.controller->RequestClose();
    f.controller->OnUserClose();
    f.controller->Close();
    EXPECT_TRUE(f.view.Take().empty());
}

TEST(FrameController, TrackedPlacementWinsOverTheWindowsOwnReport)
{
    Fixture f(false);
    f.view.current = WindowPlacementInfo{WindowRect{1, 1, 2, 2}, false};
    // OnGeometry takes x, y, width and height, since 5,6,300,200 is stored unchanged. The geometry
    // reported while maximised is not taken as the normal rectangle. The tracked values replace
    // the view's own 1,1,2,2 report, and Maximize=1 records the state.
    f.controller->SetInitialPlacement(WindowRect{0, 0, 100, 100});
    f.controller->OnGeometry(5, 6, 300, 200);
    f.controller->OnWindowState(true, false);
    f.controller->OnGeometry(0, 0, 1280, 800);  // maximised: not the normal rectangle
    f.controller->Close();
    EXPECT_EQ(f.files.Profile(), "[Explorer]\nX=5\nY=6\nCX=300\nCY=200\nMaximize=1\n");
}

TEST(FrameController, CloseWaitsForOpenModalDialogs)
{
    Fixture f(false);
    f.view.modalOpen = true;
    // A close by the user is refused while a modal dialog is open.
    f.controller->OnUserClose();  // the user's close is refused behind a dialog
    EXPECT_TRUE(f.view.Take().empty());

    f.controller->RequestClose();  // app:ok, a signal: the dialogs end first
    // A requested close is posted, but its step cancels the dialogs instead of closing and waits.
    f.controller->OnCloseStep();
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"post close", "cancel dialogs"}));
    EXPECT_FALSE(f.controller->IsClosing());

    f.view.modalOpen = false;
    // The end of the dialogs reposts the waiting close, and the next step finishes it.
    f.controller->OnModalDialogsEnded();
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"post close"}));
    f.controller->OnCloseStep();
    EXPECT_TRUE(f.controller->IsClosing());
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"destroy bars", "destroy frame"}));

    // A dialog end without a waiting close does nothing.
    f.controller->OnModalDialogsEnded();
    EXPECT_TRUE(f.view.Take().empty());
}

// Nested waits are counted: only the first Begin and the last matching End reach the view, and an
// End at zero is ignored.
TEST(FrameController, WaitCursorFollowsTheOutermostWait)
{
    Fixture f(false);
    f.controller->BeginWaitCursor();
    f.controller->BeginWaitCursor();
    f.controller->EndWaitCursor();
    f.controller->EndWaitCursor();
    f.controller->EndWaitCursor();  // one too many: ignored
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"wait on", "wait off"}));
}

TEST(FrameController, ResetGestureLeavesBorderlessModeAndCloses)
{
    struct Case {
        std::string profile;
        bool leftCtrl;
        bool modal;
        bool consumed;
    };
    // The gesture is consumed only in borderless mode, with the left Ctrl key held and no modal
    // dialog open. It then shows a message, writes Randlos=0 and posts a close. In every other
    // case nothing is called and the profile stays as written.
    const std::vector<Case> cases = {
        {"[Allgemein]\nRandlos=1\n", true, false, true},
        {"[Allgemein]\nRandlos=1\n", false, false, false},  // without the left Ctrl key
        {"[Allgemein]\nRandlos=1\n", true, true, false},    // behind a modal dialog
        {"[Allgemein]\nRandlos=0\n", true, false, false},   // not borderless
    };
    for (const Case& c : cases) {
        Fixture f(false, c.profile);
        f.view.modalOpen = c.modal;
        EXPECT_EQ(f.controller->OnLeftDoubleClick(c.leftCtrl), c.consumed) << c.profile;
        std::vector<std::string> calls = f.view.Take();
        if (c.consumed) {
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].rfind("message ", 0), 0u);
            EXPECT_EQ(calls[1], "post close");
            EXPECT_EQ(f.files.Profile(), "[Allgemein]\nRandlos=0\n");
        } else {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(f.files.Profile(), c.profile);
        }
    }
}

TEST(FrameController, NavigationsPassTheLinkDecision)
{
    Fixture f(false);
    // app:ok closes and is not loaded; a page loads. While only local
    // pages are trusted (the default), the panes are told to refuse the
    // action schemes to the others.
    EXPECT_TRUE(f.controller->OnBeforeNavigate(Pane::Single, "app:ok", NavigationSource{}));
    EXPECT_EQ(f.view.Take(), (std::vector<std::string>{"protect", "post close"}));
    EXPECT_FALSE(
        f.controller->OnBeforeNavigate(Pane::Single, "file:///tmp/a.htm", NavigationSource{}));
    // The panes keep their protection: it is asked for once.
    EXPECT_TRUE(f.view.Take().empty());
    // A pane this layout does not have loads nothing.
    EXPECT_TRUE(
        f.controller->OnBeforeNavigate(Pane::Left, "file:///tmp/a.htm", NavigationSource{}));
}

// The status text for a "prog:" link is expected to name the program configured in that link's
// section of the settings file.
TEST(FrameController, StatusTextNamesTheProgramOfAProgramLink)
{
    Fixture f(false);
    f.app.m_settings.m_strSettingsFile = f.files.SettingsPath();
    f.files.WriteSettings("[prog:Editor]\nProgramm=/usr/bin/editor\n");
    f.controller->OnStatusTextChange("prog:Editor");
    std::vector<std::string> calls = f.view.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("/usr/bin/editor"), std::string::npos) << calls[0];
}

TEST(FrameController, StartLayoutComesFromTheSettings)
{
    Fixture f(true, "[Allgemein]\nRandlos=1\n[Explorer]\nX=3\nY=4\nCX=5\nCY=6\n");
    f.app.m_settings.m_strSettingsFile = f.files.SettingsPath();
    f.files.WriteSettings("[Allgemein]\nMitAdressenZeile=1\n");
    // The layout flag comes from the app parts and borderless mode from the profile. The address
    // bar stays off in borderless mode even though the settings ask for it. The stored rectangle
    // becomes left and right edges: X=3 with CX=5 gives left 3 and right 8.
    FrameLayout layout = f.controller->StartLayout();
    EXPECT_TRUE(layout.twoPanes);
    EXPECT_TRUE(layout.borderless);
    EXPECT_FALSE(layout.addressBar);  // never in borderless mode
    EXPECT_EQ(layout.stored.left, 3);
    EXPECT_EQ(layout.stored.right, 8);
}

}  // namespace
}  // namespace brevola
