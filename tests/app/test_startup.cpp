/*
 * These tests run CBrevolaApp::PrepareStart on argument lists, with the executable placed in a
 * temporary directory and the environment read from a map. They check the returned StartupPlan,
 * how the settings file, profile, temporary directory and start pages are resolved, and the log
 * records. They also cover the Init and Exit lists from the settings file: their MkDir lines leave
 * directories behind, so a test can see what ran. Init runs on a worker thread through
 * StartInitList; ExitInstance stops that thread and then runs the Exit list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "app/BrevolaApp.h"
#include "log/LogReader.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A start in a temporary directory that plays the executable's directory,
// with the profile directory in it as well.
class StartupTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME, HOME and TMPDIR all point inside d, so the default profile
    // (d/config/brevola/brevola.ini) and the temporary directory stay within the test's own
    // directory.
    StartupTest()
    {
        env["XDG_CONFIG_HOME"] = d.file("config");
        env["HOME"] = d.dir();
        env["TMPDIR"] = d.file("tmp");
    }
    EnvLookup Env() const
    {
        // The lambda captures this and reads env on each call. The fixture must therefore outlive
        // it, and changes made to env later are seen.
        return [this](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            if (it == env.end())
                return std::nullopt;
            return it->second;
        };
    }
    StartupPlan Start(const std::vector<std::string>& args)
    {
        // The path d/brevola does not need to exist; its directory acts as the executable's
        // directory for resolving names.
        return app.PrepareStart(args, d.file("brevola"), Env());
    }
    TempDir d;
    std::map<std::string, std::string> env;
    CBrevolaApp app;
};

TEST_F(StartupTest, DefaultsWithoutAnyFile)
{
    // With no arguments there is no settings file, so the built-in defaults apply: two panes, not
    // maximised, no start pages, and the profile placed under XDG_CONFIG_HOME.
    const StartupPlan plan = Start({});
    EXPECT_TRUE(plan.twoPanes);
    EXPECT_FALSE(plan.maximize);
    EXPECT_TRUE(plan.startPages.empty());
    EXPECT_EQ(app.ExeDir(), d.dir());
    // TempDir comes back with a trailing '/'.
    EXPECT_EQ(app.TempDir(), d.file("tmp") + "/");
    EXPECT_EQ(app.GetSettings().m_pszProfileName, d.file("config/brevola/brevola.ini"));
    EXPECT_TRUE(app.GetSettings().m_strSettingsFile.empty());
    EXPECT_FALSE(app.StartInitList());
    EXPECT_FALSE(app.InitRunning());
}

TEST_F(StartupTest, LayoutAndMaximiseDecisions)
{
    // Cases, in order: Darstellung=0 in the settings file beats the profile's 1. "zwei" reads as
    // 0. Nothing set gives two panes. The profile fills in both keys. -3 is nonzero, so two panes,
    // and Vollbild=0 beats the profile's 1. "/V" maximises despite Vollbild=0. "2x" reads as 2 and
    // so maximises.
    struct Case {
        std::string settings, profile;
        std::vector<std::string> extraArgs;
        bool twoPanes, maximize;
    } cases[] = {
        {"[Allgemein]\nDarstellung=0\n", "[Allgemein]\nDarstellung=1\n", {}, false, false},
        {"[Allgemein]\nDarstellung=zwei\n", "[Allgemein]\nDarstellung=1\n", {}, false, false},
        {"[Allgemein]\n", "", {}, true, false},
        {"[Allgemein]\n", "[Allgemein]\nDarstellung=0\nVollbild=1\n", {}, false, true},
        {"[Allgemein]\nDarstellung=-3\nVollbild=0\n", "[Allgemein]\nVollbild=1\n", {}, true, false},
        {"[Allgemein]\nVollbild=0\n", "", {"/V"}, true, true},
        {"[Allgemein]\nVollbild=2x\n", "", {}, true, true},
    };
    for (const auto& c : cases) {
        TempDir files;
        WriteFile(files.file("s.ini"), c.settings);
        WriteFile(files.file("p.ini"), c.profile);
        std::vector<std::string> args = {"PARAM=" + files.file("s.ini"),
                                         "INI=" + files.file("p.ini")};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        // A new app for each case, so no state from one start carries over into the next.
        CBrevolaApp one;
        const StartupPlan plan = one.PrepareStart(args, d.file("brevola"), Env());
        EXPECT_EQ(plan.twoPanes, c.twoPanes) << c.settings << "|" << c.profile;
        EXPECT_EQ(one.TwoPanes(), c.twoPanes);
        EXPECT_EQ(plan.maximize, c.maximize) << c.settings << "|" << c.profile;
    }
}

TEST_F(StartupTest, FilesResolveAgainstTheExecutable)
{
    WriteFile(d.file("start.ini"), "[Allgemein]\n");
    std::filesystem::create_directory(d.file("html"));
    WriteFile(d.file("html/a.htm"), "<p>a</p>");
    // start.ini exists beside the executable and is resolved to its full path. eigen.ini does not
    // exist and stays as given. The backslash page is resolved against the executable's directory,
    // while the URL and the missing file stay unchanged. CommandLineText joins the arguments with
    // single spaces.
    const StartupPlan plan = Start({"PARAM=start.ini", "INI=eigen.ini", "html\\a.htm",
                                    "http://example.invalid/b.htm", "missing.htm"});
    EXPECT_EQ(app.GetSettings().m_strSettingsFile, d.file("start.ini"));
    // A profile file that does not exist yet stays as given.
    EXPECT_EQ(app.GetSettings().m_pszProfileName, "eigen.ini");
    ASSERT_EQ(plan.startPages.size(), 3u);
    EXPECT_EQ(plan.startPages[0], d.file("html/a.htm"));
    EXPECT_EQ(plan.startPages[1], "http://example.invalid/b.htm");
    EXPECT_EQ(plan.startPages[2], "missing.htm");
    EXPECT_EQ(app.CommandLineText(),
              "PARAM=start.ini INI=eigen.ini html\\a.htm http://example.invalid/b.htm missing.htm");
}

TEST_F(StartupTest, LogGetsStartAndEndRecords)
{
    // The Exit list runs only at ExitInstance. The text after '|' in LOG= is the one later passed
    // to DeriveKey to read the file back.
    WriteFile(d.file("s.ini"), "[Exit]\n1=MkDir " + d.file("exit-ran") + "\n");
    Start({"PARAM=s.ini", "LOG=run.log|1f2e"});
    ASSERT_TRUE(Exists(d.file("run.log")));
    app.ExitInstance();
    EXPECT_TRUE(Exists(d.file("exit-ran")));
    // complete means the whole file decoded into records; exactly two are expected, one for the
    // start and one for the end.
    const LogDecodeResult log = DecodeLogRecords(ReadFile(d.file("run.log")), DeriveKey("1f2e"));
    ASSERT_TRUE(log.complete);
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_NE(log.records[0].line.find("\"*** Programmstart ***\"\r\n"), std::string::npos);
    EXPECT_NE(log.records[1].line.find("\"*** Programmende ***\"\r\n"), std::string::npos);
}

TEST_F(StartupTest, LogValueStartingWithBarOpensNoLog)
{
    // An empty file name before the '|' opens no log.
    Start({"LOG=|abc"});
    EXPECT_FALSE(app.Log().IsOpen());
    app.ExitInstance();
}

TEST_F(StartupTest, InitListRunsOnWorkerAndClearsFlag)
{
    // %PathExe% expands to the executable's directory with its separator, so i1 and i2 land
    // directly in d.
    WriteFile(d.file("s.ini"), "[Init]\n1=MkDir %PathExe%i1\n2=MkDir %PathExe%i2\n");
    Start({"PARAM=s.ini"});
    ASSERT_TRUE(app.StartInitList());
    // Polls for at most 1000 × 10 ms, that is ten seconds.
    for (int i = 0; i < 1000 && app.InitRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(app.InitRunning());
    EXPECT_TRUE(Exists(d.file("i1")));
    EXPECT_TRUE(Exists(d.file("i2")));
    // A second call gives false: the list starts only once per run.
    EXPECT_FALSE(app.StartInitList());  // once per run
}

TEST_F(StartupTest, InitWithoutKeyOneStartsNothing)
{
    WriteFile(d.file("s.ini"), "[Init]\n2=MkDir %PathExe%i2\n");
    Start({"PARAM=s.ini"});
    EXPECT_FALSE(app.StartInitList());
    EXPECT_FALSE(app.InitRunning());
    app.ExitInstance();
    EXPECT_FALSE(Exists(d.file("i2")));
}

TEST_F(StartupTest, ShutdownStopsARunningInitListBetweenLines)
{
    // 20000 lines make the list long enough to be still running when ExitInstance is called.
    std::string init = "[Init]\n";
    const int lines = 20000;
    for (int i = 1; i <= lines; ++i) {
        init += std::to_string(i) + "=MkDir %PathExe%n" + std::to_string(i) + "\n";
    }
    init += "[Exit]\n1=MkDir %PathExe%exit\n";
    WriteFile(d.file("s.ini"), init);
    Start({"PARAM=s.ini"});
    ASSERT_TRUE(app.StartInitList());
    // The list is under way (its first line is done) when the program ends.
    for (int wait = 0; wait < 10000 && !Exists(d.file("n1")); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(Exists(d.file("n1")));
    // ExitInstance must leave the worker stopped, and the Exit list must still run afterwards.
    app.ExitInstance();
    EXPECT_FALSE(app.InitRunning());
    EXPECT_TRUE(Exists(d.file("exit")));
    // Whatever ran, ran as a whole prefix of the list.
    int created = 0;
    while (created < lines && Exists(d.file("n" + std::to_string(created + 1)))) {
        ++created;
    }
    for (int i = created + 1; i <= lines; ++i) {
        ASSERT_FALSE(Exists(d.file("n" + std::to_string(i)))) << i;
    }
    // It was stopped: the end came before the last line.
    EXPECT_LT(created, lines);
}

TEST_F(StartupTest, NoSettingsFileNoListsWhateverTheProfileHolds)
{
    // Init and Exit sections in the profile are ignored; only a settings file supplies these
    // lists.
    WriteFile(d.file("p.ini"),
              "[Init]\n1=MkDir " + d.file("i") + "\n[Exit]\n1=MkDir " + d.file("e") + "\n");
    Start({"INI=p.ini"});
    EXPECT_EQ(app.GetSettings().m_pszProfileName, d.file("p.ini"));
    EXPECT_FALSE(app.StartInitList());
    app.ExitInstance();
    EXPECT_FALSE(Exists(d.file("i")));
    EXPECT_FALSE(Exists(d.file("e")));
}

}  // namespace
}  // namespace brevola
