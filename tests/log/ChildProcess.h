#pragma once
// Running test code or a program in a child process, with a deadline that
// turns a hang into a failure instead of a test run that never ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace brevola::test {

// Far beyond what any of the guarded steps needs; only a hang reaches it.
inline constexpr std::chrono::seconds kHangDeadline{60};

// Waits for pid until deadline; kills it when the deadline passes. The exit
// code, 1000 + signal number for a child ended by a signal, or nullopt when
// it had to be killed.
inline std::optional<int> WaitWithDeadline(pid_t pid, std::chrono::seconds deadline = kHangDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs body in a forked child and gives its result as the exit code (see
// WaitWithDeadline). body must report through its result only: test
// assertions inside the child do not reach the test.
inline std::optional<int> RunInChild(const std::function<int()>& body,
                                     std::chrono::seconds deadline = kHangDeadline)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    if (pid < 0)
        return -1;
    return WaitWithDeadline(pid, deadline);
}

struct ToolRun {
    int exitCode = -1;  // 1000 + signal for a crash, -2 for a hang
    std::string out;
    std::string err;
};

// The lines of a tool's output, without their line breaks.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ToolOptions {
    std::optional<std::string> input;    // fed to the tool's stdin through a pipe
    std::string outPath;                 // stdout goes here instead of a file in dir
    std::optional<rlim_t> addressSpace;  // RLIMIT_AS of the tool, bytes
};

// Runs the program at path with args, stdout and stderr captured in files
// of dir.
inline ToolRun RunProgram(const std::string& program, const TempDir& dir,
                          std::vector<std::string> args, const ToolOptions& options = {})
{
    const std::string outPath = options.outPath.empty() ? dir.file("tool.out") : options.outPath;
    const std::string errPath = dir.file("tool.err");
    args.insert(args.begin(), program);
    int in[2] = {-1, -1};
    if (options.input && pipe(in) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (options.input) {
            close(in[1]);
            if (dup2(in[0], 0) < 0)
                _exit(126);
        }
        if (options.addressSpace) {
            rlimit limit{*options.addressSpace, *options.addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (options.input) {
        close(in[0]);
        // The tool may stop reading early; a broken pipe is no failure here.
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
        std::string_view rest = *options.input;
        while (!rest.empty()) {
            const ssize_t n = write(in[1], rest.data(), rest.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        close(in[1]);
        sigaction(SIGPIPE, &old, nullptr);
    }
    ToolRun run;
    if (pid > 0)
        run.exitCode = WaitWithDeadline(pid).value_or(-2);
    if (options.outPath.empty())
        run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// The brevola-log tool of this build.
inline ToolRun RunLogTool(const TempDir& dir, std::vector<std::string> args,
                          const ToolOptions& options = {})
{
    return RunProgram(BREVOLA_TEST_BINARY_DIR "/tools/brevola-log", dir, std::move(args), options);
}

}  // namespace brevola::test
