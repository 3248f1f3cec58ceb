#include "browse/LinkDispatcher.h"

#include <thread>

#include "app/Util.h"
#include "platform/AsciiCase.h"

namespace brevola {

namespace {

// Beyond this many remembered starts, those older than the repeat
// interval are forgotten.
constexpr std::size_t kRememberedStarts = 256;

}  // namespace

LinkDispatcher::LinkDispatcher(CBrevolaApp& app, IFrameHost& frame, Launcher& launcher)
    : m_app(app), m_frame(frame), m_launcher(launcher),
      m_clock([] { return std::chrono::steady_clock::now(); })
{
}

ExpansionContext LinkDispatcher::Expansion() const
{
    return ExpansionContext{m_app.m_strExeDir, m_app.m_strTempDir, ProcessEnvironment()};
}

bool LinkDispatcher::HandleLink(IPageHost& view, const std::string& url)
{
    return HandleLink(view, url, NavigationSource{}).cancel;
}

LinkResult LinkDispatcher::HandleLink(IPageHost& /*view*/, const std::string& url,
                                      const NavigationSource& source)
{
    m_app.m_log.Write(url);

    const bool appLink = StartsWithNoCase(url, "app:");
    if (appLink || StartsWithNoCase(url, "prog:")) {
        if (!IsTrusted(source)) return LinkResult{true, true};
        if (appLink)
            HandleAppLink(url.substr(4));
        else
            HandleProgLink(url);
        return LinkResult{true, false};
    }

    const bool trusted = IsTrusted(source);
    LinkDecision decision = DecideLink(url, m_app.m_settings, Expansion(), trusted);
    if (decision.action == LinkAction::Load) return LinkResult{};
    if (!trusted) return LinkResult{true, true};
    const bool starts = decision.action == LinkAction::Program || decision.action == LinkAction::Open;
    if (starts) {
        if (RepeatedTooSoon(url)) return LinkResult{true, false};
        NoteStart(url);
    }
    Act(decision);
    return LinkResult{true, false};
}

void LinkDispatcher::HandleAppLink(const std::string& text)
{
    LinkDecision decision = DecideLink("app:" + text, m_app.m_settings, Expansion());
    Act(decision);
}

void LinkDispatcher::HandleProgLink(const std::string& url)
{
    ProgramDefinition def;
    const std::string section = ProgramSectionName(url);
    if (!ReadProgramDefinition(m_app.m_settings, Expansion(), section, def))
        return;
    // Section names ignore ASCII case: "PROG:Editor" is "prog:editor".
    const std::string key = LowerAscii(section);
    if (RepeatedTooSoon(key))
        return;
    WaitForInitList();
    NoteStart(key);
    // The way is decided after the wait: the "Init" list may just have
    // put the program in place.
    Act(DecideProgramStart(def, Expansion()));
}

void LinkDispatcher::WaitForInitList()
{
    m_frame.BeginWaitCursor();
    while (m_app.m_bInitRunning.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPollMilliseconds));
    m_frame.EndWaitCursor();
}

void LinkDispatcher::Act(const LinkDecision& d)
{
    switch (d.action) {
    case LinkAction::Load:
    case LinkAction::None:
        return;
    case LinkAction::Close:
        m_frame.RequestClose();
        return;
    case LinkAction::Open:
        m_launcher.StartProgramWithShell(d.file, "", "", 0);
        return;
    case LinkAction::Program:
        switch (d.way) {
        case StartWay::Direct:
        case StartWay::Logon:
            m_launcher.StartProgram(d.program, d.parameters, d.directory, d.user, d.password,
                                    d.flags, true);
            return;
        case StartWay::Shell:
        case StartWay::Runas:
            m_launcher.StartProgramWithShell(d.program, d.parameters, d.directory, d.flags);
            return;
        }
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
    return IsTrustedSource(source, m_startPages, ReadTrustList(m_app.m_settings));
}

bool LinkDispatcher::TrustsOnlyLocalPages() const
{
    return brevola::TrustsOnlyLocalPages(m_startPages, ReadTrustList(m_app.m_settings));
}

void LinkDispatcher::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

bool LinkDispatcher::RepeatedTooSoon(const std::string& key)
{
    auto it = m_lastStarts.find(key);
    return it != m_lastStarts.end() && m_clock() - it->second < kRepeatInterval;
}

void LinkDispatcher::NoteStart(const std::string& key)
{
    const auto now = m_clock();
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

void LoadExtensionList(std::vector<std::string>& list, bool fromSettingsFile,
                       const CBrevolaApp& app)
{
    LoadExtensionList(list, fromSettingsFile, app.m_settings);
}

}  // namespace brevola
