/*
 * Routes each navigation. HandleLink logs the address, checks trust and asks DecideLink for a
 * decision. For Program and Open it throttles repeats by a key before Act passes the decision to
 * the frame or the launcher. The start of a definition first waits for the Init list and, if it
 * had to wait, is decided again so that it sees what the list put in place. m_lastStarts and
 * m_clock together form the repeat guard: RepeatedTooSoon must be asked before NoteStart
 * overwrites the key's time.
 */
#include "browse/LinkDispatcher.h"

#include <thread>

#include "platform/AsciiCase.h"

namespace brevola {

namespace {

// Beyond this many remembered starts, those older than the repeat
// interval are forgotten.
constexpr std::size_t kRememberedStarts = 256;

}  // namespace

LinkDispatcher::LinkDispatcher(AppContext context, IFrameHost& frame, Launcher& launcher)
    : m_ctx(std::move(context)),
      m_frame(frame),
      m_launcher(launcher),
      m_clock([] { return std::chrono::steady_clock::now(); })
{
}

bool LinkDispatcher::HandleLink(IPageHost& view, const std::string& url)
{
    // Only the cancel flag reaches the caller; with an empty source the navigation is trusted, so
    // refused would stay false anyway.
    return HandleLink(view, url, NavigationSource{}).cancel;
}

LinkResult LinkDispatcher::HandleLink(IPageHost& /*view*/, const std::string& url,
                                      const NavigationSource& source)
{
    m_ctx.log.Write(url);

    const bool trusted = IsTrusted(source);
    // Trust is passed as searchWebAddresses, so an untrusted page's "http:" or "https:" address
    // loads instead of being looked up as a local file.
    LinkDecision decision = DecideLink(url, m_ctx.settings, m_ctx.expansion, trusted);
    if (decision.action == LinkAction::Load)
        return LinkResult{};
    // Only actions get here. From an untrusted page the navigation is cancelled and marked
    // refused, and nothing is carried out.
    if (!trusted)
        return LinkResult{true, true};

    if (decision.action == LinkAction::Program || decision.action == LinkAction::Open) {
        // Section names ignore ASCII case: "PROG:Editor" is "prog:editor".
        const bool definition = !decision.section.empty();
        const std::string key = definition ? LowerAscii(decision.section) : url;
        // A repeat is cancelled without refusal and without renewing its time, so a link fired in
        // a loop is blocked for one interval after each real start, not forever.
        if (RepeatedTooSoon(key))
            return LinkResult{true, false};
        // The "Init" list may just be putting the program in place: what
        // it finds is decided once the list has finished.
        if (definition && WaitForInitList())
            decision = DecideLink(url, m_ctx.settings, m_ctx.expansion, trusted);
        // Noted after any wait, so the interval counts from when the start actually happens.
        NoteStart(key);
    }
    Act(std::move(decision));
    return LinkResult{true, false};
}

bool LinkDispatcher::WaitForInitList()
{
    m_frame.BeginWaitCursor();
    bool waited = false;
    // Blocks the calling thread, polling until initRunning clears; waited stays false when it was
    // already clear at the first look.
    while (m_ctx.initRunning.load()) {
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMilliseconds));
    }
    m_frame.EndWaitCursor();
    return waited;
}

void LinkDispatcher::Act(LinkDecision decision)
{
    switch (decision.action) {
    case LinkAction::Load:
    case LinkAction::None:
        return;
    case LinkAction::Close:
        m_frame.RequestClose();
        return;
    case LinkAction::Program:
    case LinkAction::Open:
        m_launcher.Start(std::move(decision));
        return;
    }
}

void LinkDispatcher::AddStartPage(const std::string& uri)
{
    m_startPages.Add(uri);
}

bool LinkDispatcher::IsTrusted(const NavigationSource& source) const
{
    if (source.page.empty() && source.redirectedFrom.empty())
        return true;  // Brevola's own navigation: no need to read the setting
    return IsTrustedSource(source, m_startPages, ReadTrustList(m_ctx.settings));
}

bool LinkDispatcher::TrustsOnlyLocalPages() const
{
    return brevola::TrustsOnlyLocalPages(m_startPages, ReadTrustList(m_ctx.settings));
}

void LinkDispatcher::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

bool LinkDispatcher::RepeatedTooSoon(const std::string& key)
{
    auto it = m_lastStarts.find(key);
    // A key that was never noted is never too soon.
    return it != m_lastStarts.end() && m_clock() - it->second < kRepeatInterval;
}

void LinkDispatcher::NoteStart(const std::string& key)
{
    const auto now = m_clock();
    // Pruning begins only at kRememberedStarts entries and drops only expired ones, so the map can
    // grow past the limit while all entries are recent.
    if (m_lastStarts.size() >= kRememberedStarts) {
        for (auto it = m_lastStarts.begin(); it != m_lastStarts.end();) {
            if (now - it->second >= kRepeatInterval)
                it = m_lastStarts.erase(it);
            else
                ++it;
        }
    }
    m_lastStarts[key] = now;
}

}  // namespace brevola
