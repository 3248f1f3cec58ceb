// Time from a start request to the started program running: the launcher's
// direct way against a bare posix_spawn of the same program. The program
// (touch) opens a FIFO that the benchmark holds open for reading; the
// moment it closes it again ends the measurement.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "browse/FrameHost.h"
#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

const char* const kProgram = "/usr/bin/touch";

struct Fifo {
    Fifo()
    {
        path = tmp.file("started");
        mkfifo(path.c_str(), 0600);
        // No foreground step: both ways end when the program runs.
        unsetenv("DISPLAY");
    }
    brevola::test::TempDir tmp;
    std::string path;
};

Fifo& TheFifo()
{
    static Fifo fifo;
    return fifo;
}

// Waits until a writer has opened and closed the FIFO.
bool AwaitProgram(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 10000) > 0;
}

void BM_LauncherStartProgram(benchmark::State& state)
{
    const std::string& fifo = TheFifo().path;
    brevola::StderrFrameHost frame;
    brevola::Launcher launcher(frame);
    brevola::LinkDecision direct;
    direct.action = brevola::LinkAction::Program;
    direct.way = brevola::StartWay::Direct;
    direct.program = kProgram;
    direct.parameters = fifo;
    for (auto _ : state) {
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const auto start = std::chrono::steady_clock::now();
        launcher.Start(direct);
        if (!AwaitProgram(fd))
            state.SkipWithError("the program did not run");
        const auto end = std::chrono::steady_clock::now();
        close(fd);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        while (launcher.RunningStarts() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
BENCHMARK(BM_LauncherStartProgram)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BarePosixSpawn(benchmark::State& state)
{
    const std::string& fifo = TheFifo().path;
    for (auto _ : state) {
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const auto start = std::chrono::steady_clock::now();
        char* argv[] = {const_cast<char*>(kProgram), const_cast<char*>(fifo.c_str()), nullptr};
        pid_t pid = 0;
        posix_spawn(&pid, kProgram, nullptr, nullptr, argv, environ);
        if (!AwaitProgram(fd))
            state.SkipWithError("the program did not run");
        const auto end = std::chrono::steady_clock::now();
        close(fd);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        waitpid(pid, nullptr, 0);
    }
}
BENCHMARK(BM_BarePosixSpawn)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
