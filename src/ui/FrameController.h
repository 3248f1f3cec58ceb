#pragma once
// The main window's logic without a toolkit: it owns the services the
// links need (launcher and dispatcher), decides what every pane event,
// command and input means, keeps the title and the placement, and runs the
// close. The window (IFrameView) turns its toolkit's signals into calls
// here and carries out what it is asked.
#include <optional>
#include <string>
#include <vector>

#include "app/BrevolaApp.h"
#include "browse/FrameHost.h"
#include "browse/Launcher.h"
#include "browse/LinkDispatcher.h"
#include "ui/Commands.h"
#include "ui/FrameTitle.h"
#include "ui/FrameView.h"
#include "ui/WindowPlacement.h"

namespace brevola {

// The window's shape at start, from the settings.
struct FrameLayout {
    bool twoPanes = true;
    bool borderless = false;
    bool addressBar = false;  // never in borderless mode
    WindowRect stored;        // the stored placement ("Explorer")
};

class FrameController final : public IFrameHost, public IPaneEvents, private IFrameClose {
public:
    FrameController(AppContext context, IFrameView& view);
    ~FrameController() override;
    FrameController(const FrameController&) = delete;
    FrameController& operator=(const FrameController&) = delete;

    bool TwoPanes() const override { return m_bTwoPanes; }
    const Settings& GetSettings() const { return m_ctx.settings; }
    const AppContext& Context() const { return m_ctx; }

    // --- Start
    FrameLayout StartLayout() const;
    // The title before any page has one ("Brevola").
    void OnCreate();
    // Loads the start pages into the panes of the layout.
    void LoadStartPages(const std::vector<std::string>& pages);

    // --- What the panes report
    // Before a navigation of pane: true cancels it (the pane keeps its
    // page).
    bool OnBeforeNavigate(Pane pane, const std::string& url,
                          const NavigationSource& source) override;
    // A pane's start page, as asked for and as loaded.
    void OnStartPage(const std::string& uri) override;
    void OnStatusTextChange(const std::string& text) override;
    void OnTitleChange(Pane pane, const std::string& title) override;
    // The pane got the keyboard focus: it is the active pane now.
    void OnActivate(Pane pane) override;
    std::optional<Pane> ActivePane() const { return m_active; }

    // --- Commands
    // Whether command id is enabled now.
    bool IsCommandEnabled(int id) const;
    // Runs a command of the menus, toolbars or accelerators.
    void OnCommand(int id);
    // A function key (1 to 12) with or without Shift: true when it is an
    // accelerator (its command has run).
    bool OnFunctionKey(int number, bool shift);
    // The status bar's prompt while a menu entry is highlighted (nullopt:
    // none is).
    void OnMenuSelect(std::optional<int> id);

    // --- Input
    // A left-button double-click into the window, with whether the left
    // Ctrl key is held: true when it was the reset gesture (consumed).
    bool OnLeftDoubleClick(bool leftCtrlDown);

    // --- Placement and splitter
    void OnGeometry(int x, int y, int width, int height);
    void OnWindowState(bool maximized, bool minimized, bool fullscreen = false);
    // The normal rectangle until the window reports one.
    void SetInitialPlacement(const WindowRect& rect);
    // The window covers the work area itself (maximised without a window
    // manager).
    void OnCoverWorkArea();
    // The position of the splitter bar for columns w0 and w1, from the
    // stored ratio.
    int SplitterPosition(int w0, int w1) const;

    // --- Close
    // The user asks to close the window (its close button): refused behind
    // an open modal dialog.
    void OnUserClose();
    // The step RequestClose posted: ends open modal dialogs first, else
    // closes.
    void OnCloseStep();
    // The last open modal dialog has ended: a close that waited runs now.
    void OnModalDialogsEnded();
    // The close itself; runs once, whatever asked for it.
    void Close();
    bool IsClosing() const { return m_bClosing; }

    // IFrameHost: what the launcher and dispatcher ask of the window.
    void ShowMessage(const std::string& text) override;
    void RequestClose() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    // IFrameClose: what the close sequence asks.
    void GetColumnWidths(int& w0, int& w1) const override;
    std::optional<WindowPlacementInfo> GetWindowPlacement() const override;
    const AddressHistory* GetAddressBar() const override;
    void DestroyTopBars() override;
    void DestroyFrame() override;

    PaneSet Panes() const;
    void ShowTitle(const std::optional<std::string>& text);
    void OnAddressManagement();
    void ActivateOtherPane();

    AppContext m_ctx;
    IFrameView& m_view;
    const bool m_bTwoPanes;
    Launcher m_launcher;
    LinkDispatcher m_dispatcher;
    FrameTitle m_title;
    PlacementTracker m_placement;

    std::optional<Pane> m_active;
    bool m_bActionSchemesProtected = false;
    int m_nWaitCursor = 0;
    bool m_bClosing = false;
    bool m_bCloseQueued = false;
    bool m_bCloseAfterModals = false;
};

}  // namespace brevola
