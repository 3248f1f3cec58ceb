#pragma once
// The panes: one WebKit web view each. Every navigation of a pane is offered
// to the frame before anything loads; status texts, titles and activation
// go to the frame as well.
#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "browse/PageHost.h"
#include "browse/TrustedOrigins.h"
#include "ui/AddressToUri.h"
#include "ui/Commands.h"
#include "ui/FrameView.h"
#include "ui/IdleRules.h"

namespace brevola {

class CHtmlViewBase;

class CHtmlViewBase : public IPageHost {
public:
    // related: the first pane; a second pane shares its web process.
    CHtmlViewBase(Pane pane, WebKitWebView* related, IPaneEvents& events);
    ~CHtmlViewBase() override;
    CHtmlViewBase(const CHtmlViewBase&) = delete;
    CHtmlViewBase& operator=(const CHtmlViewBase&) = delete;

    GtkWidget* Widget() const { return GTK_WIDGET(m_view); }
    WebKitWebView* WebView() const { return m_view; }
    Pane GetPane() const { return m_pane; }
    // Whether a page has been loaded into the pane.
    bool HasDocument() const;

    void Navigate2(const std::string& url) override;
    void GoBack() override;
    void GoForward() override;
    void GoHome() override;

    // Stops reporting to the frame (before the frame goes away).
    void Detach();

    // The idle reset. Where the pane stands: home page, address shown or
    // loading, history.
    PaneHistoryState HistoryState() const;
    // First step: the pane leaves its page for an empty one, so that the
    // page is gone (its unload handlers have run) before the website data
    // is dropped. The frame neither sees nor logs this load.
    void LeaveForReset();
    // Whether the empty page of LeaveForReset is shown.
    bool ShowsResetPage() const;
    // Last step: the home page loads (offered to the frame like GoHome)
    // with a history that holds it alone, so there is no way back to
    // what was shown before. False when the history could not be
    // replaced; the home page loads all the same.
    bool ReturnHomeWithEmptyHistory();

    // From now on WebKit itself refuses navigations to "prog:" and "app:"
    // from every page and frame that may not load local files (remote and
    // "data:" pages, foreign frames of a local page), as it does for
    // "file:". Only while no page but local ones is trusted: there is no
    // way back for the rest of the run.
    static void ProtectActionSchemes();
    static bool ActionSchemesProtected();

private:
    static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void OnMouseTargetChanged(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                                     gpointer self);
    static void OnTitleNotify(GObject* view, GParamSpec* spec, gpointer self);
    static gboolean OnFocusIn(GtkWidget* widget, GdkEvent* event, gpointer self);

    // Who asked for a navigation: the page shown, or Brevola (the start
    // page, or any other load it asked the pane for).
    enum class Asker { Page, Brevola, StartPage };

    bool BeforeNavigate(const std::string& url, const NavigationSource& source);
    // Where a navigation comes from. A load that Brevola asked for is
    // matched once: the next navigation of that address is the page's.
    NavigationSource SourceOf(WebKitNavigationAction* action, const std::string& url,
                              bool newWindow, Asker& asker);
    // The page shown, as WebKit reported it when it was committed.
    std::string ShownPage() const;
    // A navigation that passed the frame and goes on to load.
    void NoteLoad(const std::string& url, bool own);
    // A navigation that already passed the frame loads in this pane.
    void LoadApproved(WebKitURIRequest* request);
    void ReportStatus(const std::string& text);
    void ReportStartPage(const std::string& uri);

    Pane m_pane;
    WebKitWebView* m_view = nullptr;  // own reference
    IPaneEvents& m_events;
    std::string m_strHome;
    std::string m_strApproved;
    std::string m_strStatus;
    std::string m_strShown;    // committed page
    std::string m_strOwnLoad;  // asked for by Brevola, not decided yet
    bool m_bOwnLoadIsStart = false;
    bool m_bOwnHistoryStep = false;  // the user's Back or Forward, not decided yet
    std::string m_strLastLoad;       // the last navigation that went on to load
    bool m_bLastLoadOwn = false;
    bool m_bStartLoadPending = false;  // the start page loads; report it when committed
    bool m_bResetPagePending = false;  // LeaveForReset's load, not decided yet
    bool m_bDetached = false;
};

// The only pane of the one-pane layout.
class CBrevolaView final : public CHtmlViewBase {
public:
    explicit CBrevolaView(IPaneEvents& events)
        : CHtmlViewBase(Pane::Single, nullptr, events)
    {
    }
};

// The left pane of the two-pane layout.
class CHtmlView1 final : public CHtmlViewBase {
public:
    explicit CHtmlView1(IPaneEvents& events)
        : CHtmlViewBase(Pane::Left, nullptr, events)
    {
    }
};

// The right pane of the two-pane layout; shares the left pane's web process.
class CHtmlView2 final : public CHtmlViewBase {
public:
    CHtmlView2(WebKitWebView* left, IPaneEvents& events)
        : CHtmlViewBase(Pane::Right, left, events)
    {
    }
};

}  // namespace brevola
