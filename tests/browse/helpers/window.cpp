// Test helper: shows an X11 window after a delay.
//   brevola-test-window DELAY_MS MARKER_FILE [LINGER_MS]
// The window carries _NET_WM_PID and is put at the bottom of the stacking
// order before it is mapped. Once it is mapped, MARKER_FILE receives
// "<pid> <window id>". The program then stays LINGER_MS (default 60000).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const long delayMs = std::atol(argv[1]);
    const std::string marker = argv[2];
    const long lingerMs = argc > 3 ? std::atol(argv[3]) : 60000;

    usleep(static_cast<useconds_t>(delayMs) * 1000);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 10, 10, 200, 100, 1, 0, 0xffffff);
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XStoreName(display, window, "brevola-test-window");
    XLowerWindow(display, window);
    XMapWindow(display, window);
    XSync(display, False);

    const std::string temporary = marker + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return 4;
    std::fprintf(file, "%ld %lu\n", pid, static_cast<unsigned long>(window));
    std::fclose(file);
    std::rename(temporary.c_str(), marker.c_str());

    usleep(static_cast<useconds_t>(lingerMs) * 1000);
    XCloseDisplay(display);
    return 0;
}
