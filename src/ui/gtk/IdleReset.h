#pragma once
// The idle reset of the main window: after the configured time without
// user input the window is made ready for the next visitor. Menus,
// dialogs and message boxes close, the address bar's edit text goes, every
// pane leaves its page, the website data of the session (cookies, storage,
// caches) is dropped, and the panes load their home pages with an empty
// history. Started programs are not touched.
#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include "ui/IdleRules.h"

namespace brevola {

class CMainFrame;
class CHtmlViewBase;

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
    // The steps of a running reset.
    enum class Step { None, Dialogs, LeavingPages, DroppingData };

    struct CancellableUnref {
        void operator()(GCancellable* c) const { g_object_unref(c); }
    };

    void ScheduleCheck();
    static gboolean OnCheck(gpointer self);
    bool MayReset() const;
    std::vector<CHtmlViewBase*> Panes() const;

    void Begin();
    static gboolean OnStepPoll(gpointer self);
    void ResetWindow();
    void DropWebsiteData();
    static gboolean OnDropTimeout(gpointer self);
    static void OnDataDropped(GObject* manager, GAsyncResult* result, gpointer self);
    void ReturnHome();
    void Finish();
    void RemoveStepSource();

    CMainFrame& m_frame;
    IdleClock m_clock;
    guint m_check = 0;       // the next look at the clock
    guint m_stepSource = 0;  // the running reset's poll or time limit
    int m_nPolls = 0;
    Step m_step = Step::None;
    std::vector<CHtmlViewBase*> m_leaving;  // panes on their way home
    std::unique_ptr<GCancellable, CancellableUnref> m_dropping;
};

}  // namespace brevola
