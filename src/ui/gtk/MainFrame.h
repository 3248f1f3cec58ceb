#pragma once
// The main window: menu bar, toolbars, address bar, status bar and the
// client area with one pane or two, in normal or borderless mode. It turns
// GTK's signals into calls of its FrameController, which decides, and
// carries out what the controller asks (IFrameView).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "app/BrevolaApp.h"
#include "ui/Commands.h"
#include "ui/FrameController.h"
#include "ui/FrameView.h"
#include "ui/gtk/AddressBar.h"
#include "ui/gtk/HtmlView.h"
#include "ui/gtk/IdleReset.h"
#include "ui/gtk/MessageBox.h"

namespace brevola {

// X11 class of the main window.
inline constexpr const char* kMainWindowClass = "BREVOLA::MAIN";

class CMainFrame final : public IFrameView {
public:
    explicit CMainFrame(AppContext context);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Builds the window (not shown yet) and starts loading startPages,
    // when given, as soon as the panes exist. False when it cannot be
    // built.
    bool Create(const std::vector<std::string>* startPages = nullptr);
    // Shows the window, maximised when asked, and paints it at once.
    void Show(bool maximize);
    // The main loop has ended: message boxes go to standard error now.
    void OnMainLoopEnded();
    // Closes the window the normal way, after the current event.
    void RequestClose() { m_controller.RequestClose(); }

    GtkWindow* Window() const { return m_window; }
    bool TwoPanes() const { return m_controller.TwoPanes(); }
    const AppContext& Context() const { return m_controller.Context(); }
    FrameController& Controller() { return m_controller; }
    // The address bar; nullptr without one.
    CDialogBarAdresse* AddressBarWidget() const { return m_wndAdresse.get(); }
    UiMessageBox& MessageBox() { return m_messageBox; }

    CBrevolaView* GetSingleView() const { return m_pSingle.get(); }
    CHtmlView1* GetLeftPane() const { return m_pLeft.get(); }
    CHtmlView2* GetRightPane() const { return m_pRight.get(); }

    // Sees every event before GTK does: left Ctrl state, the borderless
    // reset gesture and the idle time.
    bool PreTranslateMessage(GdkEvent* event);

    // IFrameView
    IPageHost* PageHost(Pane pane) const override { return PaneFor(pane); }
    bool HasDocument(Pane pane) const override;
    void FocusPane(Pane pane) override;
    void ProtectActionSchemes() override;
    void SetTitle(const std::string& title) override;
    void SetMessageText(const std::string& text) override;
    void SetWaitCursor(bool on) override;
    void ShowMessage(const std::string& text) override;
    const AddressHistory* AddressBar() const override;
    bool AddressBarHasSelection() const override;
    void SetAddresses(const std::vector<std::string>& list) override;
    void RunPrint(Pane pane) override;
    void RunPrintPreview(Pane pane) override;
    void RunPageInfo(std::optional<Pane> pane) override;
    void RunOptions() override;
    std::optional<std::vector<std::string>> RunAddressManagement(
        const std::vector<std::string>& addresses) override;
    void RunAbout(const AboutInfo& info) override;
    void ToggleBar(FrameBar bar) override;
    bool ModalDialogOpen() const override;
    int CancelModalDialogs() override;
    void PostCloseStep() override;
    void GetColumnWidths(int& w0, int& w1) const override;
    std::optional<WindowPlacementInfo> CurrentPlacement() const override;
    void DestroyTopBars() override;
    void DestroyFrame() override;

private:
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
    CHtmlViewBase* PaneFor(std::optional<Pane> pane) const;
    std::vector<CHtmlViewBase*> AllPanes() const;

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
    static gboolean OnIdleCloseStep(gpointer self);
    static void OnMenuTitleSelect(GtkMenuItem* item, gpointer self);
    static void OnMenuBarDeactivate(GtkMenuShell* shell, gpointer self);

    FrameController m_controller;
    UiMessageBox m_messageBox;
    FrameLayout m_layout;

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
    guint m_ratioIdle = 0;
    guint m_closeIdle = 0;
    bool m_bUpdatingChecks = false;
    std::unique_ptr<IdleReset> m_idleReset;
};

}  // namespace brevola
