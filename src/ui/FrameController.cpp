/*
 * Connects the frame's view to the program's logic: the view reports window events, and the
 * controller answers by calling back into it through IFrameView. It shares the application context
 * with the link dispatcher, tracks the active pane for the title and for pane switching, keeps the
 * window placement for storage, and counts nested wait cursors. Commands pass the enabling rules
 * first, then the routing of Commands. The close runs in steps: RequestClose queues OnCloseStep,
 * which ends open modal dialogs first, and OnModalDialogsEnded requests the close again, so Close
 * and CloseMainFrame run once.
 */
#include "ui/FrameController.h"

#include "browse/StatusText.h"
#include "browse/TrustedOrigins.h"
#include "ui/AddressHistory.h"
#include "ui/FrameMode.h"
#include "ui/Menus.h"
#include "ui/SplitterRatio.h"
#include "ui/StartPages.h"
#include "ui/Strings.h"

namespace brevola {

// Members are built in declaration order: m_bTwoPanes, m_dispatcher and m_title read m_ctx after
// the context has been moved into it, and m_dispatcher also takes m_launcher, so m_ctx and
// m_launcher must be declared before the members that use them.
FrameController::FrameController(AppContext context, IFrameView& view)
    : m_ctx(std::move(context)),
      m_view(view),
      m_bTwoPanes(m_ctx.twoPanes),
      m_launcher(*this),
      m_dispatcher(m_ctx, *this, m_launcher),
      m_title(m_ctx.twoPanes)
{
}

FrameController::~FrameController() = default;

// --- Start ----------------------------------------------------------------

FrameLayout FrameController::StartLayout() const
{
    FrameLayout layout;
    layout.twoPanes = m_bTwoPanes;
    // Borderless mode rules out the address bar whatever its own switch says.
    layout.borderless = ReadBorderlessSwitch(m_ctx.settings) != 0;
    layout.addressBar = !layout.borderless && ReadAddressBarSwitch(m_ctx.settings);
    layout.stored = ReadWindowRect(m_ctx.settings, kPlacementSection);
    return layout;
}

void FrameController::OnCreate()
{
    m_view.SetTitle(FrameTitleText(std::string()));
}

void FrameController::LoadStartPages(const std::vector<std::string>& pages)
{
    brevola::LoadStartPages(m_bTwoPanes, &pages, Panes());
}

PaneSet FrameController::Panes() const
{
    PaneSet panes;
    if (m_bTwoPanes) {
        panes.left = m_view.PageHost(Pane::Left);
        panes.right = m_view.PageHost(Pane::Right);
    } else {
        panes.single = m_view.PageHost(Pane::Single);
    }
    return panes;
}

// --- Pane events ------------------------------------------------------------

bool FrameController::OnBeforeNavigate(Pane pane, const std::string& url,
                                       const NavigationSource& source)
{
    // A pane without a page host cancels the navigation, since true means cancel.
    IPageHost* host = m_view.PageHost(pane);
    if (host == nullptr)
        return true;
    // While only local pages are trusted, the panes refuse the frames of
    // other pages their way to program links as well. The panes keep that
    // protection for good, so the trust list is read only until then.
    if (!m_bActionSchemesProtected && m_dispatcher.TrustsOnlyLocalPages()) {
        m_view.ProtectActionSchemes();
        m_bActionSchemesProtected = true;
    }
    const LinkResult result = m_dispatcher.HandleLink(*host, url, source);
    // A refused link is reported in the status area, but whether the navigation goes on is decided
    // by result.cancel alone.
    if (result.refused)
        m_view.SetMessageText(RefusedActionText(url));
    return result.cancel;
}

void FrameController::OnStartPage(const std::string& uri)
{
    m_dispatcher.AddStartPage(uri);
}

void FrameController::OnStatusTextChange(const std::string& text)
{
    m_view.SetMessageText(BuildLinkStatusText(m_ctx.settings, m_ctx.expansion, text));
}

void FrameController::ShowTitle(const std::optional<std::string>& text)
{
    if (text)
        m_view.SetTitle(FrameTitleText(*text));
}

void FrameController::OnTitleChange(Pane pane, const std::string& title)
{
    ShowTitle(m_title.OnTitleChange(pane, title));
}

void FrameController::OnActivate(Pane pane)
{
    // The previously active pane is reported as deactivated before the new pane is activated;
    // activating the same pane again skips that step. Either call leaves the title as it is when
    // the tracker returns no text.
    if (m_active && *m_active != pane)
        ShowTitle(m_title.OnActivateView(*m_active, false));
    m_active = pane;
    ShowTitle(m_title.OnActivateView(pane, true));
}

// --- Commands ----------------------------------------------------------------

bool FrameController::IsCommandEnabled(int id) const
{
    AddressBarState bar;
    bar.exists = m_view.AddressBar() != nullptr;
    // The selection is asked only of an existing bar.
    bar.hasSelection = bar.exists && m_view.AddressBarHasSelection();
    return brevola::IsCommandEnabled(id, bar);
}

void FrameController::OnCommand(int id)
{
    std::optional<CommandRoute> route = RouteCommand(id, m_bTwoPanes);
    // Unknown and disabled commands stop here, so a function key, which also comes through here,
    // cannot run a disabled command.
    if (!route || !IsCommandEnabled(id))
        return;
    // pane is empty when the route does not run, so print and preview then do nothing; they also
    // need a loaded document in the pane.
    const std::optional<Pane> pane = route->runs ? route->pane : std::nullopt;

    switch (route->action) {
    case CommandAction::ShowSelected:
    case CommandAction::Back:
    case CommandAction::Forward:
    case CommandAction::Home:
        ExecuteNavigationCommand(id, m_bTwoPanes, Panes(), m_view.AddressBar());
        break;
    case CommandAction::Print:
        if (pane && m_view.HasDocument(*pane))
            m_view.RunPrint(*pane);
        break;
    case CommandAction::PrintPreview:
        if (pane && m_view.HasDocument(*pane))
            m_view.RunPrintPreview(*pane);
        break;
    case CommandAction::PageInfo:
        if (route->runs)
            m_view.RunPageInfo(pane);
        break;
    case CommandAction::Options:
        m_view.RunOptions();
        break;
    case CommandAction::AddressManagement:
        OnAddressManagement();
        break;
    case CommandAction::About:
        m_view.RunAbout(
            AboutInfo{m_ctx.exePath, m_ctx.commandLine, m_ctx.settings.m_pszProfileName});
        break;
    case CommandAction::Exit:
        RequestClose();
        break;
    case CommandAction::ToggleToolBar:
        m_view.ToggleBar(FrameBar::ToolBar);
        break;
    case CommandAction::ToggleStatusBar:
        m_view.ToggleBar(FrameBar::StatusBar);
        break;
    case CommandAction::NextPane:
    case CommandAction::PrevPane:
        ActivateOtherPane();
        break;
    }
}

void FrameController::OnAddressManagement()
{
    const AddressHistory* bar = m_view.AddressBar();
    if (bar == nullptr)
        return;
    std::vector<std::string> addresses;
    bar->FillAddressList(addresses);
    // The dialog works on a copy of the list; an empty result leaves the bar unchanged.
    std::optional<std::vector<std::string>> kept = m_view.RunAddressManagement(addresses);
    // The bar may have gone while the dialog was open (the window closing).
    if (kept && !m_bClosing && m_view.AddressBar() != nullptr)
        m_view.SetAddresses(*kept);
}

void FrameController::ActivateOtherPane()
{
    // With two panes, either direction reaches the other pane; with one
    // there is nowhere to go.
    if (!m_bTwoPanes)
        return;
    // With no pane active yet, or the left one, the focus goes to the right pane; from the right
    // pane it goes to the left.
    m_view.FocusPane(m_active == Pane::Right ? Pane::Left : Pane::Right);
}

bool FrameController::OnFunctionKey(int number, bool shift)
{
    // The first accelerator of the current layout with this key and shift state wins; false leaves
    // the key to the caller.
    for (const Accelerator& accel : AcceleratorDefinition(m_bTwoPanes)) {
        if (accel.functionKey == number && accel.shift == shift) {
            OnCommand(accel.command);
            return true;
        }
    }
    return false;
}

void FrameController::OnMenuSelect(std::optional<int> id)
{
    m_view.SetMessageText(MenuStatusText(id));
}

// --- Input -------------------------------------------------------------------

bool FrameController::OnLeftDoubleClick(bool leftCtrlDown)
{
    // Behind an open modal dialog the window takes no input.
    if (m_bClosing || m_view.ModalDialogOpen())
        return false;
    return HandleResetGesture(m_ctx.settings, *this, true, leftCtrlDown);
}

// --- Placement ---------------------------------------------------------------

void FrameController::OnGeometry(int x, int y, int width, int height)
{
    m_placement.OnGeometry(x, y, width, height);
}

void FrameController::OnWindowState(bool maximized, bool minimized, bool fullscreen)
{
    m_placement.OnState(maximized, minimized, fullscreen);
}

void FrameController::SetInitialPlacement(const WindowRect& rect)
{
    m_placement.SetInitial(rect);
}

void FrameController::OnCoverWorkArea()
{
    // The window is maximised from here on: its geometry reports no longer
    // replace the normal rectangle that the close stores.
    m_placement.OnState(true, false);
}

int FrameController::SplitterPosition(int w0, int w1) const
{
    return ApplySplitterRatio(m_ctx.settings, w0, w1);
}

std::optional<WindowPlacementInfo> FrameController::GetWindowPlacement() const
{
    // The tracked placement is preferred; the view's current placement is used only when the
    // tracker has none yet.
    if (auto placement = m_placement.Placement())
        return placement;
    return m_view.CurrentPlacement();
}

// --- Close -------------------------------------------------------------------

void FrameController::OnUserClose()
{
    // Behind an open modal dialog the window takes no close of the user.
    if (!m_view.ModalDialogOpen())
        Close();
}

void FrameController::RequestClose()
{
    // A close already queued or running turns further requests into no-ops, so repeated Exit
    // commands post one step.
    if (m_bCloseQueued || m_bClosing)
        return;
    m_bCloseQueued = true;
    // The close then runs later, in OnCloseStep, not inside the handler that asked for it.
    m_view.PostCloseStep();
}

void FrameController::OnCloseStep()
{
    m_bCloseQueued = false;
    // Open modal dialogs are ended first (as if cancelled); the close runs
    // once the last of them has returned, outside their loops.
    if (m_view.ModalDialogOpen() && m_view.CancelModalDialogs() > 0) {
        // OnModalDialogsEnded checks this flag and requests the close again.
        m_bCloseAfterModals = true;
        return;
    }
    m_bCloseAfterModals = false;
    Close();
}

void FrameController::OnModalDialogsEnded()
{
    if (!m_bCloseAfterModals)
        return;
    m_bCloseAfterModals = false;
    RequestClose();
}

void FrameController::Close()
{
    if (m_bClosing)
        return;
    // Set before CloseMainFrame so that any re-entry during the close is ignored, as is an address
    // dialog result that arrives late.
    m_bClosing = true;
    CloseMainFrame(m_ctx.settings, *this);
}

void FrameController::GetColumnWidths(int& w0, int& w1) const
{
    m_view.GetColumnWidths(w0, w1);
}

const AddressHistory* FrameController::GetAddressBar() const
{
    return m_view.AddressBar();
}

void FrameController::DestroyTopBars()
{
    m_view.DestroyTopBars();
}

void FrameController::DestroyFrame()
{
    m_view.DestroyFrame();
}

// --- Frame host ----------------------------------------------------------------

void FrameController::ShowMessage(const std::string& text)
{
    m_view.ShowMessage(text);
}

void FrameController::BeginWaitCursor()
{
    // Calls nest: after Begin, Begin, End the wait cursor stays, and the second End turns it off;
    // an End without a matching Begin is ignored.
    if (m_nWaitCursor++ == 0)
        m_view.SetWaitCursor(true);
}

void FrameController::EndWaitCursor()
{
    if (m_nWaitCursor == 0 || --m_nWaitCursor > 0)
        return;
    m_view.SetWaitCursor(false);
}

}  // namespace brevola
