// The program itself, run as a process without a display: --help and
// --version answer before the window system is needed, and problems with
// the files named on the command line reach standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace brevola {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;

// The outcome of one run of the program. Its output is read back from files once it has ended.
struct ProcessRun {
    int exitCode = -1;  // -1: did not end normally
    std::string out;
    std::string err;
};

// Runs the program with args and a small environment without DISPLAY or
// WAYLAND_DISPLAY; its home and configuration directories lie in dir.
ProcessRun RunBrevola(const std::vector<std::string>& args, const TempDir& dir)
{
    ProcessRun run;
    const std::string outFile = dir.file("stdout"), errFile = dir.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the program never waits for input. Its output and errors go
    // to files in the test directory.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> argv = {BREVOLA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // LC_ALL=C keeps system error texts such as "No such file or directory" in English, which
    // MissingFilesAreNamedOnStandardError matches word for word.
    std::vector<std::string> env = {"HOME=" + dir.file("home"),
                                    "XDG_CONFIG_HOME=" + dir.file("config"), "TMPDIR=" + dir.dir(),
                                    "PATH=/usr/bin:/bin", "LC_ALL=C"};
    // These point into the strings of argv and env, which must stay alive until posix_spawn has
    // returned.
    std::vector<char*> argp, envp;
    for (auto& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so BREVOLA_BINARY must be a path. rc is an error number,
    // not -1 with errno.
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        run.err = std::string("cannot start: ") + strerror(rc);
        return run;
    }
    int status = 0;
    // Retried only on EINTR. On a signal death, exitCode stays -1.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    return run;
}

// Takes the version from the project's CMakeLists.txt, so the expected text cannot drift from the
// build. "project(Brevola VERSION 2.3.1 LANGUAGES CXX)" gives "2.3.1".
std::string ProjectVersion()
{
    std::stringstream text;
    text << std::ifstream(std::string(BREVOLA_SOURCE_DIR) + "/CMakeLists.txt").rdbuf();
    const std::string s = text.str();
    std::smatch m;
    // On no match the returned text can never equal real output, so the version test fails and
    // shows it.
    if (!std::regex_search(s, m, std::regex(R"(project\(\s*Brevola\s+VERSION\s+([0-9.]+))")))
        return "(no version in CMakeLists.txt)";
    return m[1];
}

// Without --help the program needs a display: so the runs below really
// have none.
TEST(BrevolaBinary, WithoutDisplayAPlainStartFails)
{
    TempDir d;
    const ProcessRun run = RunBrevola({}, d);
    // Any nonzero code counts, because the start also fails while opening the display.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("cannot open the display"), std::string::npos) << run.err;
}

TEST(BrevolaBinary, HelpPrintsUsageWithoutDisplay)
{
    // The second set puts --help behind other switches and a page, to show it wins wherever it
    // stands.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"},
          std::vector<std::string>{"PARAM=k.ini", "/V", "--help", "x.htm"}}) {
        TempDir d;
        const ProcessRun run = RunBrevola(args, d);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const char* form :
             {"Usage: brevola", "INI=", "PARAM=", "LOG=file|hexkey", "-V", "page"})
            EXPECT_NE(run.out.find(form), std::string::npos) << form << "\n" << run.out;
        // Nothing of a start happened: no profile directory was made.
        EXPECT_FALSE(Exists(d.file("config")));
        EXPECT_FALSE(Exists(d.file("home")));
    }
}

TEST(BrevolaBinary, VersionPrintsTheProjectVersionWithoutDisplay)
{
    TempDir d;
    const ProcessRun run = RunBrevola({"--version"}, d);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Brevola " + ProjectVersion() + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(d.file("config")));
}

TEST(BrevolaBinary, MissingFilesAreNamedOnStandardError)
{
    TempDir d;
    const std::string settings = d.file("nowhere/kiosk.ini");
    const std::string profile = d.file("nowhere/profil.ini");
    // Both files lie in a directory that does not exist, so each must be named with its own
    // message. The messages are searched separately, in any order.
    const ProcessRun run = RunBrevola({"PARAM=" + settings, "INI=" + profile}, d);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("brevola: profile file " + profile + ": No such file or directory\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("brevola: settings file " + settings + ": No such file or directory\n"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace brevola
