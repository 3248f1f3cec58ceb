#include "platform/Spawn.h"

#include "platform/Paths.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace brevola {

std::string SystemErrorText(int error)
{
    char buffer[512];
    // GNU strerror_r: returns the text, in the language of LC_MESSAGES.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

namespace {

// Reads exactly size bytes at offset; false when the file is shorter.
bool ReadAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// The PT_INTERP entry of an ELF file of the given class, in the byte order
// of this machine (the only one whose loader this system could miss).
template <typename Ehdr, typename Phdr>
std::string ElfInterpreter(int fd)
{
    Ehdr header{};
    if (!ReadAt(fd, &header, sizeof header, 0) || header.e_phentsize != sizeof(Phdr))
        return {};
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Phdr entry{};
        if (!ReadAt(fd, &entry, sizeof entry,
                    static_cast<off_t>(header.e_phoff + i * sizeof(Phdr))))
            return {};
        if (entry.p_type != PT_INTERP)
            continue;
        if (entry.p_filesz == 0 || entry.p_filesz > 4096)
            return {};
        std::string path(static_cast<std::size_t>(entry.p_filesz), '\0');
        if (!ReadAt(fd, path.data(), path.size(), static_cast<off_t>(entry.p_offset)))
            return {};
        path.resize(std::strlen(path.c_str()));
        return path;
    }
    return {};
}

}  // namespace

std::string InterpreterOf(const std::string& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // The kernel reads this much of a file to decide how to run it.
    char head[256];
    ssize_t n;
    do {
        n = pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 2)
        return {};
    const std::string_view text(head, static_cast<std::size_t>(n));
    if (text.substr(0, 2) == "#!") {
        std::size_t begin = 2;
        while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t'))
            ++begin;
        std::size_t end = begin;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
               text[end] != '\r' && text[end] != '\0')
            ++end;
        return std::string(text.substr(begin, end - begin));
    }
    if (text.size() >= EI_NIDENT && text.substr(0, SELFMAG) == std::string_view(ELFMAG, SELFMAG)) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const unsigned char nativeData = ELFDATA2LSB;
#else
        const unsigned char nativeData = ELFDATA2MSB;
#endif
        if (static_cast<unsigned char>(text[EI_DATA]) != nativeData)
            return {};
        if (text[EI_CLASS] == ELFCLASS64)
            return ElfInterpreter<Elf64_Ehdr, Elf64_Phdr>(fd);
        if (text[EI_CLASS] == ELFCLASS32)
            return ElfInterpreter<Elf32_Ehdr, Elf32_Phdr>(fd);
    }
    return {};
}

StartedProgram::~StartedProgram()
{
    if (m_pidfd >= 0)
        close(m_pidfd);
}

StartedProgram::StartedProgram(StartedProgram&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_pidfd(std::exchange(other.m_pidfd, -1))
{
}

StartedProgram& StartedProgram::operator=(StartedProgram&& other) noexcept
{
    if (this != &other) {
        if (m_pidfd >= 0)
            close(m_pidfd);
        m_pid = std::exchange(other.m_pid, -1);
        m_pidfd = std::exchange(other.m_pidfd, -1);
    }
    return *this;
}

namespace {

// A process that has ended but not yet been collected by its parent.
bool IsZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

bool StartedProgram::WaitForEnd(std::chrono::milliseconds timeout) const
{
    if (m_pid <= 0)
        return true;
    if (m_pidfd >= 0) {
        pollfd p{m_pidfd, POLLIN, 0};
        const int rc = poll(&p, 1, static_cast<int>(timeout.count()));
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        return errno != EINTR;
    }
    // Without a process descriptor (old kernels): look at the process.
    std::this_thread::sleep_for(timeout);
    if (kill(m_pid, 0) != 0)
        return errno == ESRCH;
    return IsZombie(m_pid);
}

namespace {

// Everything the new processes need, prepared beforehand: the helper
// processes share our memory and run only plain system calls, so nothing
// is allocated and no lock is taken there.
struct Plan {
    std::vector<std::string> candidateStore;
    std::vector<const char*> candidates;
    std::vector<const char*> argv;
    std::vector<const char*> envp;
    const char* directory = nullptr;
    bool switchIdentity = false;
    uid_t uid = 0;
    gid_t gid = 0;
    const gid_t* groups = nullptr;
    std::size_t groupCount = 0;
    int stderrFd = -1;
    bool nullStreams = false;
    int maxFd = 1024;
};

// Filled in by the helper processes while the starting thread is
// suspended (CLONE_VFORK), read by it afterwards.
struct Outcome {
    const Plan* plan = nullptr;
    void* programStack = nullptr;  // top of the stack for the program's process
    int error = 0;
    SpawnStep step = SpawnStep::None;
    // Index of the first candidate whose exec said ENOENT although the file
    // is there (its interpreter is missing); -1: none.
    int existingMiss = -1;
    pid_t program = -1;
    int pidfd = -1;
};

std::string SearchPathOf(const std::optional<std::vector<std::string>>& environment)
{
    if (environment) {
        for (const auto& entry : *environment)
            if (entry.rfind("PATH=", 0) == 0)
                return entry.substr(5);
    } else if (std::optional<std::string> path = ProcessSearchPath()) {
        return *path;
    }
    // The default of the C library's exec*p functions.
    char buffer[256];
    const std::size_t n = confstr(_CS_PATH, buffer, sizeof buffer);
    return (n > 0 && n <= sizeof buffer) ? std::string(buffer) : std::string("/bin:/usr/bin");
}

std::string Absolute(const std::string& path, const std::string& cwd)
{
    if (!path.empty() && path[0] == '/')
        return path;
    if (cwd.empty())
        return path;
    return cwd + "/" + path;
}

std::vector<std::string> CandidatePaths(const std::string& program, const std::string& searchPath)
{
    std::vector<std::string> out;
    if (program.empty())
        return out;
    const std::string cwd = CurrentDirectory();
    if (program.find('/') != std::string::npos) {
        out.push_back(Absolute(program, cwd));
        return out;
    }
    for (std::string& dir : SearchPathEntries(searchPath)) {
        if (dir.empty())
            dir = ".";
        out.push_back(Absolute(dir + "/" + program, cwd));
    }
    return out;
}

void FillPlan(Plan& plan, const SpawnOptions& options)
{
    plan.candidateStore = CandidatePaths(options.program, SearchPathOf(options.environment));
    for (const auto& c : plan.candidateStore)
        plan.candidates.push_back(c.c_str());
    for (const auto& a : options.argv)
        plan.argv.push_back(a.c_str());
    if (plan.argv.empty())
        plan.argv.push_back(options.program.c_str());
    plan.argv.push_back(nullptr);
    if (options.environment) {
        for (const auto& e : *options.environment)
            plan.envp.push_back(e.c_str());
    } else {
        for (char** e = environ; e && *e; ++e)
            plan.envp.push_back(*e);
    }
    plan.envp.push_back(nullptr);
    if (!options.directory.empty())
        plan.directory = options.directory.c_str();
    if (options.identity) {
        plan.switchIdentity = true;
        plan.uid = options.identity->uid;
        plan.gid = options.identity->gid;
        plan.groups = options.identity->groups.data();
        plan.groupCount = options.identity->groups.size();
    }
    plan.stderrFd = options.stderrFd;
    plan.nullStreams = options.nullStandardStreams;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        plan.maxFd = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// The functions that run in the helper processes share our memory on
// stacks of their own; a sanitizer's bookkeeping of stack frames would
// only mislead it there.
#define BREVOLA_SHARED_MEMORY_CHILD __attribute__((no_sanitize("address", "undefined")))

// Signal masks through the system call itself, so that the C library's
// internal signals are covered too.
BREVOLA_SHARED_MEMORY_CHILD void SetSignalMask(const sigset_t* mask, sigset_t* old)
{
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, mask, old, _NSIG / 8);
}

[[noreturn]] BREVOLA_SHARED_MEMORY_CHILD void Fail(Outcome& outcome, SpawnStep step, int error)
{
    outcome.error = error;
    outcome.step = step;
    _exit(127);
}

// Standard input, output and error become the null device, opened here.
// 0 or the errno of the failure.
BREVOLA_SHARED_MEMORY_CHILD int NullStandardStreams()
{
    const int null = open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0)
        return errno;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fd != null && dup2(null, fd) < 0) {
            const int error = errno;
            if (null > STDERR_FILENO)
                close(null);
            return error;
        }
    }
    if (null > STDERR_FILENO)
        close(null);
    return 0;
}

BREVOLA_SHARED_MEMORY_CHILD bool IsMiss(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV ||
           error == ETIMEDOUT;
}

// In the program's own process (a copy of our descriptor table, our
// memory until exec): prepare and exec. Never returns.
[[noreturn]] BREVOLA_SHARED_MEMORY_CHILD void RunProgram(Outcome& outcome)
{
    const Plan& plan = *outcome.plan;
    // No handler of ours may run here: back to the default actions while
    // every signal is still blocked.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP)
            continue;
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigaction(sig, &sa, nullptr);
    }
    if (plan.nullStreams) {
        if (const int error = NullStandardStreams())
            Fail(outcome, SpawnStep::Prepare, error);
    } else if (plan.stderrFd >= 0 && plan.stderrFd != STDERR_FILENO &&
               dup2(plan.stderrFd, STDERR_FILENO) < 0) {
        Fail(outcome, SpawnStep::Prepare, errno);
    }
    // Our descriptors beyond the standard three are not passed on.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < plan.maxFd; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (plan.switchIdentity) {
        // The system calls themselves: the C library's wrappers would try
        // to change every thread of the process whose memory this is.
        if (syscall(SYS_setgroups, plan.groupCount, plan.groups) != 0)
            Fail(outcome, SpawnStep::Account, errno);
        if (syscall(SYS_setgid, plan.gid) != 0)
            Fail(outcome, SpawnStep::Account, errno);
        if (syscall(SYS_setuid, plan.uid) != 0)
            Fail(outcome, SpawnStep::Account, errno);
    }
    if (plan.directory && chdir(plan.directory) != 0)
        Fail(outcome, SpawnStep::Directory, errno);
    sigset_t none;
    sigemptyset(&none);
    SetSignalMask(&none, nullptr);

    char* const* argv = const_cast<char* const*>(plan.argv.data());
    char* const* envp = const_cast<char* const*>(plan.envp.data());
    // Like execvp: a file found without permission is remembered, other
    // misses go on to the next directory of the search path.
    int error = ENOENT;
    bool denied = false;
    for (std::size_t i = 0; i < plan.candidates.size(); ++i) {
        const char* path = plan.candidates[i];
        execve(path, argv, envp);
        error = errno;
        if (error == EACCES) {
            denied = true;
            continue;
        }
        // A file that is there but "not found": its interpreter is missing.
        if (error == ENOENT && outcome.existingMiss < 0 && access(path, F_OK) == 0)
            outcome.existingMiss = static_cast<int>(i);
        if (IsMiss(error))
            continue;
        break;
    }
    if (denied && (IsMiss(error) || error == EACCES))
        error = EACCES;
    Fail(outcome, SpawnStep::Exec, error);
}

BREVOLA_SHARED_MEMORY_CHILD int ProgramProcess(void* arg)
{
    RunProgram(*static_cast<Outcome*>(arg));
}

// A new process on the given stack that shares our memory; the calling
// thread is suspended until it has exec'd or ended.
BREVOLA_SHARED_MEMORY_CHILD pid_t CloneShared(int (*function)(void*), void* stackTop, int flags,
                                              void* arg)
{
    return clone(function, stackTop, CLONE_VM | CLONE_VFORK | flags | SIGCHLD, arg);
}

// The intermediate process of a detached start: it shares our descriptor
// table, so the program's process descriptor it opens is ours. It leaves
// the session, starts the program and ends; the program then belongs to
// the system's reaper.
BREVOLA_SHARED_MEMORY_CHILD int IntermediateProcess(void* arg)
{
    auto& outcome = *static_cast<Outcome*>(arg);
    if (setsid() < 0) {
        outcome.error = errno;
        outcome.step = SpawnStep::Prepare;
        _exit(1);
    }
    const pid_t program = CloneShared(&ProgramProcess, outcome.programStack, 0, &outcome);
    if (program < 0) {
        outcome.error = errno;
        outcome.step = SpawnStep::Prepare;
        _exit(1);
    }
    outcome.program = program;
    // The program cannot have been collected yet (it is our child), so its
    // pid surely still names it.
    outcome.pidfd = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
    _exit(0);
}

BREVOLA_SHARED_MEMORY_CHILD int SessionChildProcess(void* arg)
{
    setsid();
    RunProgram(*static_cast<Outcome*>(arg));
}

// Stacks for the helper processes, with a guard page below each.
class Stacks {
public:
    static constexpr std::size_t kSize = 256 * 1024;
    Stacks()
    {
        void* p = mmap(nullptr, 2 * kSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (p == MAP_FAILED)
            return;
        m_base = static_cast<char*>(p);
        mprotect(m_base, 4096, PROT_NONE);
        mprotect(m_base + kSize, 4096, PROT_NONE);
    }
    ~Stacks()
    {
        if (m_base)
            munmap(m_base, 2 * kSize);
    }
    Stacks(const Stacks&) = delete;
    Stacks& operator=(const Stacks&) = delete;
    bool Ok() const { return m_base != nullptr; }
    void* Top(int i) const { return m_base + (i + 1) * kSize; }

private:
    char* m_base = nullptr;
};

// Runs the clone with every signal blocked, so that no handler of ours
// runs in a process that shares our memory.
pid_t CloneWithSignalsBlocked(int (*function)(void*), void* stackTop, int flags, Outcome& outcome)
{
    sigset_t all, old;
    std::memset(&all, 0xff, sizeof all);
    SetSignalMask(&all, &old);
    const pid_t pid = CloneShared(function, stackTop, flags, &outcome);
    const int error = errno;
    SetSignalMask(&old, nullptr);
    errno = error;
    return pid;
}

void Collect(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// The failure that the helper processes left in outcome.
void TakeFailure(SpawnResult& result, const Outcome& outcome, const Plan& plan)
{
    result.error = outcome.error;
    result.step = outcome.step != SpawnStep::None ? outcome.step : SpawnStep::Prepare;
    if (result.error == ENOENT && result.step == SpawnStep::Exec && outcome.existingMiss >= 0 &&
        static_cast<std::size_t>(outcome.existingMiss) < plan.candidateStore.size())
        result.fileWithoutInterpreter =
            plan.candidateStore[static_cast<std::size_t>(outcome.existingMiss)];
}

}  // namespace

SpawnResult SpawnDetached(const SpawnOptions& options)
{
    SpawnResult result;
    Plan plan;
    FillPlan(plan, options);
    Stacks stacks;
    if (!stacks.Ok()) {
        result.error = errno;
        result.step = SpawnStep::Prepare;
        return result;
    }
    Outcome outcome;
    outcome.plan = &plan;
    outcome.programStack = stacks.Top(1);
    const pid_t middle =
        CloneWithSignalsBlocked(&IntermediateProcess, stacks.Top(0), CLONE_FILES, outcome);
    if (middle < 0) {
        result.error = errno;
        result.step = SpawnStep::Prepare;
        return result;
    }
    Collect(middle);
    StartedProgram program(outcome.program, outcome.pidfd);
    if (outcome.error != 0 || outcome.program <= 0) {
        if (outcome.error == 0) {
            result.error = ECHILD;
            result.step = SpawnStep::Prepare;
        } else {
            TakeFailure(result, outcome, plan);
        }
        return result;
    }
    result.program = std::move(program);
    return result;
}

namespace {

// What the supervisor tells the starting thread: the program's process
// number, or the step that failed.
struct SupervisorReport {
    int error = 0;
    SpawnStep step = SpawnStep::None;
    int existingMiss = -1;
    pid_t program = -1;
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, in, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, out, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The environment in the plan with the variables put in, each in place of
// one of the same name.
std::vector<std::string> MergedEnvironment(const Plan& plan,
                                           const std::vector<std::string>& variables)
{
    std::vector<std::string> environment;
    for (const char* entry : plan.envp)
        if (entry)
            environment.emplace_back(entry);
    for (const auto& variable : variables) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string_view name(variable.data(), equals + 1);
        auto same =
            std::find_if(environment.begin(), environment.end(),
                         [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
        if (same != environment.end())
            *same = variable;
        else
            environment.push_back(variable);
    }
    return environment;
}

std::vector<gid_t> CurrentGroups()
{
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return {};
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return groups;
}

// The supervisor: a process of its own (a copy of ours), single-threaded.
// Prepares the session, starts the program, reports to the starting
// thread over channel, waits for the program and ends the session.
[[noreturn]] void Supervise(int channel, Plan& plan, const Supervision& supervision)
{
    bool begun = false;
    try {
        SupervisorReport report;
        // A session's modules may add groups to those of the account.
        if (plan.switchIdentity && setgroups(plan.groupCount, plan.groups) != 0) {
            report.error = errno;
            report.step = SpawnStep::Account;
        }
        std::vector<std::string> variables;
        if (report.step == SpawnStep::None) {
            begun = true;
            const int code = supervision.begin ? supervision.begin(variables) : 0;
            if (code != 0) {
                report.error = code;
                report.step = SpawnStep::Session;
            }
        }
        std::vector<std::string> environment;
        std::vector<gid_t> groups;
        Stacks stacks;
        pid_t program = -1;
        if (report.step == SpawnStep::None) {
            environment = MergedEnvironment(plan, variables);
            plan.envp.clear();
            for (const auto& entry : environment)
                plan.envp.push_back(entry.c_str());
            plan.envp.push_back(nullptr);
            if (plan.switchIdentity) {
                groups = CurrentGroups();
                plan.groups = groups.data();
                plan.groupCount = groups.size();
            }
            Outcome outcome;
            outcome.plan = &plan;
            if (!stacks.Ok()) {
                report.error = ENOMEM;
                report.step = SpawnStep::Prepare;
            } else if ((program = CloneWithSignalsBlocked(&ProgramProcess, stacks.Top(0), 0,
                                                          outcome)) < 0) {
                report.error = errno;
                report.step = SpawnStep::Prepare;
            } else if (outcome.error != 0) {
                Collect(program);
                program = -1;
                report.error = outcome.error;
                report.step = outcome.step != SpawnStep::None ? outcome.step : SpawnStep::Prepare;
                report.existingMiss = outcome.existingMiss;
            } else {
                report.program = program;
            }
        }
        WriteAll(channel, &report, sizeof report);
        if (program > 0) {
            // The starting thread takes hold of the program (its process
            // descriptor) before the program is collected and its number
            // can pass to another process; it closes the channel then, or
            // when it is gone.
            char done = 0;
            while (read(channel, &done, 1) < 0 && errno == EINTR) {}
        }
        close(channel);
        if (program > 0)
            Collect(program);
        if (begun && supervision.end)
            supervision.end();
    } catch (...) {
        if (begun && supervision.end) {
            try {
                supervision.end();
            } catch (...) {
            }
        }
        _exit(127);
    }
    _exit(0);
}

[[noreturn]] void ReportAndExit(int channel, int error)
{
    SupervisorReport report;
    report.error = error;
    report.step = SpawnStep::Prepare;
    WriteAll(channel, &report, sizeof report);
    _exit(1);
}

// The intermediate process, a copy of ours with only the calling thread:
// nothing but system calls until the supervisor is forked. It leaves our
// session, gives the supervisor the null device as standard streams and
// no other descriptor than the channel (as descriptor 3), forks it and
// ends; the supervisor then belongs to the system's reaper.
[[noreturn]] void IntermediateOfSupervisor(int channel, Plan& plan, const Supervision& supervision)
{
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP)
            continue;
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigaction(sig, &sa, nullptr);
    }
    if (setsid() < 0)
        ReportAndExit(channel, errno);
    const int moved = fcntl(channel, F_DUPFD, 10);
    if (moved < 0)
        ReportAndExit(channel, errno);
    if (const int error = NullStandardStreams())
        ReportAndExit(moved, error);
    if (dup2(moved, 3) < 0)
        ReportAndExit(moved, errno);
    if (close_range(4, ~0U, 0) != 0) {
        for (int fd = 4; fd < plan.maxFd; ++fd)
            close(fd);
    }
    fcntl(3, F_SETFD, FD_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    SetSignalMask(&none, nullptr);
    const pid_t supervisor = fork();
    if (supervisor < 0)
        ReportAndExit(3, errno);
    if (supervisor == 0)
        Supervise(3, plan, supervision);
    _exit(0);
}

}  // namespace

SpawnResult SpawnSupervised(const SpawnOptions& options, const Supervision& supervision)
{
    SpawnResult result;
    Plan plan;
    FillPlan(plan, options);
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        result.error = errno;
        result.step = SpawnStep::Prepare;
        return result;
    }
    pid_t middle = -1;
    int forkError = 0;
    {
        std::unique_lock<std::mutex> guard;
        if (supervision.forkGuard)
            guard = std::unique_lock<std::mutex>(*supervision.forkGuard);
        // No handler of ours may run in the copy before it has reset them.
        sigset_t all, old;
        std::memset(&all, 0xff, sizeof all);
        SetSignalMask(&all, &old);
        middle = fork();
        forkError = errno;
        if (middle == 0)
            IntermediateOfSupervisor(channel[1], plan, supervision);
        SetSignalMask(&old, nullptr);
    }
    close(channel[1]);
    if (middle < 0) {
        close(channel[0]);
        result.error = forkError;
        result.step = SpawnStep::Prepare;
        return result;
    }
    Collect(middle);
    SupervisorReport report;
    if (!ReadAll(channel[0], &report, sizeof report)) {
        close(channel[0]);
        result.error = ECHILD;
        result.step = SpawnStep::Prepare;
        return result;
    }
    if (report.step != SpawnStep::None || report.program <= 0) {
        close(channel[0]);
        Outcome outcome;
        outcome.error = report.error != 0 ? report.error : ECHILD;
        outcome.step = report.step;
        outcome.existingMiss = report.existingMiss;
        TakeFailure(result, outcome, plan);
        return result;
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, report.program, 0));
    close(channel[0]);
    result.program = StartedProgram(report.program, pidfd);
    return result;
}

SpawnResult SpawnChild(const SpawnOptions& options)
{
    SpawnResult result;
    Plan plan;
    FillPlan(plan, options);
    Stacks stacks;
    if (!stacks.Ok()) {
        result.error = errno;
        result.step = SpawnStep::Prepare;
        return result;
    }
    Outcome outcome;
    outcome.plan = &plan;
    const pid_t pid = CloneWithSignalsBlocked(&SessionChildProcess, stacks.Top(0), 0, outcome);
    if (pid < 0) {
        result.error = errno;
        result.step = SpawnStep::Prepare;
        return result;
    }
    if (outcome.error != 0) {
        Collect(pid);
        TakeFailure(result, outcome, plan);
        return result;
    }
    result.program = StartedProgram(pid, static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    return result;
}

int CollectChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

}  // namespace brevola
