#pragma once
// The parts of the application that the window and the link actions work
// with, owned by a test: set them up as needed, then hand out Context().
#include <atomic>
#include <string>

#include "app/BrevolaApp.h"

namespace brevola::test {

struct AppParts {
    Settings m_settings;
    std::string m_strExeDir;
    std::string m_strTempDir;
    std::atomic<bool> m_bInitRunning{false};
    CLogDatei m_log;
    bool m_bTwoPanes = true;
    std::string m_strExePath;
    std::string m_lpCmdLine;

    AppContext Context()
    {
        return AppContext{m_settings,  ExpansionContext{m_strExeDir, m_strTempDir},
                          m_log,       m_bInitRunning,
                          m_bTwoPanes, m_strExePath,
                          m_lpCmdLine};
    }
};

}  // namespace brevola::test
