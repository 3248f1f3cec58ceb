// Starts through the desktop: documents with their default application
// (a test application registered in a temporary XDG directory), native
// programs of definitions directly, elevated starts through pkexec.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <utility>

#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "helpers/LauncherTestSupport.h"

namespace brevola::test {
namespace {

class ShellStart : public ::testing::Test {
protected:
    // The desktop database is read once, at the first GIO call of the
    // process, so the test application is registered before anything
    // starts and stays for the whole suite.
    static void SetUpTestSuite()
    {
        s_desktop = std::make_unique<TempDir>();
        const std::string data = *s_desktop / "data";
        const std::string config = *s_desktop / "config";
        std::filesystem::create_directories(data + "/applications");
        std::filesystem::create_directories(config);
        std::ofstream(data + "/applications/brevola-test-recorder.desktop")
            << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Brevola Test Recorder\n"
               "Exec="
            << kRecorder
            << " %f\n"
               "MimeType=text/plain;\n"
               "NoDisplay=true\n";
        std::ofstream(config + "/mimeapps.list") << "[Default Applications]\n"
                                                    "text/plain=brevola-test-recorder.desktop\n";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    static void TearDownTestSuite() { s_desktop.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_record = m_dir / "record";
        setenv("BREVOLA_RECORD_FILE", m_record.c_str(), 1);
    }
    void TearDown() override { unsetenv("BREVOLA_RECORD_FILE"); }

    static std::unique_ptr<TempDir> s_desktop;
    TempDir m_dir;
    std::string m_record;
    RecordingFrameHost m_frame;
};

std::unique_ptr<TempDir> ShellStart::s_desktop;

TEST_F(ShellStart, DocumentOpensWithItsDefaultApplication)
{
    const std::string document = m_dir / "read me.txt";
    std::ofstream(document) << "hello\n";
    Launcher launcher(m_frame);
    launcher.Start(ShellWay(document, "ignored"));
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, document}));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
    ASSERT_TRUE(WaitFor([&] { return HasEnded(record->pid); }));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
}

// A listed document (the Open decision): the file, with nothing else.
TEST_F(ShellStart, ListedDocumentOpensWithItsDefaultApplication)
{
    const std::string document = m_dir / "liste.txt";
    std::ofstream(document) << "hello\n";
    Launcher launcher(m_frame);
    EXPECT_TRUE(launcher.Start(OpenDocument(document)));
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, document}));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
}

TEST_F(ShellStart, RelativeDocumentIsTakenFromOurCurrentDirectory)
{
    std::ofstream(m_dir / "doc.txt") << "hello\n";
    const std::string previous = CurrentDir();
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    Launcher launcher(m_frame);
    launcher.Start(ShellWay("doc.txt"));
    const bool started = WaitFor([&] { return FileExists(m_record); });
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_TRUE(started) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->args.size(), 2u);
    EXPECT_EQ(std::filesystem::canonical(record->args[1]),
              std::filesystem::canonical(m_dir / "doc.txt"));
}

TEST_F(ShellStart, MissingDocumentShowsTheDesktopsMessage)
{
    Launcher launcher(m_frame);
    launcher.Start(ShellWay(m_dir / "missing.txt"));
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(m_frame.Messages().size(), 1u);
    EXPECT_NE(m_frame.Messages()[0].find("missing.txt"), std::string::npos)
        << m_frame.Messages()[0];
    EXPECT_FALSE(FileExists(m_record));
}

TEST_F(ShellStart, EmptyProgramShowsTheSystemText)
{
    Launcher launcher(m_frame);
    launcher.Start(ShellWay("", "x"));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
}

// A definition whose program is a native program: decided for the direct
// way, never handed to the desktop as a document.
LinkDecision DefinitionStart(const std::string& program, const std::string& parameters,
                             const std::string& directory)
{
    ProgramDefinition def;
    def.Programm = program;
    def.Parameter = parameters;
    def.Arbeitsverzeichnis = directory;
    return DecideProgramStart(def, ExpansionContext{});
}

TEST_F(ShellStart, NativeProgramStartsDirectlyWithItsParameters)
{
    const LinkDecision decision =
        DefinitionStart(kRecorder, R"(a "b c" d\"e)", m_dir.path().string());
    ASSERT_STREQ(WayName(decision.way), "direct");
    Launcher launcher(m_frame);
    launcher.Start(decision);
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, "a", "b c", R"(d"e)"}));
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_dir.path()));
    EXPECT_NE(record->sid, getsid(0));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
}

TEST_F(ShellStart, NativeProgramInAMissingDirectoryShowsTheSystemText)
{
    const LinkDecision decision = DefinitionStart(kRecorder, "", m_dir / "missing");
    ASSERT_STREQ(WayName(decision.way), "direct");
    Launcher launcher(m_frame);
    launcher.Start(decision);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
}

// The system's pkexec, as the elevated way finds it; empty when there is none.
std::string SystemPkexec()
{
    for (const char* path : {"/usr/bin/pkexec", "/bin/pkexec"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

// Runs a program without a shell, standard input and output the null
// device; its exit status, and its standard error without trailing
// white space.
std::pair<int, std::string> RunCapturingErrors(const std::vector<std::string>& argv,
                                               const std::string& errorFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {-1, strerror(rc)};
    int status = 0;
    waitpid(pid, &status, 0);
    std::string text = ReadWholeFile(errorFile);
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Runas: through the system's pkexec, with the program's full path and its
// arguments. What pkexec does here is first asked of pkexec itself, with
// the same program and arguments: where it runs the program (as root), the
// start must run it the same way and show nothing; where it gives up (no
// polkit authority, no authorisation), the start must show exactly
// pkexec's own text and run nothing.
TEST_F(ShellStart, ElevatedStartGoesThroughPkexec)
{
    const std::string pkexec = SystemPkexec();
    if (pkexec.empty())
        GTEST_SKIP() << "pkexec is not installed";
    chmod(m_dir.path().c_str(), 0777);
    const std::string probeRecord = m_dir / "probe-record";
    const auto [status, pkexecText] = RunCapturingErrors(
        {pkexec, kRecorder, "--record-to=" + probeRecord, "x y"}, m_dir / "probe-errors");
    const bool authorised = status == 0 && FileExists(probeRecord);
    RecordProperty("pkexec", authorised ? "runs programs" : pkexecText);
    if (!authorised) {
        ASSERT_FALSE(pkexecText.empty())
            << "pkexec failed (status " << status << ") without saying why";
    }

    Launcher launcher(m_frame);
    EXPECT_TRUE(launcher.Start(RunasWay(kRecorder, "--record-to=" + m_record + " \"x y\"")));
    ASSERT_TRUE(WaitIdle(launcher));
    if (authorised) {
        EXPECT_TRUE(m_frame.Messages().empty()) << m_frame.Messages()[0];
        ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }));
        const auto record = ReadRecord(m_record);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->uid, 0u);
        EXPECT_EQ(record->args,
                  (std::vector<std::string>{kRecorder, "--record-to=" + m_record, "x y"}));
    } else {
        EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{pkexecText});
        EXPECT_FALSE(FileExists(m_record));
    }
}

// The elevated way runs the system's pkexec, never a file of that name
// that comes first on the search path.
TEST_F(ShellStart, ElevatedStartNeverRunsAPkexecFromTheSearchPath)
{
    const std::string bin = m_dir / "bin";
    std::filesystem::create_directories(bin);
    const std::string marker = m_dir / "fake-pkexec-ran";
    std::ofstream(bin + "/pkexec") << "#!/bin/sh\necho \"$@\" > '" << marker << "'\n";
    ASSERT_EQ(chmod((bin + "/pkexec").c_str(), 0755), 0);
    const char* oldPath = getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    Launcher launcher(m_frame);
    launcher.Start(RunasWay(kRecorder, "--record-to=" + m_record));
    const bool idle = WaitIdle(launcher);
    if (oldPath)
        setenv("PATH", saved.c_str(), 1);
    else
        unsetenv("PATH");
    ASSERT_TRUE(idle);
    EXPECT_FALSE(FileExists(marker)) << ReadWholeFile(marker);
    const bool systemPkexec =
        access("/usr/bin/pkexec", X_OK) == 0 || access("/bin/pkexec", X_OK) == 0;
    if (!systemPkexec) {
        EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
    }
    RecordProperty("system_pkexec", systemPkexec ? "yes" : "no");
}

// What goes to the desktop as an address and what as a file path.
TEST(UriScheme, OnlyASchemeOfTwoOrMoreCharactersMakesAnAddress)
{
    EXPECT_TRUE(HasUriScheme("https://example.org/a.pdf"));
    EXPECT_TRUE(HasUriScheme("mailto:someone@example.org"));
    EXPECT_TRUE(HasUriScheme("file:///tmp/a.txt"));
    EXPECT_TRUE(HasUriScheme("x-scheme+v1.2:rest"));
    EXPECT_FALSE(HasUriScheme("C:\\docs\\manual.pdf"));
    EXPECT_FALSE(HasUriScheme("C:/docs/manual.pdf"));
    EXPECT_FALSE(HasUriScheme("/tmp/a:b.txt"));
    EXPECT_FALSE(HasUriScheme("docs/a:b.txt"));
    EXPECT_FALSE(HasUriScheme("1http://x"));
    EXPECT_FALSE(HasUriScheme("readme.txt"));
    EXPECT_FALSE(HasUriScheme(""));
}

}  // namespace
}  // namespace brevola::test
