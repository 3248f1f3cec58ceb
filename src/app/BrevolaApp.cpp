#include "app/BrevolaApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/CommandLine.h"
#include "app/Problems.h"
#include "app/ProcessMemory.h"
#include "platform/Paths.h"

namespace brevola {

namespace {

// A resolved path that names an existing file is handed on in the form the
// file system knows ('/' separators); anything else (web addresses, names
// that do not exist) stays as written.
std::string SystemFormIfExists(const std::string& path)
{
    const std::string system = ToSystemPath(path);
    return PathExists(system) ? system : path;
}

// Why a settings or profile file named on the command line cannot be
// read: errno of the failing test, EISDIR for a directory; 0 when it can.
int UnreadableFileError(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace

CBrevolaApp::~CBrevolaApp()
{
    m_bStopInit = true;
    if (m_initThread.joinable()) {
        m_initThread.join();
    }
}

StartupPlan CBrevolaApp::PrepareStart(const std::vector<std::string>& args,
                                      const std::string& exePath, const EnvLookup& env)
{
    m_bInitRunning = false;
    const std::vector<std::string> createdDirs = LocateProfileFile(m_settings, exePath, env);

    CMyCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(args);
    m_lpCmdLine = JoinCommandLine(args);

    m_strExePath = exePath;
    CUtil exeParts;
    exeParts.Split(exePath);
    m_strExeDir = exeParts.m_strDrive + exeParts.m_strDir;
    m_strTempDir = TemporaryDirectory(env);

    // A file named on the command line that cannot be read is used all the
    // same (the program starts without its values), but not silently.
    if (!cmdInfo.m_strIniFile.empty()) {
        m_settings.m_pszProfileName =
            ToSystemPath(ResolvePath(cmdInfo.m_strIniFile, exeParts, true));
        // The per-user profile is not used: the directories made for it go
        // again (when still empty), so such a run leaves no trace there.
        for (auto dir = createdDirs.rbegin(); dir != createdDirs.rend(); ++dir) {
            ::rmdir(dir->c_str());
        }
        if (const int error = UnreadableFileError(m_settings.m_pszProfileName)) {
            ReportFileProblem("profile file", m_settings.m_pszProfileName, error);
        }
    }
    if (!cmdInfo.m_strParamFile.empty()) {
        m_settings.m_strSettingsFile =
            ToSystemPath(ResolvePath(cmdInfo.m_strParamFile, exeParts, true));
        if (const int error = UnreadableFileError(m_settings.m_strSettingsFile)) {
            ReportFileProblem("settings file", m_settings.m_strSettingsFile, error);
        }
    }
    // Passwords of program definitions may be read from here on.
    ProtectProcessMemory(m_settings);
    if (!cmdInfo.m_strLogFile.empty()) {
        m_log.Open(ToSystemPath(ResolvePath(cmdInfo.m_strLogFile, exeParts, false)),
                   cmdInfo.m_strLogKey);
        m_log.Write(kStartRecord);
    }

    StartupPlan plan;
    for (const std::string& page : cmdInfo.m_arrPages) {
        plan.startPages.push_back(SystemFormIfExists(ResolvePath(page, exeParts, true)));
    }

    const int layout = m_settings.ReadIntSetting("Allgemein", "Darstellung", 1);
    m_bTwoPanes = (layout != 0);
    plan.twoPanes = m_bTwoPanes;
    plan.maximize =
        cmdInfo.m_bMaximize || m_settings.ReadIntSetting("Allgemein", "Vollbild", 0) != 0;
    return plan;
}

bool CBrevolaApp::StartInitList()
{
    if (m_settings.ReadSetting("Init", "1", "").empty()) {
        return false;
    }
    if (m_initThread.joinable()) {
        return false;  // the list runs once per program run
    }
    m_bInitRunning = true;
    try {
        m_initThread = std::thread(&CBrevolaApp::InitListThread, this);
    } catch (const std::system_error&) {
        // No worker: nobody would ever clear the flag, and program links
        // would wait for ever. The list does not run.
        m_bInitRunning = false;
        return false;
    }
    return true;
}

int CBrevolaApp::InitListThread(CBrevolaApp* app)
{
    RunCommandList(app->m_settings, app->Expansion(), "Init", &app->m_bStopInit);
    app->m_bInitRunning = false;
    return 0;
}

AppContext CBrevolaApp::Context()
{
    return AppContext{m_settings,  Expansion(),  m_log,      m_bInitRunning,
                      m_bTwoPanes, m_strExePath, m_lpCmdLine};
}

int CBrevolaApp::ExitInstance()
{
    if (m_bExited) {
        return 0;
    }
    m_bExited = true;
    // A still running "Init" list is stopped between two lines; the line in
    // progress completes. Only then does the "Exit" list run, so the two
    // lists never work on the same files at once and the worker never sees
    // this object after it is gone.
    m_bStopInit = true;
    if (m_initThread.joinable()) {
        m_initThread.join();
    }
    RunCommandList(m_settings, Expansion(), "Exit");
    m_log.Write(kEndRecord);
    return 0;
}

std::string CurrentExecutablePath()
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string TemporaryDirectory(const EnvLookup& env)
{
    std::string dir;
    if (auto v = env("TMPDIR"); v && !v->empty()) {
        dir = *v;
    } else {
        dir = "/tmp";
    }
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

}  // namespace brevola
