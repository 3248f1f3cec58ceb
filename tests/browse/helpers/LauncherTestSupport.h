/*
 * Shared tools for the launcher tests. Builders make hand-written LinkDecision values for each
 * StartWay and for opening a document. RecordingFrameHost collects messages under a mutex, and
 * WaitFor/WaitIdle poll with a time limit. ReadRecord parses the recorder's output file, a list of
 * key and value lines with hex-encoded strings, into a Record. The /proc readers report process
 * state and unreaped children, RunTool runs a tool with piped input, and XvfbServer starts a
 * private X server that reports its display number through a pipe.
 */
#pragma once
// Shared pieces of the launcher tests: a frame that records its messages,
// temporary directories, the recorder's output, process checks and an
// Xvfb server of the test's own.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browse/FrameHost.h"
#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "support/TempDir.h"

// posix_spawn and posix_spawnp get this so the spawned tools inherit the test's environment.
extern char** environ;

namespace brevola::test {

inline const std::string kRecorder = BREVOLA_TEST_RECORDER;
inline const std::string kWindowProgram = BREVOLA_TEST_WINDOW;

// Messages returns a copy made under the lock, so a test can look through it while more messages
// are being added. The mutex is mutable so that the const Messages can lock it.
class RecordingFrameHost : public IFrameHost {
public:
    void ShowMessage(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(text);
    }
    void RequestClose() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
};

// Decisions made by hand, as the launcher receives them from the
// dispatcher: a program start on each of the four ways, and a document.
inline LinkDecision ProgramStart(StartWay way, const std::string& program,
                                 const std::string& parameters, const std::string& directory)
{
    // Only LogonWay adds a user and password on top of these fields.
    LinkDecision d;
    d.action = LinkAction::Program;
    d.way = way;
    d.program = program;
    d.parameters = parameters;
    d.directory = directory;
    return d;
}
inline LinkDecision DirectWay(const std::string& program, const std::string& parameters = "",
                              const std::string& directory = "")
{
    return ProgramStart(StartWay::Direct, program, parameters, directory);
}
inline LinkDecision LogonWay(const std::string& program, const std::string& parameters,
                             const std::string& directory, const std::string& user,
                             const std::string& password)
{
    LinkDecision d = ProgramStart(StartWay::Logon, program, parameters, directory);
    d.user = user;
    d.password = password;
    return d;
}
inline LinkDecision ShellWay(const std::string& program, const std::string& parameters = "",
                             const std::string& directory = "")
{
    return ProgramStart(StartWay::Shell, program, parameters, directory);
}
inline LinkDecision RunasWay(const std::string& program, const std::string& parameters = "",
                             const std::string& directory = "")
{
    return ProgramStart(StartWay::Runas, program, parameters, directory);
}
inline LinkDecision OpenDocument(const std::string& file)
{
    // An Open decision carries only the file; every program field keeps its default.
    LinkDecision d;
    d.action = LinkAction::Open;
    d.file = file;
    return d;
}

// Polls the condition until it holds; the limit only keeps a broken build
// from hanging the test run.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    // The steady clock does not jump when the wall clock changes. The condition is tested before
    // the deadline, so if it already holds the result is true even with a zero limit; otherwise it
    // is checked every 5 ms.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline bool WaitIdle(const Launcher& launcher)
{
    // Idle means the launcher reports no running starts; the wait uses WaitFor's default limit of
    // 60 seconds.
    return WaitFor([&] { return launcher.RunningStarts() == 0; });
}

inline bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string CurrentDir()
{
    char buffer[4096];
    // Gives an empty string if getcwd fails, for example when the path does not fit in 4096 bytes.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

struct Record {
    pid_t pid = 0, ppid = 0, sid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string cwd;
    // Standard input, output and error: where each leads, and whether it
    // is the null device.
    std::string fdTarget[3];
    bool fdNull[3] = {false, false, false};
    std::vector<std::string> args;
    std::vector<std::string> env;

    // Returns the first entry that begins with "name=". Including the '=' keeps a name from
    // matching a longer one that starts the same way.
    std::optional<std::string> Env(const std::string& name) const
    {
        for (const auto& e : env)
            if (e.rfind(name + "=", 0) == 0)
                return e.substr(name.size() + 1);
        return std::nullopt;
    }
};

// "-" stands for an empty string. Each pair of hex digits becomes one byte, and an odd last digit
// is ignored; std::stoi throws if it meets text that is not hex.
inline std::string Unhex(const std::string& hex)
{
    if (hex == "-")
        return "";
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Each line is a key followed by its values, and unknown keys are skipped. An fd line outside 0 to
// 2 is ignored. The result is nullopt only when the file cannot be opened, so a partly written
// file gives a partial Record.
inline std::optional<Record> ReadRecord(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    Record r;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "pid")
            s >> r.pid;
        else if (key == "ppid")
            s >> r.ppid;
        else if (key == "sid")
            s >> r.sid;
        else if (key == "uid")
            s >> r.uid;
        else if (key == "gid")
            s >> r.gid;
        else if (key == "groups") {
            gid_t g;
            while (s >> g)
                r.groups.push_back(g);
        } else if (key == "fd") {
            int fd = -1;
            std::string target;
            int isNull = 0;
            s >> fd >> target >> isNull;
            if (fd >= 0 && fd <= 2) {
                r.fdTarget[fd] = Unhex(target);
                r.fdNull[fd] = isNull == 1;
            }
        } else {
            std::string value;
            s >> value;
            if (key == "cwd")
                r.cwd = Unhex(value);
            else if (key == "arg")
                r.args.push_back(Unhex(value));
            else if (key == "env")
                r.env.push_back(Unhex(value));
        }
    }
    return r;
}

// State letter and parent of a process from /proc; nullopt when it is gone.
inline std::optional<std::pair<char, pid_t>> ProcessState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name in parentheses may itself contain spaces or ')', so the last ')' is
    // located. Skipping ") " leaves the state letter and then the parent's pid.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream s(line.substr(close + 2));
    char state = '?';
    pid_t parent = 0;
    s >> state >> parent;
    return std::make_pair(state, parent);
}

// Ended: gone, or a zombie waiting for its (other) parent.
inline bool HasEnded(pid_t pid)
{
    const auto state = ProcessState(pid);
    // 'Z' is a zombie and 'X' a dead process; a missing /proc entry also counts as ended.
    return !state || state->first == 'Z' || state->first == 'X';
}

inline std::vector<pid_t> ZombieChildrenOf(pid_t parent)
{
    std::vector<pid_t> zombies;
    DIR* dir = opendir("/proc");
    if (!dir)
        return zombies;
    while (dirent* entry = readdir(dir)) {
        // Non-numeric entries such as "self" read as 0 through atoi and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        const auto state = ProcessState(pid);
        // Keeps children of the given parent that have exited but have not been reaped.
        if (state && state->second == parent && state->first == 'Z')
            zombies.push_back(pid);
    }
    closedir(dir);
    return zombies;
}

// Runs a system tool without a shell; text goes to its standard input.
inline int RunTool(const std::vector<std::string>& argv, const std::string& input = "")
{
    // The read end of the pipe becomes the tool's standard input. The child closes the write end,
    // so the tool sees end of input once the parent closes its own. Output and errors go to
    // /dev/null, and posix_spawnp searches PATH for the tool.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return -1;
    }
    // A single write whose result is ignored; closing the write end next gives the tool end of
    // input.
    if (!input.empty() && write(fds[1], input.data(), input.size()) < 0) {}
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Gives the exit code, or -1 when the pipe or the spawn failed or the tool was ended by a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An Xvfb server that picks a free display number itself (-displayfd).
class XvfbServer {
public:
    bool Start()
    {
        // Only /usr/bin/Xvfb is tried; false lets a test skip when it is not installed.
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return false;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child drops the read end but keeps the write end, whose number goes on the command
        // line after -displayfd. Xvfb writes its display number there, followed by a newline.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", fd,    "-screen", "0",
                                         "640x480x24",    "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end so that a read gets end of file if Xvfb exits without
        // writing.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = -1;
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Reads one byte at a time until a newline or end of file, or until 30 seconds pass with
        // nothing to read.
        while (poll(&p, 1, 30000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        // Without a number the server is stopped and reaped, and Start fails.
        if (number.empty()) {
            Stop();
            return false;
        }
        // The display is in the ":N" form that X clients expect.
        m_display = ":" + number;
        return true;
    }
    void Stop()
    {
        // SIGTERM, then waitpid so no zombie is left. Setting m_pid to -1 makes a second Stop, or
        // the destructor, do nothing.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~XvfbServer() { Stop(); }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace brevola::test
