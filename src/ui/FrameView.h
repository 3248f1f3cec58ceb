#pragma once
// What the frame controller asks of the main window. The window implements
// it with its toolkit; the tests implement it with a recorder. Every call
// comes on the UI thread, except ShowMessage.
#include <optional>
#include <string>
#include <vector>

#include "browse/PageHost.h"
#include "browse/TrustedOrigins.h"
#include "ui/Commands.h"
#include "ui/WindowPlacement.h"

namespace brevola {

class AddressHistory;

// The bars that the "Ansicht" menu shows and hides.
enum class FrameBar { ToolBar, StatusBar };

// What the about box shows.
struct AboutInfo {
    std::string exePath;
    std::string commandLine;
    std::string profile;
};

// What a pane reports to its frame.
class IPaneEvents {
public:
    virtual ~IPaneEvents() = default;
    // Before a navigation of pane, with where it comes from: true cancels
    // it (the pane keeps its page).
    virtual bool OnBeforeNavigate(Pane pane, const std::string& url,
                                  const NavigationSource& source) = 0;
    // The pane's start page: once as it is asked for, once as it is
    // reported loaded.
    virtual void OnStartPage(const std::string& uri) = 0;
    virtual void OnStatusTextChange(const std::string& text) = 0;
    virtual void OnTitleChange(Pane pane, const std::string& title) = 0;
    // The pane got the keyboard focus: it is the active pane now.
    virtual void OnActivate(Pane pane) = 0;
};

class IFrameView {
public:
    virtual ~IFrameView() = default;

    // --- Panes
    // The pane of the layout; nullptr for a pane this layout does not have.
    virtual IPageHost* PageHost(Pane pane) const = 0;
    // Whether a page has been loaded into the pane.
    virtual bool HasDocument(Pane pane) const = 0;
    // Gives the pane the keyboard focus (it then reports its activation).
    virtual void FocusPane(Pane pane) = 0;
    // From now on the panes themselves refuse "prog:" and "app:" to every
    // page that may not load local files.
    virtual void ProtectActionSchemes() = 0;

    // --- Title, status bar, cursor, messages
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetMessageText(const std::string& text) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // Modal message box, caption "Brevola", OK button. Any thread: the box
    // is shown on the UI thread and the caller waits until it is closed.
    virtual void ShowMessage(const std::string& text) = 0;

    // --- Address bar
    // The bar's list; nullptr when the bar has no window.
    virtual const AddressHistory* AddressBar() const = 0;
    // Whether the bar's list has a selected entry.
    virtual bool AddressBarHasSelection() const = 0;
    // Replaces the bar's list (its first entry becomes the selected one).
    virtual void SetAddresses(const std::vector<std::string>& list) = 0;

    // --- Dialogs and commands that are widget work
    virtual void RunPrint(Pane pane) = 0;
    virtual void RunPrintPreview(Pane pane) = 0;
    // The page information of the pane (nullopt: no pane, an empty text).
    virtual void RunPageInfo(std::optional<Pane> pane) = 0;
    virtual void RunOptions() = 0;
    // The address management dialog over addresses: the entries to keep
    // after OK, nullopt after Cancel.
    virtual std::optional<std::vector<std::string>> RunAddressManagement(
        const std::vector<std::string>& addresses) = 0;
    virtual void RunAbout(const AboutInfo& info) = 0;
    virtual void ToggleBar(FrameBar bar) = 0;

    // --- Modal dialogs
    virtual bool ModalDialogOpen() const = 0;
    // Answers every open modal dialog with "Cancel"; returns how many.
    virtual int CancelModalDialogs() = 0;

    // --- Close
    // Calls FrameController::OnCloseStep once the current event is done.
    virtual void PostCloseStep() = 0;
    // Current widths of the left and right column (two-pane layout).
    virtual void GetColumnWidths(int& w0, int& w1) const = 0;
    // The window's placement as the window system has it now; nullopt
    // before the window exists on the screen.
    virtual std::optional<WindowPlacementInfo> CurrentPlacement() const = 0;
    // Destroys the top bar row (toolbar and address bar); nothing without.
    virtual void DestroyTopBars() = 0;
    // Destroys the window, which ends the main loop.
    virtual void DestroyFrame() = 0;
};

}  // namespace brevola
