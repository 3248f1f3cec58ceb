#include "ui/gtk/HtmlView.h"

#include "ui/Strings.h"
#include "ui/gtk/PageWalk.h"

namespace brevola {

namespace {

// The web context of every pane. Its website data (cookies, storage, caches,
// the HSTS list) lives in memory only: a kiosk leaves nothing in the home
// directory of its user, and nothing is carried from one run to the next.
WebKitWebContext* PaneContext()
{
    static WebKitWebContext* context = [] {
        WebKitWebContext* created = webkit_web_context_new_ephemeral();
        // Prepared local pages, not a web browser's worth of history and
        // caches: the smallest cache model keeps the web process lean.
        webkit_web_context_set_cache_model(created, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return created;
    }();
    return context;
}

bool g_bActionSchemesProtected = false;

// The empty page a pane shows while the idle reset drops the website data.
constexpr const char* kResetPage = "about:blank";

// A session state whose history holds uri alone, in WebKit's serialized
// form (version 2): per entry the title, the main frame's state (address,
// original address, referrer, target, form state, state object, document
// and item sequence numbers, scroll position, zoom, form data, child
// frames) and the external address policy; then the current entry.
// nullptr when WebKit does not take it.
WebKitWebViewSessionState* SingleEntrySessionState(const std::string& uri)
{
    constexpr guint16 kVersion = 2;
    constexpr guint32 kExternalPolicy = 1;  // what WebKit records for a link
    GVariantBuilder entries;
    g_variant_builder_init(&entries, G_VARIANT_TYPE("a(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)"));
    // Through "...", every value with its exact type: no array (a null
    // builder is an empty one), no state object, no form data (a maybe
    // of a tuple still takes the tuple's values after its FALSE).
    GVariantBuilder* const none = nullptr;
    const gchar* const noText = nullptr;
    g_variant_builder_add(&entries, "(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)", "", uri.c_str(),
                          uri.c_str(), "", "", none, none, gint64{0}, gint64{0}, gint32{0},
                          gint32{0}, gdouble{1.0}, gboolean{FALSE}, noText, none, none,
                          kExternalPolicy);
    g_autoptr(GVariant) state = g_variant_ref_sink(g_variant_new(
        "(qa(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)", kVersion, &entries, TRUE, guint32{0}));
    g_autoptr(GBytes) bytes = g_variant_get_data_as_bytes(state);
    return webkit_web_view_session_state_new(bytes);
}

}  // namespace

void CHtmlViewBase::ProtectActionSchemes()
{
    if (g_bActionSchemesProtected)
        return;
    g_bActionSchemesProtected = true;
    WebKitSecurityManager* manager = webkit_web_context_get_security_manager(PaneContext());
    webkit_security_manager_register_uri_scheme_as_local(manager, "prog");
    webkit_security_manager_register_uri_scheme_as_local(manager, "app");
}

bool CHtmlViewBase::ActionSchemesProtected()
{
    return g_bActionSchemesProtected;
}

CHtmlViewBase::CHtmlViewBase(Pane pane, WebKitWebView* related, IPaneEvents& events)
    : m_pane(pane),
      m_events(events)
{
    // A related view shares the context (and the web process) of the first.
    GtkWidget* widget =
        related != nullptr
            ? webkit_web_view_new_with_related_view(related)
            : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", PaneContext(), nullptr));
    m_view = WEBKIT_WEB_VIEW(g_object_ref_sink(widget));

    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    // Scripts may open windows; such requests reach the link check and
    // then load in this pane.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    // Pages are painted without GL compositing: no GL context and its
    // buffers per pane, and a faster first paint on machines without a GPU.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(m_view, "decide-policy", G_CALLBACK(&CHtmlViewBase::OnDecidePolicy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(&CHtmlViewBase::OnCreate), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&CHtmlViewBase::OnLoadChanged), this);
    g_signal_connect(m_view, "mouse-target-changed",
                     G_CALLBACK(&CHtmlViewBase::OnMouseTargetChanged), this);
    g_signal_connect(m_view, "notify::title", G_CALLBACK(&CHtmlViewBase::OnTitleNotify), this);
    g_signal_connect(m_view, "focus-in-event", G_CALLBACK(&CHtmlViewBase::OnFocusIn), this);
}

CHtmlViewBase::~CHtmlViewBase()
{
    Detach();
    g_object_unref(m_view);
}

void CHtmlViewBase::Detach()
{
    if (m_bDetached)
        return;
    m_bDetached = true;
    g_signal_handlers_disconnect_by_data(m_view, this);
}

bool CHtmlViewBase::HasDocument() const
{
    const gchar* uri = webkit_web_view_get_uri(m_view);
    return uri != nullptr && *uri != '\0';
}

void CHtmlViewBase::Navigate2(const std::string& url)
{
    std::string uri = AddressToUri(url);
    if (uri.empty())
        return;
    // The start pages are loaded before the main loop runs; everything
    // the user asks for comes from inside it.
    const bool startPage = gtk_main_level() == 0;
    if (startPage)
        ReportStartPage(uri);
    m_strOwnLoad = uri;
    m_bOwnLoadIsStart = startPage;
    m_bStartLoadPending = false;
    webkit_web_view_load_uri(m_view, uri.c_str());
}

void CHtmlViewBase::GoBack()
{
    if (webkit_web_view_can_go_back(m_view)) {
        m_bOwnHistoryStep = true;
        webkit_web_view_go_back(m_view);
    }
}

void CHtmlViewBase::GoForward()
{
    if (webkit_web_view_can_go_forward(m_view)) {
        m_bOwnHistoryStep = true;
        webkit_web_view_go_forward(m_view);
    }
}

void CHtmlViewBase::GoHome()
{
    if (!m_strHome.empty()) {
        m_strOwnLoad = m_strHome;
        m_bOwnLoadIsStart = false;
        m_bStartLoadPending = false;
        webkit_web_view_load_uri(m_view, m_strHome.c_str());
    }
}

PaneHistoryState CHtmlViewBase::HistoryState() const
{
    PaneHistoryState state;
    state.home = m_strHome;
    const gchar* uri = webkit_web_view_get_uri(m_view);
    state.shown = uri != nullptr ? uri : "";
    state.canGoBack = webkit_web_view_can_go_back(m_view) != FALSE;
    state.canGoForward = webkit_web_view_can_go_forward(m_view) != FALSE;
    state.loading = webkit_web_view_is_loading(m_view) != FALSE;
    return state;
}

void CHtmlViewBase::LeaveForReset()
{
    // Whatever was asked for before is over.
    m_strOwnLoad.clear();
    m_bOwnLoadIsStart = false;
    m_bStartLoadPending = false;
    m_bOwnHistoryStep = false;
    m_strApproved.clear();
    m_bResetPagePending = true;
    NoteLoad(kResetPage, true);
    webkit_web_view_load_uri(m_view, kResetPage);
}

bool CHtmlViewBase::ShowsResetPage() const
{
    return !m_bResetPagePending && webkit_web_view_is_loading(m_view) == FALSE &&
           g_strcmp0(webkit_web_view_get_uri(m_view), kResetPage) == 0;
}

bool CHtmlViewBase::ReturnHomeWithEmptyHistory()
{
    m_bResetPagePending = false;
    if (m_strHome.empty())
        return false;
    // WebKit has no call that empties the history; restoring a history of
    // the home page alone replaces it, and going to that entry loads the
    // home page without adding one.
    bool replaced = false;
    if (g_autoptr(WebKitWebViewSessionState) state = SingleEntrySessionState(m_strHome)) {
        webkit_web_view_restore_session_state(m_view, state);
        replaced = webkit_web_view_can_go_back(m_view) == FALSE &&
                   webkit_web_view_can_go_forward(m_view) == FALSE;
    }
    WebKitBackForwardListItem* current =
        webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(m_view));
    if (!replaced || current == nullptr ||
        g_strcmp0(webkit_back_forward_list_item_get_uri(current), m_strHome.c_str()) != 0) {
        GoHome();
        return false;
    }
    m_strOwnLoad.clear();
    m_bOwnLoadIsStart = false;
    m_bStartLoadPending = false;
    m_bOwnHistoryStep = true;
    webkit_web_view_go_to_back_forward_list_item(m_view, current);
    return true;
}

bool CHtmlViewBase::BeforeNavigate(const std::string& url, const NavigationSource& source)
{
    if (m_bDetached)
        return false;
    return m_events.OnBeforeNavigate(m_pane, url, source);
}

void CHtmlViewBase::ReportStartPage(const std::string& uri)
{
    if (!m_bDetached)
        m_events.OnStartPage(uri);
}

std::string CHtmlViewBase::ShownPage() const
{
    // Nothing shown yet: no page that could be trusted.
    return m_strShown.empty() ? std::string("about:blank") : m_strShown;
}

NavigationSource CHtmlViewBase::SourceOf(WebKitNavigationAction* action, const std::string& url,
                                         bool newWindow, Asker& asker)
{
    asker = Asker::Page;
    NavigationSource source;
    // WebKit does not say which frame of the pane asked for a navigation,
    // nor which address answered with a redirect: the page shown stands
    // for all its frames, and the navigation that last went on to load
    // for the address that redirected. Both must be trusted; only the
    // first load of a pane, which no page can have asked for, is judged
    // by that address alone.
    if (!newWindow) {
        if (webkit_navigation_action_is_redirect(action)) {
            source.redirectedFrom = m_strLastLoad.empty() ? ShownPage() : m_strLastLoad;
            if (!m_bLastLoadOwn || !m_strShown.empty())
                source.page = ShownPage();
            return source;
        }
        if (m_bOwnHistoryStep && webkit_navigation_action_get_navigation_type(action) ==
                                     WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
            m_bOwnHistoryStep = false;
            asker = Asker::Brevola;
            return source;
        }
        if (!m_strOwnLoad.empty() && SameNavigationAddress(m_strOwnLoad, url)) {
            m_strOwnLoad.clear();
            asker = m_bOwnLoadIsStart ? Asker::StartPage : Asker::Brevola;
            m_bOwnLoadIsStart = false;
            return source;
        }
    }
    source.page = ShownPage();
    return source;
}

void CHtmlViewBase::NoteLoad(const std::string& url, bool own)
{
    m_strLastLoad = url;
    m_bLastLoadOwn = own;
}

void CHtmlViewBase::LoadApproved(WebKitURIRequest* request)
{
    const gchar* uri = webkit_uri_request_get_uri(request);
    m_strApproved = uri != nullptr ? uri : "";
    NoteLoad(m_strApproved, false);
    webkit_web_view_load_request(m_view, request);
}

gboolean CHtmlViewBase::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self)
{
    auto* view = static_cast<CHtmlViewBase*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;  // responses: WebKit's own handling

    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* raw = webkit_uri_request_get_uri(request);
    std::string url = raw != nullptr ? raw : "";

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !view->m_strApproved.empty() &&
        url == view->m_strApproved) {
        // A new-window request that already passed the check, now loading here.
        view->m_strApproved.clear();
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && view->m_bResetPagePending &&
        url == kResetPage) {
        // The idle reset's empty page: Brevola's own step, not a navigation
        // of anybody's.
        view->m_bResetPagePending = false;
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    Asker asker = Asker::Page;
    const NavigationSource source = view->SourceOf(action, url, newWindow, asker);
    if (view->BeforeNavigate(url, source)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    view->NoteLoad(url, asker != Asker::Page);
    if (asker == Asker::StartPage)
        view->m_bStartLoadPending = true;
    if (asker == Asker::Page && !newWindow) {
        // Every frame's load but the top document's one that Brevola asked
        // for: the page information needs its reader in the frames. Given
        // to WebKit before the load may go on, so the new document has it.
        // A pane that only ever shows its own pages runs no script of ours.
        InstallPageWalkScript(webkit_web_view_get_user_content_manager(view->m_view));
    }
    if (newWindow) {
        // No second window: the page loads in this pane.
        webkit_policy_decision_ignore(decision);
        view->LoadApproved(request);
        return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
}

GtkWidget* CHtmlViewBase::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self)
{
    auto* view = static_cast<CHtmlViewBase*>(self);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* raw = webkit_uri_request_get_uri(request);
    std::string url = raw != nullptr ? raw : "";
    if (url.empty() || url == "about:blank")
        return nullptr;
    NavigationSource source;
    source.page = view->ShownPage();
    if (!view->BeforeNavigate(url, source))
        view->LoadApproved(request);
    return nullptr;
}

void CHtmlViewBase::OnLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self)
{
    auto* view = static_cast<CHtmlViewBase*>(self);
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    const gchar* raw = webkit_web_view_get_uri(webView);
    const std::string uri = raw != nullptr ? raw : "";
    view->m_strShown = uri;
    // A Back or Forward of the user that WebKit did not put to the check
    // is over now; the page's own history steps are the page's.
    view->m_bOwnHistoryStep = false;
    if (view->m_strHome.empty())
        view->m_strHome = uri;
    if (view->m_bStartLoadPending) {
        // The start page as WebKit reports it, after any redirect.
        view->m_bStartLoadPending = false;
        view->ReportStartPage(uri);
    }
}

void CHtmlViewBase::ReportStatus(const std::string& text)
{
    if (text == m_strStatus)
        return;
    m_strStatus = text;
    if (!m_bDetached)
        m_events.OnStatusTextChange(text);
}

void CHtmlViewBase::OnMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                         gpointer self)
{
    auto* view = static_cast<CHtmlViewBase*>(self);
    if (webkit_hit_test_result_context_is_link(hit)) {
        const gchar* uri = webkit_hit_test_result_get_link_uri(hit);
        view->ReportStatus(uri != nullptr ? uri : "");
    } else {
        // Off a link the pane reports its ready text.
        view->ReportStatus(IdleMessage());
    }
}

void CHtmlViewBase::OnTitleNotify(GObject* webView, GParamSpec*, gpointer self)
{
    auto* view = static_cast<CHtmlViewBase*>(self);
    const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(webView));
    if (!view->m_bDetached)
        view->m_events.OnTitleChange(view->m_pane, title != nullptr ? title : "");
}

gboolean CHtmlViewBase::OnFocusIn(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* view = static_cast<CHtmlViewBase*>(self);
    if (!view->m_bDetached)
        view->m_events.OnActivate(view->m_pane);
    return FALSE;
}

}  // namespace brevola
