// Starts through the desktop: documents with their default application
// (a test application registered in a temporary XDG directory), native
// programs directly, elevated starts through pkexec.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>

#include "browse/Launcher.h"
#include "platform/Desktop.h"
#include "helpers/LauncherTestSupport.h"

namespace brevola::test {
namespace {

class ShellStart : public ::testing::Test {
protected:
    // The desktop database is read once, at the first GIO call of the
    // process, so the test application is registered before anything
    // starts and stays for the whole suite.
    static void SetUpTestSuite() {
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

    void SetUp() override {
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

TEST_F(ShellStart, DocumentOpensWithItsDefaultApplication) {
    const std::string document = m_dir / "read me.txt";
    std::ofstream(document) << "hello\n";
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell(document, "ignored", "", 0);
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); })) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, document}));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
    ASSERT_TRUE(WaitFor([&] { return HasEnded(record->pid); }));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
}

TEST_F(ShellStart, RelativeDocumentIsTakenFromOurCurrentDirectory) {
    std::ofstream(m_dir / "doc.txt") << "hello\n";
    const std::string previous = CurrentDir();
    ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell("doc.txt", "", "", 0);
    const bool started = WaitFor([&] { return FileExists(m_record); });
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_TRUE(started) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->args.size(), 2u);
    EXPECT_EQ(std::filesystem::canonical(record->args[1]), std::filesystem::canonical(m_dir / "doc.txt"));
}

TEST_F(ShellStart, MissingDocumentShowsTheDesktopsMessage) {
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell(m_dir / "missing.txt", "", "", 0);
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(m_frame.Messages().size(), 1u);
    EXPECT_NE(m_frame.Messages()[0].find("missing.txt"), std::string::npos) << m_frame.Messages()[0];
    EXPECT_FALSE(FileExists(m_record));
}

TEST_F(ShellStart, EmptyProgramShowsTheSystemText) {
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell("", "x", "", 0);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
}

TEST_F(ShellStart, NativeProgramStartsDirectlyWithItsParameters) {
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell(kRecorder, R"(a "b c" d\"e)", m_dir.path().string(), 0);
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); })) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, "a", "b c", R"(d"e)"}));
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_dir.path()));
    EXPECT_NE(record->sid, getsid(0));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
}

TEST_F(ShellStart, NativeProgramInAMissingDirectoryShowsTheSystemText) {
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell(kRecorder, "", m_dir / "missing", 0);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
}

// Bit 0: through pkexec. Where polkit can authorise it, the program runs
// (as root, with its arguments); where it cannot, pkexec's own text is
// shown and nothing runs.
TEST_F(ShellStart, ElevatedStartGoesThroughPkexec) {
    if (access("/usr/bin/pkexec", X_OK) != 0) GTEST_SKIP() << "pkexec is not installed";
    chmod(m_dir.path().c_str(), 0777);
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell(kRecorder, "--record-to=" + m_record + " \"x y\"", "", 1);
    ASSERT_TRUE(WaitIdle(launcher));
    const auto messages = m_frame.Messages();
    if (messages.empty()) {
        ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }));
        const auto record = ReadRecord(m_record);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->uid, 0u);
        EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, "--record-to=" + m_record, "x y"}));
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_FALSE(messages[0].empty());
        RecordProperty("pkexec", messages[0]);
        EXPECT_FALSE(FileExists(m_record));
    }
}

// The elevated way runs the system's pkexec, never a file of that name
// that comes first on the search path.
TEST_F(ShellStart, ElevatedStartNeverRunsAPkexecFromTheSearchPath) {
    const std::string bin = m_dir / "bin";
    std::filesystem::create_directories(bin);
    const std::string marker = m_dir / "fake-pkexec-ran";
    std::ofstream(bin + "/pkexec") << "#!/bin/sh\necho \"$@\" > '" << marker << "'\n";
    ASSERT_EQ(chmod((bin + "/pkexec").c_str(), 0755), 0);
    const char* oldPath = getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    Launcher launcher(m_frame);
    launcher.StartProgramWithShell(kRecorder, "--record-to=" + m_record, "", 1);
    const bool idle = WaitIdle(launcher);
    if (oldPath)
        setenv("PATH", saved.c_str(), 1);
    else
        unsetenv("PATH");
    ASSERT_TRUE(idle);
    EXPECT_FALSE(FileExists(marker)) << ReadWholeFile(marker);
    const bool systemPkexec = access("/usr/bin/pkexec", X_OK) == 0 || access("/bin/pkexec", X_OK) == 0;
    if (!systemPkexec) {
        EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
    }
    RecordProperty("system_pkexec", systemPkexec ? "yes" : "no");
}

// What goes to the desktop as an address and what as a file path.
TEST(UriScheme, OnlyASchemeOfTwoOrMoreCharactersMakesAnAddress) {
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
