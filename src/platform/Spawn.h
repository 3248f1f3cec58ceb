#pragma once
// Starting programs without a shell: in a session of their own, detached
// from this process so that they outlive it and never become its zombies.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brevola {

// The system's text for an error number, in the user's language.
std::string SystemErrorText(int error);

// A program started by SpawnDetached. It is not a child of this process;
// its end is observed through a process file descriptor.
class StartedProgram {
public:
    StartedProgram() = default;
    StartedProgram(pid_t pid, int pidfd)
        : m_pid(pid),
          m_pidfd(pidfd)
    {
    }
    ~StartedProgram();
    StartedProgram(StartedProgram&& other) noexcept;
    StartedProgram& operator=(StartedProgram&& other) noexcept;
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t Pid() const { return m_pid; }
    // Waits up to timeout for the program to end. True when it has ended,
    // or when it cannot be watched at all (the wait failed).
    bool WaitForEnd(std::chrono::milliseconds timeout) const;

private:
    pid_t m_pid = -1;
    int m_pidfd = -1;
};

// The account a program runs under when it is not ours.
struct SpawnIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

struct SpawnOptions {
    // The arguments as the program receives them, its name first.
    std::vector<std::string> argv;
    // The file to run. A name without '/' is looked up on the search path
    // (PATH of the environment below, else ours); a relative path is taken
    // from our current directory, whatever the working directory is.
    std::string program;
    // Working directory; empty: ours.
    std::string directory;
    // The complete environment ("NAME=value"); none: ours.
    std::optional<std::vector<std::string>> environment;
    // Another account (only possible with the privilege to switch).
    std::optional<SpawnIdentity> identity;
    // Descriptor that becomes the program's standard error; -1: ours.
    int stderrFd = -1;
    // Standard input, output and error are the null device, opened in the
    // new process: none of our three is passed on (stderrFd is not used).
    bool nullStandardStreams = false;
};

// The step of a start that failed.
enum class SpawnStep {
    None,       // the start succeeded
    Prepare,    // before the new process ran (resources, process creation)
    Account,    // switching to the other account
    Directory,  // changing to the working directory
    Exec,       // finding or running the file
    Session,    // the supervisor's preparation (error: the code it gave)
};

struct SpawnResult {
    // 0 when the program runs; else the errno of the step that failed
    // (finding or running the file, the working directory, the account).
    int error = 0;
    SpawnStep step = SpawnStep::None;
    // Exec failing with ENOENT although the file is there: the file (the
    // first such one of the search path). The system found no interpreter
    // for it: the program of its "#!" line, or the loader of an ELF file.
    std::string fileWithoutInterpreter;
    StartedProgram program;
};

// The interpreter that file names: the program of its "#!" line (without
// the arguments after it), or the program interpreter (dynamic loader) of
// an ELF file. Empty when the file cannot be read or names none.
std::string InterpreterOf(const std::string& file);

// Starts the program and returns once it runs (its exec has succeeded) or
// the start has failed. Descriptors of this process other than 0, 1 and 2
// are not passed on; signal dispositions and the signal mask are reset.
SpawnResult SpawnDetached(const SpawnOptions& options);

// What the supervising process of SpawnSupervised does around the program.
struct Supervision {
    // Runs in the supervisor before the program starts. 0 lets it start;
    // any other value stops the start and comes back as the error of
    // SpawnStep::Session. Variables it adds ("NAME=value") go into the
    // program's environment, in place of those of the same name.
    std::function<int(std::vector<std::string>& variables)> begin;
    // Runs in the supervisor after begin, once the program has ended or
    // its start has failed.
    std::function<void()> end;
    // Held while the supervisor is forked off, so that no other thread is
    // inside what begin and end use at that moment; may be null.
    std::mutex* forkGuard = nullptr;
};

// Starts the program under a supervising process, forked from this one:
// in a session of its own, with the null device as standard input, output
// and error and no other descriptor of ours. It runs supervision.begin,
// starts the program as its own child (as SpawnDetached would start it;
// with an identity, the supervisor takes on the account's groups before
// begin and the program gets the groups the supervisor has after it),
// waits for it, collects it and runs supervision.end. The supervisor
// leaves this process at once through an intermediate process that is
// collected here, so neither it nor the program can become our zombie and
// both outlive us. Returns once the program runs or the start has failed.
SpawnResult SpawnSupervised(const SpawnOptions& options, const Supervision& supervision);

// Like SpawnDetached, but the program stays a child of this process, for
// programs that insist on a living parent (pkexec). The caller must
// collect it with CollectChild once it has ended.
SpawnResult SpawnChild(const SpawnOptions& options);

// Waits for a child of this process to end and collects it; returns the
// wait status (-1 when there is no such child).
int CollectChild(pid_t pid);

}  // namespace brevola
