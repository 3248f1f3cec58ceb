#pragma once
// The idle reset of the main window: after the configured time without
// user input the window is made ready for the next visitor.
#include <gtk/gtk.h>

namespace brevola {

class CMainFrame;

class IdleReset {
public:
    // Reads the idle time from the frame's settings; off when it is 0.
    explicit IdleReset(CMainFrame& frame);
    ~IdleReset();
    IdleReset(const IdleReset&) = delete;
    IdleReset& operator=(const IdleReset&) = delete;

    // Every event the main loop sees, before GTK handles it.
    void OnEvent(const GdkEvent* event);

private:
    CMainFrame& m_frame;
};

}  // namespace brevola
