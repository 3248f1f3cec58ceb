#pragma once
// Modal message boxes ("Brevola", OK, warning icon) that any thread may ask
// for: the box always runs on the UI thread, and a worker that asks waits
// until it has been closed. A text that is shown already is not shown a
// second time while its box is open.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtk/gtk.h>

#include "browse/OpenMessages.h"

namespace brevola {

class UiMessageBox {
public:
    // Call on the UI thread (the one that runs the main loop).
    UiMessageBox();
    UiMessageBox(const UiMessageBox&) = delete;
    UiMessageBox& operator=(const UiMessageBox&) = delete;

    // Window that owns the boxes (may be nullptr).
    void SetOwner(GtkWindow* owner);

    // Shows text and returns when the box is closed. While a box with the
    // same text is open (or waits to be shown), returns at once.
    void Show(const std::string& text);

    // After the main loop has ended no box can be shown any more: pending
    // and later requests go to standard error instead, and waiting workers
    // are released.
    void Shutdown();

    // The box itself, on the UI thread.
    static void RunDialog(GtkWindow* owner, const std::string& text);

private:
    struct Request;
    static gboolean RunRequest(gpointer data);

    std::thread::id m_uiThread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bAlive = true;
    GtkWindow* m_owner = nullptr;  // UI thread only
    OpenMessages m_open;
};

}  // namespace brevola
