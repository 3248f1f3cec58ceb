/*
 * Reads and writes the main window's position and size as the profile keys X, Y, CX, CY and
 * Maximize, and carries out the close of the main frame. ReadWindowRect turns the stored keys into
 * a rectangle, and GeometryFromRect decides which parts of it the window is created with.
 * PlacementTracker keeps the normal rectangle from state and geometry reports, and its Placement
 * feeds WindowPlacementChanges. CloseMainFrame gathers the splitter ratio, the placement and the
 * address bar's list into one profile update before it destroys the bars and the frame.
 */
#include "ui/WindowPlacement.h"

#include <cstdint>

#include "ui/AddressHistory.h"
#include "ui/SplitterRatio.h"

namespace brevola {

namespace {

// The sum is taken in unsigned 32-bit arithmetic, so an overflow wraps instead of being undefined
// for signed int. For example, kUseDefault (INT_MIN) plus kUseDefault gives 0.
int WrapAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int WrapSub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

int WindowRect::Width() const
{
    // right was built as X + CX with wrapping, so this difference gives back CX exactly, even when
    // the sum wrapped.
    return WrapSub(right, left);
}

int WindowRect::Height() const
{
    return WrapSub(bottom, top);
}

WindowRect ReadWindowRect(const Settings& settings, const std::string& section)
{
    const int x = settings.GetProfileInt(section, "X", kUseDefault);
    const int y = settings.GetProfileInt(section, "Y", kUseDefault);
    const int cx = settings.GetProfileInt(section, "CX", kUseDefault);
    const int cy = settings.GetProfileInt(section, "CY", kUseDefault);
    // A missing key reads as kUseDefault. With X missing and CX = 800, left is INT_MIN and right
    // is INT_MIN + 800, and Width still returns 800.
    return WindowRect{x, y, WrapAdd(x, cx), WrapAdd(y, cy)};
}

CreationGeometry GeometryFromRect(const WindowRect& rect)
{
    CreationGeometry g;
    // The position is taken only as a pair, so CreationGeometry never holds x without y.
    if (rect.left != kUseDefault && rect.top != kUseDefault) {
        g.x = rect.left;
        g.y = rect.top;
    }
    const int width = rect.Width();
    const int height = rect.Height();
    // Width returns CX unchanged, so a missing CX (INT_MIN) fails both tests. A stored 0 or
    // negative size also leaves the size to the window system.
    if (width != kUseDefault && height != kUseDefault && width > 0 && height > 0) {
        g.width = width;
        g.height = height;
    }
    return g;
}

CreationGeometry ReadCreationGeometry(const Settings& settings)
{
    return GeometryFromRect(ReadWindowRect(settings, kPlacementSection));
}

std::vector<IniChange> WindowPlacementChanges(const std::string& section,
                                              const std::optional<WindowPlacementInfo>& placement)
{
    // Without a placement no keys are produced, so neither SaveWindowPlacement nor the close
    // touches the stored position.
    if (!placement)
        return {};
    const WindowRect& r = placement->normal;
    // CX and CY come from Width and Height, which undo the wrapping sum of ReadWindowRect and
    // OnGeometry.
    return {IniChange{section, "X", std::to_string(r.left)},
            IniChange{section, "Y", std::to_string(r.top)},
            IniChange{section, "CX", std::to_string(r.Width())},
            IniChange{section, "CY", std::to_string(r.Height())},
            IniChange{section, "Maximize", placement->maximized ? "1" : "0"}};
}

void SaveWindowPlacement(const Settings& settings, const std::string& section,
                         const std::optional<WindowPlacementInfo>& placement)
{
    std::vector<IniChange> changes = WindowPlacementChanges(section, placement);
    if (!changes.empty())
        settings.WriteProfileChanges(changes);
}

void PlacementTracker::SetInitial(const WindowRect& rect)
{
    m_normal = rect;
}

void PlacementTracker::OnState(bool maximized, bool minimized, bool fullscreen)
{
    m_bMaximized = maximized;
    m_bMinimized = minimized;
    m_bFullscreen = fullscreen;
}

void PlacementTracker::OnGeometry(int x, int y, int width, int height)
{
    // Reports made while maximised, minimised or full screen are dropped, so the last restored
    // rectangle survives. OnState must have recorded the state before such a report for it to be
    // filtered.
    if (m_bMaximized || m_bMinimized || m_bFullscreen)
        return;
    m_normal = WindowRect{x, y, WrapAdd(x, width), WrapAdd(y, height)};
}

std::optional<WindowPlacementInfo> PlacementTracker::Placement() const
{
    // Before SetInitial or a first report in the normal state, nothing is known, and the close
    // stores no placement.
    if (!m_normal)
        return std::nullopt;
    // A minimised window reports "not maximised", as the restored state
    // is what is stored.
    return WindowPlacementInfo{*m_normal, m_bMaximized && !m_bMinimized};
}

bool CloseMainFrame(const Settings& settings, IFrameClose& frame)
{
    // Everything the close stores goes into the profile in one rewrite, so
    // a crash or a second instance never sees a part of it. What the
    // history replaces is read from the profile under the write's lock.
    std::vector<IniChange> changes;
    // The splitter ratio is stored only in the two-pane layout, and only when SplitterRatioChange
    // yields a change.
    if (frame.TwoPanes()) {
        int w0 = 0;
        int w1 = 0;
        frame.GetColumnWidths(w0, w1);
        if (std::optional<IniChange> ratio = SplitterRatioChange(w0, w1))
            changes.push_back(std::move(*ratio));
    }
    for (IniChange& change : WindowPlacementChanges(kPlacementSection, frame.GetWindowPlacement()))
        changes.push_back(std::move(change));
    const AddressHistory* bar = frame.GetAddressBar();
    bool stored = true;
    // With nothing to store and no bar, the profile is not rewritten, and stored stays true.
    if (!changes.empty() || bar != nullptr) {
        // The address bar's changes are computed inside the callback from the profile snapshot it
        // receives, and appended after the splitter and placement changes.
        stored = settings.UpdateProfile([&](const IniSnapshot& profile) {
            std::vector<IniChange> all = changes;
            for (IniChange& change : AddressBarChanges(profile, bar))
                all.push_back(std::move(change));
            return all;
        });
    }
    // The windows go only after everything has been read, because bar points into the address bar.
    // The bars go before the frame, whose destruction ends the main loop.
    frame.DestroyTopBars();
    frame.DestroyFrame();
    return stored;
}

}  // namespace brevola
