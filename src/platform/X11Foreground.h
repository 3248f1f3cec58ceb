#pragma once
// Bringing a started program's window to the front on an X11 display.
#include <sys/types.h>

#include <unordered_set>

struct _XDisplay;

namespace brevola {

// One connection to the X display of its own, for one thread. Without an
// X display (none at all, or a Wayland session) it is not available.
class X11Foreground {
public:
    // Installs the process-wide Xlib error handler that ignores errors on
    // the workers' own connections. Call it once on the UI thread after the
    // toolkit has opened its display: the toolkit saves and restores the
    // handler around its own requests on that thread, so installing it from
    // a worker could race with that and lose it. Idempotent.
    static void PrepareOnUiThread();

    X11Foreground();
    ~X11Foreground();
    X11Foreground(const X11Foreground&) = delete;
    X11Foreground& operator=(const X11Foreground&) = delete;

    bool Available() const { return m_display != nullptr; }

    // Looks for the first viewable top-level window whose _NET_WM_PID is
    // pid (also one level down, as window managers put client windows into
    // frames). When there is one, it is raised and activated, and the
    // result is true.
    bool RaiseFirstVisibleWindow(pid_t pid);

private:
    bool IsWindowOf(unsigned long window, pid_t pid, bool& hasPid);
    void Activate(unsigned long client, unsigned long topLevel);

    _XDisplay* m_display = nullptr;
    unsigned long m_pidAtom = 0;
    // Windows already seen with another process's pid.
    std::unordered_set<unsigned long> m_foreign;
};

}  // namespace brevola
