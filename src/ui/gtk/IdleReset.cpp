#include "ui/gtk/IdleReset.h"

#include <webkit2/webkit2.h>

#include "app/Problems.h"
#include "ui/gtk/MainFrame.h"
#include "ui/gtk/ModalDialogs.h"

namespace brevola {

namespace {

// How often a running reset looks whether its dialogs have ended and its
// panes have left their pages, and how many looks it waits at most.
constexpr guint kPollMilliseconds = 20;
constexpr int kMaxPolls = 150;
// How long the panes wait for the website data to be dropped.
constexpr guint kDropLimitMilliseconds = 5000;

int IdleSecondsOf(const Settings& settings)
{
    const IdleSetting setting = ReadIdleSetting(settings);
    ReportIdleSettingProblem(setting);
    return setting.seconds;
}

// Keyboard, pointer and touch input.
bool IsInput(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH:
    case GDK_PAD_BUTTON_PRESS:
    case GDK_PAD_BUTTON_RELEASE:
    case GDK_PAD_RING:
    case GDK_PAD_STRIP:
        return true;
    default:
        return false;
    }
}

// The program's windows, each held while the caller works on it (closing
// one may destroy others).
class Toplevels {
public:
    Toplevels()
        : m_list(gtk_window_list_toplevels())
    {
        for (GList* it = m_list; it != nullptr; it = it->next)
            g_object_ref(it->data);
    }
    ~Toplevels() { g_list_free_full(m_list, g_object_unref); }
    Toplevels(const Toplevels&) = delete;
    Toplevels& operator=(const Toplevels&) = delete;

    template <typename F>
    void ForEach(F f) const
    {
        for (GList* it = m_list; it != nullptr; it = it->next)
            f(GTK_WINDOW(it->data));
    }

private:
    GList* m_list;
};

// Closes every open menu: the menu bar's, context menus, drop-down lists
// of pages. A menu of a menu bar closes with its whole bar.
void CloseMenus()
{
    Toplevels windows;
    windows.ForEach([](GtkWindow* window) {
        if (!gtk_widget_get_visible(GTK_WIDGET(window)))
            return;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (child == nullptr || !GTK_IS_MENU(child))
            return;
        GtkWidget* shell = child;
        while (GTK_IS_MENU(shell)) {
            GtkWidget* item = gtk_menu_get_attach_widget(GTK_MENU(shell));
            GtkWidget* parent = item != nullptr ? gtk_widget_get_parent(item) : nullptr;
            if (parent == nullptr || !GTK_IS_MENU_SHELL(parent))
                break;
            shell = parent;
        }
        gtk_menu_shell_cancel(GTK_MENU_SHELL(shell));
    });
}

// Closes the windows the program opened over its main window that are not
// modal (the print preview), as their close button would.
void CloseOtherWindows(GtkWindow* main)
{
    Toplevels windows;
    windows.ForEach([main](GtkWindow* window) {
        if (window == main || !gtk_widget_get_visible(GTK_WIDGET(window)) ||
            gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
            return;
        for (GtkWindow* owner = gtk_window_get_transient_for(window); owner != nullptr;
             owner = gtk_window_get_transient_for(owner)) {
            if (owner == main) {
                gtk_window_close(window);
                return;
            }
        }
    });
}

}  // namespace

IdleReset::IdleReset(CMainFrame& frame)
    : m_frame(frame),
      m_clock(IdleSecondsOf(frame.Context().settings))
{
}

IdleReset::~IdleReset()
{
    if (m_check != 0)
        g_source_remove(m_check);
    RemoveStepSource();
    // The data manager answers later; the answer must not reach us.
    if (m_dropping != nullptr)
        g_cancellable_cancel(m_dropping.get());
}

void IdleReset::OnEvent(const GdkEvent* event)
{
    if (!m_clock.Enabled() || !IsInput(event))
        return;
    m_clock.OnInput(g_get_monotonic_time());
    // One timer at a time: it looks at the clock when it ends and sets
    // itself again for the rest of the time.
    if (m_check == 0)
        ScheduleCheck();
}

void IdleReset::ScheduleCheck()
{
    const std::int64_t remaining = m_clock.Remaining(g_get_monotonic_time());
    if (remaining < 0)
        return;
    m_check = g_timeout_add(TimerMilliseconds(remaining), &IdleReset::OnCheck, this);
}

gboolean IdleReset::OnCheck(gpointer self)
{
    auto* reset = static_cast<IdleReset*>(self);
    reset->m_check = 0;
    const std::int64_t remaining = reset->m_clock.Remaining(g_get_monotonic_time());
    if (remaining > 0) {
        reset->ScheduleCheck();
        return G_SOURCE_REMOVE;
    }
    // A reset that is still running looks at the clock when it is done.
    if (remaining == 0 && reset->m_step == Step::None && reset->MayReset())
        reset->Begin();
    return G_SOURCE_REMOVE;
}

bool IdleReset::MayReset() const
{
    // Never while the window closes: the close stores what it shows.
    return m_frame.Window() != nullptr && !m_frame.Controller().IsClosing();
}

std::vector<CHtmlViewBase*> IdleReset::Panes() const
{
    std::vector<CHtmlViewBase*> panes;
    if (m_frame.TwoPanes()) {
        if (m_frame.GetLeftPane() != nullptr)
            panes.push_back(m_frame.GetLeftPane());
        if (m_frame.GetRightPane() != nullptr)
            panes.push_back(m_frame.GetRightPane());
    } else if (m_frame.GetSingleView() != nullptr) {
        panes.push_back(m_frame.GetSingleView());
    }
    return panes;
}

void IdleReset::Begin()
{
    m_clock.OnReset();
    m_step = Step::Dialogs;
    m_nPolls = 0;
    CloseMenus();
    // Modal dialogs and message boxes end as if cancelled (a worker that
    // waits for its box goes on); the rest of the reset runs once their
    // loops have returned.
    if (IsModalDialogOpen()) {
        CancelModalDialogs();
        m_stepSource = g_timeout_add(kPollMilliseconds, &IdleReset::OnStepPoll, this);
        return;
    }
    ResetWindow();
}

gboolean IdleReset::OnStepPoll(gpointer self)
{
    auto* reset = static_cast<IdleReset*>(self);
    if (!reset->MayReset()) {
        reset->m_stepSource = 0;
        reset->Finish();
        return G_SOURCE_REMOVE;
    }
    const bool waited = ++reset->m_nPolls >= kMaxPolls;
    switch (reset->m_step) {
    case Step::Dialogs:
        if (IsModalDialogOpen() && !waited) {
            // A box that a worker asked for meanwhile goes the same way.
            CancelModalDialogs();
            return G_SOURCE_CONTINUE;
        }
        reset->m_stepSource = 0;
        reset->ResetWindow();
        return G_SOURCE_REMOVE;
    case Step::LeavingPages:
        if (!waited) {
            for (CHtmlViewBase* pane : reset->m_leaving)
                if (!pane->ShowsResetPage())
                    return G_SOURCE_CONTINUE;
        }
        reset->m_stepSource = 0;
        reset->DropWebsiteData();
        return G_SOURCE_REMOVE;
    case Step::None:
    case Step::DroppingData:
        break;
    }
    reset->m_stepSource = 0;
    return G_SOURCE_REMOVE;
}

void IdleReset::ResetWindow()
{
    if (!MayReset()) {
        Finish();
        return;
    }
    CloseOtherWindows(m_frame.Window());
    if (CDialogBarAdresse* bar = m_frame.AddressBarWidget())
        bar->ClearEditText();
    m_frame.Context().log.Write(kIdleResetRecord);

    // The panes leave their pages first: what those pages store while
    // they are unloaded is dropped with the rest, and the home pages then
    // start from nothing.
    m_leaving.clear();
    for (CHtmlViewBase* pane : Panes()) {
        if (PaneNeedsReset(pane->HistoryState())) {
            m_leaving.push_back(pane);
            pane->LeaveForReset();
        }
    }
    if (m_leaving.empty()) {
        DropWebsiteData();
        return;
    }
    m_step = Step::LeavingPages;
    m_nPolls = 0;
    m_stepSource = g_timeout_add(kPollMilliseconds, &IdleReset::OnStepPoll, this);
}

void IdleReset::DropWebsiteData()
{
    std::vector<CHtmlViewBase*> panes = Panes();
    if (panes.empty()) {
        ReturnHome();
        return;
    }
    m_step = Step::DroppingData;
    // All panes share one web context and its data manager.
    WebKitWebsiteDataManager* manager =
        webkit_web_view_get_website_data_manager(panes.front()->WebView());
    m_dropping.reset(g_cancellable_new());
    m_stepSource = g_timeout_add(kDropLimitMilliseconds, &IdleReset::OnDropTimeout, this);
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, m_dropping.get(),
                                      &IdleReset::OnDataDropped, this);
}

gboolean IdleReset::OnDropTimeout(gpointer self)
{
    auto* reset = static_cast<IdleReset*>(self);
    reset->m_stepSource = 0;
    // The panes do not wait any longer; a late answer is not taken.
    g_cancellable_cancel(reset->m_dropping.get());
    reset->ReturnHome();
    return G_SOURCE_REMOVE;
}

void IdleReset::OnDataDropped(GObject* manager, GAsyncResult* result, gpointer self)
{
    g_autoptr(GError) error = nullptr;
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
    // Cancelled: the reset went on without the answer, or is gone.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    auto* reset = static_cast<IdleReset*>(self);
    if (error != nullptr)
        ReportProblem("idle reset", std::string("website data not dropped: ") + error->message);
    reset->RemoveStepSource();
    reset->ReturnHome();
}

void IdleReset::ReturnHome()
{
    m_dropping.reset();
    if (MayReset()) {
        for (CHtmlViewBase* pane : m_leaving) {
            if (!pane->ReturnHomeWithEmptyHistory()) {
                static bool reported = false;
                if (!reported) {
                    reported = true;
                    ReportProblem("idle reset",
                                  "the history of a pane cannot be emptied; its home page is "
                                  "loaded after it");
                }
            }
        }
    }
    Finish();
}

void IdleReset::Finish()
{
    RemoveStepSource();
    m_step = Step::None;
    m_leaving.clear();
    m_dropping.reset();
    // Input during the reset counts from its time on.
    if (m_check == 0)
        ScheduleCheck();
}

void IdleReset::RemoveStepSource()
{
    if (m_stepSource != 0) {
        g_source_remove(m_stepSource);
        m_stepSource = 0;
    }
}

}  // namespace brevola
