#pragma once
// Every navigation of every pane passes HandleLink before anything loads.
// It logs the address, then asks DecideLink what the address leads to:
// "app:" and "prog:" links and documents and programs with a listed
// extension are handled here, everything else loads. These actions are
// carried out only for navigations from trusted pages (TrustedOrigins.h),
// and the same program or document starts at most once a second.
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/BrevolaApp.h"
#include "browse/FrameHost.h"
#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "browse/PageHost.h"
#include "browse/TrustedOrigins.h"

namespace brevola {

struct LinkResult {
    // Handled here (or refused): the navigation is cancelled.
    bool cancel = false;
    // An action asked for by a page that is not trusted: nothing was done.
    bool refused = false;
};

class LinkDispatcher {
public:
    // The busy flag is polled this often while the start of a program
    // definition waits for the "Init" list.
    static constexpr int kBusyPollMilliseconds = 100;
    // A program link, listed document or listed program that comes again
    // within this time after it was last started starts nothing (a
    // double-click, a script in a loop).
    static constexpr std::chrono::milliseconds kRepeatInterval{1000};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LinkDispatcher(AppContext context, IFrameHost& frame, Launcher& launcher);

    // A navigation that Brevola itself started (always trusted). True:
    // handled here, the navigation is cancelled. False: it loads.
    // UI thread only.
    bool HandleLink(IPageHost& view, const std::string& url);
    // Any navigation, with where it comes from. Every address is logged
    // first, whatever follows; then one decision says what it leads to.
    // The start of a program definition waits for the "Init" list (with
    // the wait cursor) and is decided anew when it had to wait. UI thread
    // only.
    LinkResult HandleLink(IPageHost& view, const std::string& url, const NavigationSource& source);

    // Carries out a decision: Close closes the window, Program and Open go
    // to the launcher as they are, Load and None do nothing.
    void Act(LinkDecision decision);

    // A start page, as it was asked for and as WebKit reported it loaded:
    // its origin (or, without one, the page itself) is trusted.
    void AddStartPage(const std::string& uri);
    // Whether a navigation from source may carry out an action; reads
    // "VertrauteHerkunft" anew each time.
    bool IsTrusted(const NavigationSource& source) const;
    // Whether only local pages are trusted (WebKit can then enforce the
    // rule for the frames of a page as well).
    bool TrustsOnlyLocalPages() const;

    // The clock of the repeat interval (steady_clock by default).
    void SetClock(Clock clock);

private:
    // Waits with the wait cursor while the "Init" list runs. True when it
    // was running at the first look.
    bool WaitForInitList();
    // Whether key (a program section in lower case, or an address) was
    // started less than kRepeatInterval ago.
    bool RepeatedTooSoon(const std::string& key);
    void NoteStart(const std::string& key);

    AppContext m_ctx;
    IFrameHost& m_frame;
    Launcher& m_launcher;
    StartPageSet m_startPages;
    Clock m_clock;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> m_lastStarts;
};

}  // namespace brevola
