// Problems the program goes on after are reported as one line each on
// standard error: files named on the command line that cannot be read,
// profile writes that fail, command-list lines that fail.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/BrevolaApp.h"
#include "app/CommandList.h"
#include "app/Problems.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

using test::Exists;
using test::TempDir;
using test::WriteFile;

// Builds an expected report line: prefix, subject, the system's text for error, newline.
// strerror's text depends on the locale, which is why it is computed here.
std::string Line(const std::string& subject, int error)
{
    return "brevola: " + subject + ": " + strerror(error) + "\n";
}

TEST(ReportProblem, OneLineWithControlCharactersEscaped)
{
    testing::internal::CaptureStderr();
    // Control characters come out as "\x" and two lowercase hex digits. A newline in a name
    // therefore cannot split the report, and the escape character of a terminal sequence shows as
    // \x1b.
    ReportProblem("settings file /x/a\nb.ini", "No such file\r");
    ReportFileProblem("settings file", "/x/\x1b[31mrot.ini", ENOENT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brevola: settings file /x/a\\x0ab.ini: No such file\\x0d\n" +
                  Line("settings file /x/\\x1b[31mrot.ini", ENOENT));
}

TEST(ReportProblem, ProfileWriteFailureOncePerFileAndError)
{
    TempDir d;
    const std::string a = d.file("a.ini"), b = d.file("b.ini");
    testing::internal::CaptureStderr();
    // Returns true only when it printed. The same file with the same error prints once; another
    // error or another file prints again; error 0 is reported as "unknown error".
    EXPECT_TRUE(ReportProfileWriteFailure(a, EROFS));
    EXPECT_FALSE(ReportProfileWriteFailure(a, EROFS));
    EXPECT_TRUE(ReportProfileWriteFailure(a, ENOSPC));
    EXPECT_TRUE(ReportProfileWriteFailure(b, EROFS));
    EXPECT_TRUE(ReportProfileWriteFailure(d.file("c.ini"), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Line("profile file " + a + " is not written", EROFS) +
                  Line("profile file " + a + " is not written", ENOSPC) +
                  Line("profile file " + b + " is not written", EROFS) + "brevola: profile file " +
                  d.file("c.ini") + " is not written: unknown error\n");
}

class StartProblems : public ::testing::Test {
protected:
    // The lookup passed to PrepareStart answers only these three names, all inside the TempDir,
    // and nullopt for any other name.
    StartProblems()
    {
        env["XDG_CONFIG_HOME"] = d.file("config");
        env["HOME"] = d.dir();
        env["TMPDIR"] = d.file("tmp");
    }
    // Standard error of a start with these arguments.
    std::string StartStderr(const std::vector<std::string>& args)
    {
        // A new CBrevolaApp per call, so no two cases share one app.
        CBrevolaApp app;
        testing::internal::CaptureStderr();
        // The program path puts the program beside s.ini and p.ini, so the relative names in the
        // first case are found there.
        app.PrepareStart(args, d.file("brevola"),
                         [this](const std::string& name) -> std::optional<std::string> {
                             auto it = env.find(name);
                             if (it == env.end())
                                 return std::nullopt;
                             return it->second;
                         });
        return testing::internal::GetCapturedStderr();
    }
    TempDir d;
    std::map<std::string, std::string> env;
};

TEST_F(StartProblems, FilesNamedOnTheCommandLine)
{
    WriteFile(d.file("s.ini"), "[Allgemein]\n");
    WriteFile(d.file("p.ini"), "[Allgemein]\n");
    std::filesystem::create_directory(d.file("conf"));
    struct Case {
        std::vector<std::string> args;
        std::string stderrText;
    } cases[] = {
        {{"PARAM=s.ini", "INI=p.ini"}, ""},
        {{}, ""},  // the per-user profile need not exist yet
        {{"INI="}, ""},
        {{"PARAM=" + d.file("missing.ini")},
         Line("settings file " + d.file("missing.ini"), ENOENT)},
        // A name that is not found beside the program is used as written.
        {{"PARAM=weg.ini"}, Line("settings file weg.ini", ENOENT)},
        {{"INI=weg\\eigen.ini"}, Line("profile file weg/eigen.ini", ENOENT)},
        {{"PARAM=conf", "INI=conf"},
         Line("profile file " + d.file("conf"), EISDIR) +
             Line("settings file " + d.file("conf"), EISDIR)},
    };
    // Per the cases: an empty "INI=" is accepted; relative names not found beside the program are
    // reported as written, with backslashes turned into slashes; a directory gives EISDIR, and the
    // profile file is reported before the settings file.
    for (const Case& c : cases) {
        EXPECT_EQ(StartStderr(c.args), c.stderrText) << (c.args.empty() ? "" : c.args[0]);
    }
}

// The lines of a command list, each failing one reported with its list,
// its key, the command, the file and the system's reason; the list goes on.
TEST(CommandListProblems, EveryFailingLineIsReported)
{
    TempDir d;
    // D ends with a separator, so file names are appended directly.
    const std::string D = d.dir();
    WriteFile(D + "src.txt", "inhalt");
    WriteFile(D + "ro.txt", "alt");
    ::chmod((D + "ro.txt").c_str(), 0444);
    std::filesystem::create_directory(D + "dir");
    std::filesystem::create_directory(D + "full");
    WriteFile(D + "full/f", "x");
    // A failing Copy names both paths joined by "to", then the file the error concerns: the source
    // when it is missing or a directory, otherwise the destination.
    struct Case {
        std::string line;
        std::string reported;  // after "brevola: Exit line <n>: "; empty: succeeds
    } cases[] = {
        {"MkDir " + D + "no/parent", "MkDir " + D + "no/parent: " + strerror(ENOENT)},
        {"MkDir " + D + "neu", ""},
        {"MkDir " + D + "neu", "MkDir " + D + "neu: " + strerror(EEXIST)},
        {"Copy " + D + "missing # " + D + "x",
         "Copy " + D + "missing to " + D + "x: " + D + "missing: " + strerror(ENOENT)},
        {"Copy " + D + "src.txt#" + D + "nodir/x",
         "Copy " + D + "src.txt to " + D + "nodir/x: " + D + "nodir/x: " + strerror(ENOENT)},
        {"Copy " + D + "src.txt#" + D + "dir",
         "Copy " + D + "src.txt to " + D + "dir: " + D + "dir: " + strerror(EISDIR)},
        {"Copy " + D + "dir#" + D + "y",
         "Copy " + D + "dir to " + D + "y: " + D + "dir: " + strerror(EISDIR)},
        {"Copy " + D + "src.txt#" + D + "ro.txt",
         "Copy " + D + "src.txt to " + D + "ro.txt: " + D + "ro.txt: " + strerror(EACCES)},
        {"Copy " + D + "src.txt#" + D + "copy.txt", ""},
        {"Delete " + D + "missing", "Delete " + D + "missing: " + strerror(ENOENT)},
        {"RmDir " + D + "full", "RmDir " + D + "full: " + strerror(ENOTEMPTY)},
        {"RmDir " + D + "neu", ""},
        {"Frobnicate x", "no command: Frobnicate x"},
        {"Copy " + D + "src.txt", "no command: Copy " + D + "src.txt"},
    };
    // Keys are numbered 1 to n without a gap, so every line runs; a report line is expected only
    // for cases with a non-empty reported text.
    std::string settings = "[Exit]\n";
    std::string expected;
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        settings += std::to_string(n) + "=" + c.line + "\n";
        if (!c.reported.empty())
            expected += "brevola: Exit line " + std::to_string(n) + ": " + c.reported + "\n";
    }
    WriteFile(D + "settings.ini", settings);
    Settings files;
    files.m_strSettingsFile = D + "settings.ini";
    files.m_pszProfileName = D + "profile.ini";
    testing::internal::CaptureStderr();
    // Both placeholder directories are D, though no line here uses a placeholder.
    RunCommandList(files, ExpansionContext{D, D}, "Exit");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    // The list went on past its failures: copy.txt was made, ro.txt kept its content, and neu was
    // created and later removed.
    EXPECT_EQ(test::ReadFile(D + "copy.txt"), "inhalt");
    EXPECT_EQ(test::ReadFile(D + "ro.txt"), "alt");
    EXPECT_FALSE(Exists(D + "neu"));
}

TEST(CommandListProblems, ResultNamesTheProblemAndRunFileCommandAgrees)
{
    TempDir d;
    // The problem text is "command path: reason" without the "brevola: Exit line n: " prefix,
    // which the list report puts in front of it. A successful command leaves it empty, even when
    // its word is written in lowercase.
    const FileCommandResult failed = ExecuteFileCommand("MkDir " + d.file("a/b"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.problem, "MkDir " + d.file("a/b") + ": " + strerror(ENOENT));
    const FileCommandResult made = ExecuteFileCommand("mkdir " + d.file("a"));
    EXPECT_TRUE(made.ok);
    EXPECT_EQ(made.problem, "");
    // RunFileCommand reaches the same verdict as ok: MkDir on the existing a fails, and RmDir then
    // succeeds.
    EXPECT_FALSE(RunFileCommand("MkDir " + d.file("a")));
    EXPECT_TRUE(RunFileCommand("RmDir " + d.file("a")));
}

TEST(CommandListProblems, SuccessfulListsStayQuiet)
{
    TempDir d;
    // Both lines succeed and no profile file is set, so nothing at all may reach standard error.
    WriteFile(d.file("settings.ini"), "[Init]\n1=MkDir %PathExe%a\n2=RmDir %PathExe%a\n");
    Settings files;
    files.m_strSettingsFile = d.file("settings.ini");
    testing::internal::CaptureStderr();
    RunCommandList(files, ExpansionContext{d.dir(), d.dir()}, "Init");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace brevola
