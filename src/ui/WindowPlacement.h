#pragma once
// The main window's position and size in section "Explorer" of the profile
// file, and the order of the steps when the window closes.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"

namespace brevola {

class AddressHistory;

// "Let the system choose": the value of a missing key.
inline constexpr int kUseDefault = INT_MIN;
inline constexpr const char* kPlacementSection = "Explorer";

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Differences in 32-bit wrapping arithmetic (give back CX and CY).
    int Width() const;
    int Height() const;
    bool operator==(const WindowRect&) const = default;
};

// left = X, top = Y, right = X + CX, bottom = Y + CY (wrapping), each key
// read with default kUseDefault.
WindowRect ReadWindowRect(const Settings& settings, const std::string& section);

// What the window is created with. A position is used only when X and Y
// are both stored (neither is kUseDefault); a size only when CX and CY are
// both stored and greater than 0. Otherwise the window system chooses.
// Stored values are not compared with the screen.
struct CreationGeometry {
    std::optional<int> x, y;           // both or neither
    std::optional<int> width, height;  // both or neither
};
CreationGeometry GeometryFromRect(const WindowRect& rect);
CreationGeometry ReadCreationGeometry(const Settings& settings);

// The window's placement: its normal (restored) rectangle, also while it
// is maximised or minimised, and whether it is maximised.
struct WindowPlacementInfo {
    WindowRect normal;
    bool maximized = false;
};

// The changes that store a placement: X, Y, CX, CY, then Maximize (1 or 0)
// in section; none without a placement (the query failed).
std::vector<IniChange> WindowPlacementChanges(const std::string& section,
                                              const std::optional<WindowPlacementInfo>& placement);

// Writes X, Y, CX, CY, then Maximize (1 or 0) into section. Without a
// placement (the query failed) nothing is written.
void SaveWindowPlacement(const Settings& settings, const std::string& section,
                         const std::optional<WindowPlacementInfo>& placement);

// Follows the window's size, position and state and keeps the normal
// rectangle: geometry reports while maximised, minimised or full screen do
// not replace it.
class PlacementTracker {
public:
    // The rectangle the window was created with (or first shown at).
    void SetInitial(const WindowRect& rect);
    // A new window state; call before or after geometry reports.
    void OnState(bool maximized, bool minimized, bool fullscreen = false);
    // A new position (x, y) and size (width, height) of the window.
    void OnGeometry(int x, int y, int width, int height);
    // nullopt until a rectangle is known.
    std::optional<WindowPlacementInfo> Placement() const;

private:
    std::optional<WindowRect> m_normal;
    bool m_bMaximized = false;
    bool m_bMinimized = false;
    bool m_bFullscreen = false;
};

// What the frame offers to its close.
class IFrameClose {
public:
    virtual ~IFrameClose() = default;
    virtual bool TwoPanes() const = 0;
    // Current widths of the left and right column (two-pane layout).
    virtual void GetColumnWidths(int& w0, int& w1) const = 0;
    virtual std::optional<WindowPlacementInfo> GetWindowPlacement() const = 0;
    // The address bar's list; nullptr when the bar has no window.
    virtual const AddressHistory* GetAddressBar() const = 0;
    // Destroys the top bar row (toolbar and address bar); nothing without.
    virtual void DestroyTopBars() = 0;
    // Destroys the frame, which ends the main loop.
    virtual void DestroyFrame() = 0;
};

// The close: stores, in this order and in one rewrite of the profile file,
// the splitter ratio (two panes only), the window placement ("Explorer")
// and the address bar's list (nothing without a bar); then destroys the
// top bars and the frame. Everything is read before any window is
// destroyed. Returns false when the profile could not be written (the
// window closes all the same).
bool CloseMainFrame(const Settings& settings, IFrameClose& frame);

}  // namespace brevola
