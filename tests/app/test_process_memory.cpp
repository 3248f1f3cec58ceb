// Passwords stay out of core dumps: the process is made non-dumpable at
// start when it runs as root or its settings hold a password.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "app/BrevolaApp.h"
#include "app/ProcessMemory.h"
#include "support/IniFiles.h"

namespace brevola {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(ProcessMemory, Decision)
{
    struct Case {
        bool root, password, nonDumpable;
    } cases[] = {
        {false, false, false},
        {false, true, true},
        {true, false, true},
        {true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MustBeNonDumpable(c.root, c.password), c.nonDumpable) << c.root << c.password;
}

TEST(ProcessMemory, WhichSettingsHoldAPassword)
{
    struct Case {
        std::optional<std::string> settings;
        std::string profile;
        bool password;
    } cases[] = {
        {std::nullopt, "", false},
        {"", "", false},
        {"[prog:Editor]\nProgramm=edit\nUser=u\n", "", false},
        {"[prog:Editor]\nPassword=geheim\n", "", true},
        {"[ PROG:editor ]\n  password = geheim\n", "", true},
        {"[prog:Editor]\nPassword=\n", "", false},
        {"[prog:Editor]\nPassword=\"\"\n", "", false},
        {"[Allgemein]\nPassword=geheim\n", "", false},
        {"[prog:Editor]\n;Password=geheim\n", "", false},
        {"Password=geheim\n[prog:Editor]\n", "", false},
        // Keys absent from the settings file come from the profile file.
        {"[prog:Editor]\nProgramm=edit\n", "[prog:Editor]\nPassword=geheim\n", true},
        {std::nullopt, "[prog:Editor]\nPassword=geheim\n", true},
        // A repeated section is never read, but its text is in the file.
        {"[prog:A]\nProgramm=a\n[prog:A]\nPassword=geheim\n", "", true},
        {"[prog:A]\nPassword=geheim\n[prog:B]\nProgramm=b\n", "", true},
    };
    for (const Case& c : cases) {
        TempDir d;
        const Settings settings = test::WriteIniFiles(d.path().string(), c.settings, c.profile);
        EXPECT_EQ(SettingsHoldPassword(settings), c.password)
            << c.settings.value_or("(none)") << "|" << c.profile;
    }
    Settings none;
    EXPECT_FALSE(SettingsHoldPassword(none));
}

// Runs a start in a child process, as root or as the unprivileged user
// nobody, and answers whether the child was non-dumpable afterwards.
struct ChildStart {
    bool asRoot;
    std::string settings;
    std::string profile;
};

int NonDumpableAfterStart(const ChildStart& c)
{
    TempDir d;
    // Readable for nobody as well.
    ::chmod(d.path().c_str(), 0755);
    WriteFile(d.file("s.ini"), c.settings);
    WriteFile(d.file("p.ini"), c.profile);
    ::chmod(d.file("s.ini").c_str(), 0644);
    ::chmod(d.file("p.ini").c_str(), 0644);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!c.asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(10);
        // As a program starts: dumpable. (Changing the user resets the
        // flag to the system's setting for set-user-ID programs, and this
        // test process may have been made non-dumpable by earlier starts.)
        if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0)
            _exit(11);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1)
            _exit(12);
        CBrevolaApp app;
        const std::string dir = d.dir();
        app.PrepareStart({"PARAM=" + d.file("s.ini"), "INI=" + d.file("p.ini")}, d.file("brevola"),
                         [dir](const std::string& name) -> std::optional<std::string> {
                             if (name == "HOME" || name == "XDG_CONFIG_HOME" || name == "TMPDIR")
                                 return dir;
                             return std::nullopt;
                         });
        _exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 1 ? 0 : -WEXITSTATUS(status);
}

TEST(ProcessMemory, StartMakesTheProcessNonDumpable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start as root and as another user";
    const std::string password = "[prog:Konto]\nProgramm=/bin/true\nUser=u\nPassword=geheim\n";
    const std::string plain = "[prog:Editor]\nProgramm=/bin/true\n";
    struct Case {
        ChildStart start;
        int nonDumpable;
    } cases[] = {
        {{true, plain, ""}, 1},  {{false, password, ""}, 1}, {{false, plain, password}, 1},
        {{false, plain, ""}, 0}, {{false, "", ""}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NonDumpableAfterStart(c.start), c.nonDumpable)
            << (c.start.asRoot ? "root" : "nobody") << "|" << c.start.settings << "|"
            << c.start.profile;
}

}  // namespace
}  // namespace brevola
