/*
 * Finds a window of a given process and brings it forward, through a private Xlib connection per
 * object. One error handler, installed once per process, ignores errors on connections listed in a
 * shared set, as windows may be destroyed between requests; the constructor adds its connection
 * and the destructor removes it. The search walks the root's children and, for windows without a
 * pid, their children, matching _NET_WM_PID, and remembers windows of other processes. A match is
 * activated through the window manager when one announces itself, else by taking the input focus.
 */
#include "platform/X11Foreground.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace brevola {

namespace {

// Windows can vanish between two requests. Errors on our own connections
// are expected and ignored; errors on other connections go to the handler
// that was there before (the toolkit's, or Xlib's default).
std::mutex g_displaysMutex;
std::unordered_set<Display*> g_ourDisplays;
XErrorHandler g_previousHandler = nullptr;
std::once_flag g_setupOnce;

int OnXError(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(g_displaysMutex);
        if (g_ourDisplays.count(display))
            return 0;
    }
    // The lock is released first, so the previous handler runs without the mutex held.
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

void SetUpXlib()
{
    // XInitThreads must precede other Xlib calls for connections to be used from several threads;
    // call_once runs both steps a single time.
    XInitThreads();
    g_previousHandler = XSetErrorHandler(&OnXError);
}

bool HasXDisplay()
{
    // A non-empty WAYLAND_DISPLAY or a session type of wayland rules out X even when DISPLAY is
    // set.
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return false;
    const char* session = getenv("XDG_SESSION_TYPE");
    if (session && std::strcmp(session, "wayland") == 0)
        return false;
    const char* display = getenv("DISPLAY");
    return display && *display;
}

struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p)
            XFree(p);
    }
};

// The first item of a window property of the given type. data is null
// when the request fails.
struct PropertyItem {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

PropertyItem ReadFirstItem(Display* display, Window window, Atom property, Atom type)
{
    PropertyItem item;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // Offset 0 and length 1 fetch a single 32-bit unit; False leaves the property in place.
    const int rc = XGetWindowProperty(display, window, property, 0, 1, False, type, &item.type,
                                      &item.format, &item.count, &after, &raw);
    // The buffer is owned before rc is checked, so it is freed on both paths.
    item.data.reset(raw);
    if (rc != Success) {
        item.data.reset();
        item.type = None;
        item.count = 0;
    }
    return item;
}

}  // namespace

void X11Foreground::PrepareOnUiThread()
{
    if (HasXDisplay())
        std::call_once(g_setupOnce, &SetUpXlib);
}

X11Foreground::X11Foreground()
{
    if (!HasXDisplay())
        return;
    std::call_once(g_setupOnce, &SetUpXlib);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    {
        std::lock_guard<std::mutex> lock(g_displaysMutex);
        g_ourDisplays.insert(display);
    }
    m_display = display;
    m_pidAtom = XInternAtom(display, "_NET_WM_PID", False);
}

X11Foreground::~X11Foreground()
{
    if (!m_display)
        return;
    // Flushing first lets errors of pending requests arrive while the connection is still in the
    // set, where the handler ignores them.
    XSync(m_display, False);
    XCloseDisplay(m_display);
    std::lock_guard<std::mutex> lock(g_displaysMutex);
    g_ourDisplays.erase(m_display);
}

bool X11Foreground::IsWindowOf(unsigned long window, pid_t pid, bool& hasPid)
{
    hasPid = false;
    const PropertyItem item = ReadFirstItem(m_display, window, m_pidAtom, XA_CARDINAL);
    // hasPid is set only for a well-formed pid property, so a window without a pid, such as a
    // frame, is told apart from one of another process.
    if (!item.data || item.type != XA_CARDINAL || item.format != 32 || item.count != 1)
        return false;
    hasPid = true;
    // Format 32 properties arrive as an array of long.
    const long value = *reinterpret_cast<const long*>(item.data.get());
    return value == static_cast<long>(pid);
}

void X11Foreground::Activate(unsigned long client, unsigned long topLevel)
{
    Window root = DefaultRootWindow(m_display);
    const Atom wmCheck = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const PropertyItem check = ReadFirstItem(m_display, root, wmCheck, XA_WINDOW);
    // A single window id in _NET_SUPPORTING_WM_CHECK on the root is taken as the sign of a window
    // manager.
    const bool windowManager = check.type == XA_WINDOW && check.count == 1;

    XRaiseWindow(m_display, topLevel);
    if (windowManager) {
        // Ask the window manager to activate the window, as a pager does
        // on a direct request of the user.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.serial = 0;
        event.xclient.send_event = True;
        event.xclient.display = m_display;
        event.xclient.window = client;
        event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        // Sent to the root with both substructure masks so the window manager, which selects
        // redirection there, receives it.
        XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XSetInputFocus(m_display, client, RevertToParent, CurrentTime);
    }
    // Waits until the server has handled the requests, so their errors arrive now and are dropped
    // by the handler.
    XSync(m_display, False);
}

bool X11Foreground::RaiseFirstVisibleWindow(pid_t pid)
{
    if (!m_display)
        return false;
    auto viewable = [this](Window w) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, w, &attributes) &&
               attributes.map_state == IsViewable;
    };
    Window root = DefaultRootWindow(m_display);
    Window rootReturn = 0, parent = 0;
    Window* rawChildren = nullptr;
    unsigned int count = 0;
    // XQueryTree lists children bottom to top in stacking order, so the first match is the lowest
    // in the stack.
    if (!XQueryTree(m_display, root, &rootReturn, &parent, &rawChildren, &count))
        return false;
    std::unique_ptr<Window, XFreeDeleter> children(rawChildren);
    for (unsigned int i = 0; i < count; ++i) {
        const Window top = rawChildren[i];
        if (m_foreign.count(top))
            continue;
        bool hasPid = false;
        if (IsWindowOf(top, pid, hasPid)) {
            if (!viewable(top))
                continue;
            Activate(top, top);
            return true;
        }
        // Cached in m_foreign and skipped in later calls; frames carry no pid and are queried
        // again each time.
        if (hasPid) {
            m_foreign.insert(top);
            continue;
        }
        // A frame of the window manager: the client window is inside.
        Window* rawInner = nullptr;
        unsigned int innerCount = 0;
        if (!XQueryTree(m_display, top, &rootReturn, &parent, &rawInner, &innerCount))
            continue;
        std::unique_ptr<Window, XFreeDeleter> inner(rawInner);
        for (unsigned int j = 0; j < innerCount; ++j) {
            const Window client = rawInner[j];
            if (m_foreign.count(client))
                continue;
            if (IsWindowOf(client, pid, hasPid)) {
                if (!viewable(client))
                    continue;
                Activate(client, top);
                return true;
            }
            if (hasPid)
                m_foreign.insert(client);
        }
    }
    return false;
}

}  // namespace brevola
