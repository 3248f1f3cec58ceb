#pragma once
// The main window: menu bar, toolbars, address bar, status bar and the
// client area with one pane or two, in normal or borderless mode; its
// commands, its title and its close.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/BrevolaApp.h"
#include "browse/FrameHost.h"
#include "browse/Launcher.h"
#include "browse/LinkDispatcher.h"
#include "ui/Commands.h"
#include "ui/FrameTitle.h"
#include "ui/WindowPlacement.h"
#include "ui/gtk/AddressBar.h"
#include "ui/gtk/HtmlView.h"
#include "ui/gtk/IdleReset.h"
#include "ui/gtk/MessageBox.h"

namespace brevola {

// X11 class of the main window.
inline constexpr const char* kMainWindowClass = "BREVOLA::MAIN";

class CMainFrame final : public IFrameHost, public IFrameClose {
public:
    explicit CMainFrame(CBrevolaApp& app);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Builds the window (not shown yet) and starts loading startPages,
    // when given, as soon as the panes exist. False when it cannot be
    // built.
    bool Create(const std::vector<std::string>* startPages = nullptr);
    // Shows the window, maximised when asked, and paints it at once.
    void Show(bool maximize);
    // Loads the start pages into the panes.
    void OnStartPages(const std::vector<std::string>& pages);
    // The main loop has ended: message boxes go to standard error now.
    void OnMainLoopEnded();

    GtkWindow* Window() const { return m_window; }
    CBrevolaApp& App() const { return m_app; }
    // The address bar; nullptr without one.
    CDialogBarAdresse* AddressBarWidget() const { return m_wndAdresse.get(); }
    UiMessageBox& MessageBox() { return m_messageBox; }
    bool TwoPanes() const override { return m_bTwoPanes; }

    // The window title: text, or "Brevola" when text is empty.
    void SetFrameTitle(const std::string& text);
    // Text of the status bar's message pane.
    void SetMessageText(const std::string& text);

    CBrevolaView* GetSingleView() const { return m_pSingle.get(); }
    CHtmlView1* GetLeftPane() const { return m_pLeft.get(); }
    CHtmlView2* GetRightPane() const { return m_pRight.get(); }

    // The address bar's list (nothing without a bar), and its replacement.
    void FillAddressList(std::vector<std::string>& out) const;
    void SetAddresses(const std::vector<std::string>& list);

    // Runs a command of the menus, toolbars or accelerators.
    void OnCommand(int id);
    // The close of the main window; runs once, whatever asked for it.
    void OnClose();

    // IFrameHost
    void ShowMessage(const std::string& text) override;
    void RequestClose() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    // IFrameClose
    void GetColumnWidths(int& w0, int& w1) const override;
    std::optional<WindowPlacementInfo> GetWindowPlacement() const override;
    const AddressHistory* GetAddressBar() const override;
    void DestroyTopBars() override;
    void DestroyFrame() override;

    // Sees every event before GTK does: left Ctrl state and the borderless
    // reset gesture.
    bool PreTranslateMessage(GdkEvent* event);

private:
    HtmlViewEvents MakeViewEvents();
    GtkWidget* CreateMenuBar();
    GtkWidget* CreateToolBar(int toolBarId, GtkOrientation orientation);
    GtkWidget* CreateStatusBar();
    GtkWidget* CreateClient();
    void UpdateCommandUI();
    void UpdateIndicators();
    void ApplySplitterRatio();
    // Maximised start without a window manager: the window takes the
    // monitor's work area itself.
    void CoverWorkArea();
    void RegisterCommandWidget(int id, GtkWidget* widget);
    void ActivatePane(int step);
    PaneSet Panes() const;
    CHtmlViewBase* PaneFor(std::optional<Pane> pane) const;

    // Dialog commands; their dialogs are not part of the window yet.
    void OnAddressManagement();
    void OnOptions();
    void OnPageInfo(CHtmlViewBase* view);

    static void OnMenuActivate(GtkMenuItem* item, gpointer self);
    static void OnMenuSelect(GtkMenuItem* item, gpointer self);
    static void OnMenuDeselect(GtkMenuItem* item, gpointer self);
    static void OnToolClicked(GtkToolButton* button, gpointer self);
    static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void OnDestroy(GtkWidget* widget, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void OnKeymapStateChanged(GdkKeymap* keymap, gpointer self);
    static void OnPanedSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean OnIdleApplyRatio(gpointer self);
    static gboolean OnIdleClose(gpointer self);
    static void OnMenuTitleSelect(GtkMenuItem* item, gpointer self);
    static void OnMenuBarDeactivate(GtkMenuShell* shell, gpointer self);
    // The last modal dialog has ended: a close that waited for it runs.
    void OnModalDialogsEnded();

    CBrevolaApp& m_app;
    bool m_bTwoPanes;
    bool m_bBorderless = false;
    bool m_bAddressBar = false;
    ExpansionContext m_expansion;

    UiMessageBox m_messageBox;
    Launcher m_launcher;
    LinkDispatcher m_dispatcher;
    FrameTitle m_title;
    PlacementTracker m_placement;

    GtkWindow* m_window = nullptr;
    GtkWidget* m_menuBar = nullptr;
    GtkWidget* m_topRow = nullptr;
    GtkWidget* m_wndToolBar = nullptr;
    GtkWidget* m_wndToolBarLeft = nullptr;
    GtkWidget* m_wndToolBarRight = nullptr;
    GtkWidget* m_wndStatusBar = nullptr;
    GtkWidget* m_statusMessage = nullptr;
    GtkWidget* m_indicators[3] = {nullptr, nullptr, nullptr};
    GtkWidget* m_wndSplitter = nullptr;
    GtkCheckMenuItem* m_toolBarItem = nullptr;
    GtkCheckMenuItem* m_statusBarItem = nullptr;
    std::unique_ptr<CDialogBarAdresse> m_wndAdresse;
    std::unique_ptr<CBrevolaView> m_pSingle;
    std::unique_ptr<CHtmlView1> m_pLeft;
    std::unique_ptr<CHtmlView2> m_pRight;
    std::vector<std::pair<int, GtkWidget*>> m_commandWidgets;

    bool m_bRatioPending = true;
    bool m_bRatioIdleQueued = false;
    bool m_bStartMaximized = false;
    bool m_bLeftCtrlDown = false;
    bool m_bClosing = false;
    bool m_bCloseQueued = false;
    bool m_bCloseAfterModals = false;
    guint m_ratioIdle = 0;
    guint m_closeIdle = 0;
    int m_nWaitCursor = 0;
    CHtmlViewBase* m_pActive = nullptr;
    bool m_bUpdatingChecks = false;
    std::unique_ptr<IdleReset> m_idleReset;
};

}  // namespace brevola
