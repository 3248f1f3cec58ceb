#pragma once
// The application object: state shared by all parts, the start-up
// decisions, the "Init" worker and the shutdown order. No window here: the
// GTK front end asks this object what to do and does it.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandList.h"
#include "app/Settings.h"
#include "app/Util.h"
#include "log/LogDatei.h"

namespace brevola {

inline constexpr const char* kAppName = "Brevola";
inline constexpr const char* kStartRecord = "*** Programmstart ***";
inline constexpr const char* kEndRecord = "*** Programmende ***";

// What the window side does after the decisions of start-up.
struct StartupPlan {
    bool twoPanes = true;
    bool maximize = false;
    std::vector<std::string> startPages;  // resolved, in command-line order
};

// What the window and the link actions use of the application: the
// decisions of start-up and the services that outlive the window. The
// references point into the application object (or, in tests, into the
// test's own objects) and must outlive the users of the context.
struct AppContext {
    const Settings& settings;  // settings.m_strSettingsFile is the settings file
    ExpansionContext expansion;
    CLogDatei& log;
    // Set while the "Init" list runs; a program start waits for it.
    const std::atomic<bool>& initRunning;
    bool twoPanes = true;
    std::string exePath;      // full path of the executable
    std::string commandLine;  // the arguments as the about box shows them
};

class CBrevolaApp {
public:
    CBrevolaApp() = default;
    CBrevolaApp(const CBrevolaApp&) = delete;
    CBrevolaApp& operator=(const CBrevolaApp&) = delete;
    // Stops and joins a still running "Init" worker.
    virtual ~CBrevolaApp();

    // Everything of start-up that needs no window: locate the profile file,
    // parse the arguments (after the program name), resolve the files,
    // open the log and write the start record, choose the layout and the
    // maximise state, resolve the start pages.
    StartupPlan PrepareStart(const std::vector<std::string>& args, const std::string& exePath,
                             const EnvLookup& env = ProcessEnvironment());

    // Starts the "Init" worker when key "1" of "Init" is not empty; sets
    // m_bInitRunning first. Returns whether a worker runs.
    bool StartInitList();

    // The worker's body: runs the "Init" list, then clears the busy flag.
    static int InitListThread(CBrevolaApp* app);

    // Shutdown after the window is gone: stop the "Init" worker between two
    // lines and wait for it, run the "Exit" list, write the end record.
    int ExitInstance();

    // Where %PathExe%, %PathTemp% and environment references point.
    ExpansionContext Expansion() const { return {m_strExeDir, m_strTempDir, ProcessEnvironment()}; }

    // The context the window and the link actions work in.
    AppContext Context();

    bool TwoPanes() const { return m_bTwoPanes; }
    const Settings& GetSettings() const { return m_settings; }
    const std::string& ExeDir() const { return m_strExeDir; }
    const std::string& TempDir() const { return m_strTempDir; }
    const std::string& ExePath() const { return m_strExePath; }
    const std::string& CommandLineText() const { return m_lpCmdLine; }
    bool InitRunning() const { return m_bInitRunning.load(); }
    const CLogDatei& Log() const { return m_log; }

private:
    bool m_bTwoPanes = true;
    Settings m_settings;  // m_settings.m_strSettingsFile is the settings file
    std::string m_strExeDir;
    std::string m_strTempDir;
    std::atomic<bool> m_bInitRunning{false};
    CLogDatei m_log;
    std::string m_strExePath;  // full path of the executable
    std::string m_lpCmdLine;   // the arguments as the about box shows them

    std::thread m_initThread;
    std::atomic<bool> m_bStopInit{false};
    bool m_bExited = false;
};

// The executable's full path, as /proc/self/exe names it; empty when that
// cannot be read.
std::string CurrentExecutablePath();
// $TMPDIR (else /tmp) with a trailing '/'.
std::string TemporaryDirectory(const EnvLookup& env = ProcessEnvironment());

}  // namespace brevola
