#include "browse/LinkDispatcher.h"

#include <chrono>
#include <thread>

#include "app/Util.h"

namespace brevola {

LinkDispatcher::LinkDispatcher(CBrevolaApp& app, IFrameHost& frame, Launcher& launcher)
    : m_app(app), m_frame(frame), m_launcher(launcher)
{
}

ExpansionContext LinkDispatcher::Expansion() const
{
    return ExpansionContext{m_app.m_strExeDir, m_app.m_strTempDir, ProcessEnvironment()};
}

bool LinkDispatcher::HandleLink(IPageHost& /*view*/, const std::string& url)
{
    m_app.m_log.Write(url);

    if (StartsWithNoCase(url, "app:")) {
        HandleAppLink(url.substr(4));
        return true;
    }
    if (StartsWithNoCase(url, "prog:")) {
        HandleProgLink(url);
        return true;
    }
    LinkDecision decision = DecideLink(url, m_app.m_settings, Expansion());
    if (decision.action == LinkAction::Load) return false;
    Act(decision);
    return true;
}

void LinkDispatcher::HandleAppLink(const std::string& text)
{
    LinkDecision decision = DecideLink("app:" + text, m_app.m_settings, Expansion());
    Act(decision);
}

void LinkDispatcher::HandleProgLink(const std::string& url)
{
    ProgramDefinition def;
    if (!ReadProgramDefinition(m_app.m_settings, Expansion(), ProgramSectionName(url), def))
        return;
    WaitForInitList();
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

void LoadExtensionList(std::vector<std::string>& list, bool fromSettingsFile,
                       const CBrevolaApp& app)
{
    LoadExtensionList(list, fromSettingsFile, app.m_settings);
}

}  // namespace brevola
