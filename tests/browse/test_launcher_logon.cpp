// Starts under another account: PAM logon with a test account, identity
// and environment of the started program, and where the password must not
// show up.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "browse/Launcher.h"
#include "helpers/LauncherTestSupport.h"

namespace brevola::test {
namespace {

const std::string kPassword = "Br3v0la-Secret-Pw";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class LogonStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0) return;
        s_dir = std::make_unique<TempDir>();
        chmod(s_dir->path().c_str(), 0755);
        const std::string suffix = std::to_string(getpid());
        s_user = "brvtest" + suffix;
        s_group = "brvgrp" + suffix;
        s_home = *s_dir / "home";
        // The account must be able to run the recorder wherever the build
        // lies (a build under /root is closed to other accounts).
        s_recorder = *s_dir / "recorder";
        std::error_code ec;
        std::filesystem::copy_file(kRecorder, s_recorder, ec);
        chmod(s_recorder.c_str(), 0755);
        // The account tools lock the account files; a parallel test may
        // hold the lock for a moment.
        for (int attempt = 0; attempt < 20 && RunTool({"groupadd", s_group}) != 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bool created = false;
        for (int attempt = 0; attempt < 20 && !created; ++attempt) {
            created = RunTool({"useradd", "-m", "-d", s_home, "-s", "/bin/sh", "-G", s_group, s_user}) == 0;
            if (!created) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        bool password = false;
        for (int attempt = 0; created && attempt < 20 && !password; ++attempt) {
            password = RunTool({"chpasswd"}, s_user + ":" + kPassword + "\n") == 0;
            if (!password) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        s_ready = created && password;
    }
    static void TearDownTestSuite() {
        if (!s_user.empty()) {
            for (int attempt = 0; attempt < 20 && RunTool({"userdel", "-r", s_user}) != 0; ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int attempt = 0; attempt < 20 && RunTool({"groupdel", s_group}) != 0; ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        s_dir.reset();
    }

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "starting under another account needs root";
        ASSERT_TRUE(s_ready) << "the test account could not be created";
        m_out = *s_dir / ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        mkdir(m_out.c_str(), 0777);
        chmod(m_out.c_str(), 0777);
        m_record = m_out + "/record";
    }

    std::string RecorderParameters(int lingerMs = 0) const {
        return "--record-to=" + m_record + (lingerMs ? " --linger-ms=" + std::to_string(lingerMs) : "");
    }

    void ExpectNoMessageContainsThePassword() {
        for (const auto& m : m_frame.Messages()) EXPECT_FALSE(Contains(m, kPassword)) << m;
    }

    static std::unique_ptr<TempDir> s_dir;
    static std::string s_user, s_group, s_home, s_recorder;
    static bool s_ready;
    std::string m_out, m_record;
    RecordingFrameHost m_frame;
};

std::unique_ptr<TempDir> LogonStart::s_dir;
std::string LogonStart::s_user, LogonStart::s_group, LogonStart::s_home, LogonStart::s_recorder;
bool LogonStart::s_ready = false;

TEST_F(LogonStart, RightPasswordRunsTheProgramAsTheAccount) {
    Launcher launcher(m_frame);
    launcher.StartProgram(s_recorder, RecorderParameters(1500) + " \"an arg\"", m_out, s_user, kPassword, 0, true);
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); })) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);

    // While it runs: the password is nowhere in its command line or
    // environment.
    const std::string proc = "/proc/" + std::to_string(record->pid);
    const std::string cmdline = ReadWholeFile(proc + "/cmdline");
    const std::string environ = ReadWholeFile(proc + "/environ");
    EXPECT_FALSE(cmdline.empty());
    EXPECT_FALSE(Contains(cmdline, kPassword));
    EXPECT_FALSE(Contains(environ, kPassword));

    const passwd* account = getpwnam(s_user.c_str());
    ASSERT_NE(account, nullptr);
    const group* extra = getgrnam(s_group.c_str());
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(record->uid, account->pw_uid);
    EXPECT_EQ(record->gid, account->pw_gid);
    auto groups = record->groups;
    std::sort(groups.begin(), groups.end());
    std::vector<gid_t> expectedGroups = {account->pw_gid, extra->gr_gid};
    std::sort(expectedGroups.begin(), expectedGroups.end());
    EXPECT_EQ(groups, expectedGroups);

    EXPECT_EQ(record->Env("HOME"), s_home);
    EXPECT_EQ(record->Env("USER"), s_user);
    EXPECT_EQ(record->Env("LOGNAME"), s_user);
    EXPECT_EQ(record->Env("SHELL"), std::string("/bin/sh"));
    EXPECT_TRUE(record->Env("PATH").has_value());
    EXPECT_FALSE(record->Env("BREVOLA_RECORD_FILE").has_value());
    for (const auto& e : record->env) EXPECT_FALSE(Contains(e, kPassword)) << e;
    EXPECT_EQ(record->args, (std::vector<std::string>{s_recorder, "--record-to=" + m_record, "--linger-ms=1500", "an arg"}));
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_out));
    EXPECT_NE(record->sid, getsid(0));

    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty()) << m_frame.Messages()[0];
}

TEST_F(LogonStart, EmptyWorkingDirectoryIsOurCurrentDirectory) {
    Launcher launcher(m_frame);
    launcher.StartProgram(s_recorder, RecorderParameters(), "", s_user, kPassword, 0, true);
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); })) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(CurrentDir()));
}

TEST_F(LogonStart, WrongPasswordShowsThePamTextAndStartsNothing) {
    Launcher launcher(m_frame);
    const std::string wrong = kPassword + "-wrong";
    launcher.StartProgram(s_recorder, RecorderParameters(), m_out, s_user, wrong, 0, true);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{pam_strerror(nullptr, PAM_AUTH_ERR)});
    EXPECT_FALSE(FileExists(m_record));
    for (const auto& m : m_frame.Messages()) EXPECT_FALSE(Contains(m, wrong));
}

TEST_F(LogonStart, UnknownAccountShowsThePamTextAndStartsNothing) {
    Launcher launcher(m_frame);
    launcher.StartProgram(s_recorder, RecorderParameters(), m_out, s_user + "x", kPassword, 0, true);
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(m_frame.Messages().size(), 1u);
    EXPECT_FALSE(m_frame.Messages()[0].empty());
    EXPECT_FALSE(FileExists(m_record));
    ExpectNoMessageContainsThePassword();
}

TEST_F(LogonStart, WithoutErrorReportingAFailureShowsNothing) {
    Launcher launcher(m_frame);
    launcher.StartProgram(s_recorder, RecorderParameters(), m_out, s_user, "wrong", 0, false);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
}

// The limits count UTF-16 units: 127 for user name and password, 259 for
// the command line and the working directory.
TEST_F(LogonStart, TextsOverTheLimitsAreRefusedWithoutStarting) {
    const std::string refused = strerror(E2BIG);
    const std::string longPassword(128, 'p');
    std::string umlauts;
    for (int i = 0; i < 128; ++i) umlauts += "\xC3\xA4";
    const std::string longDir = "/" + std::string(259, 'd');
    const std::string longParameters = RecorderParameters() + " " + std::string(260, 'a');
    struct Case {
        std::string parameters, directory, user, password;
    };
    const std::vector<Case> cases = {
        {RecorderParameters(), m_out, s_user, longPassword},
        {RecorderParameters(), m_out, std::string(128, 'u'), kPassword},
        {RecorderParameters(), m_out, umlauts, kPassword},
        {RecorderParameters(), longDir, s_user, kPassword},
        {longParameters, m_out, s_user, kPassword},
    };
    for (const auto& c : cases) {
        RecordingFrameHost frame;
        Launcher launcher(frame);
        launcher.StartProgram(s_recorder, c.parameters, c.directory, c.user, c.password, 0, true);
        ASSERT_TRUE(WaitIdle(launcher));
        EXPECT_EQ(frame.Messages(), std::vector<std::string>{refused});
        for (const auto& m : frame.Messages()) {
            EXPECT_FALSE(Contains(m, c.password));
        }
    }
    EXPECT_FALSE(FileExists(m_record));
}

TEST_F(LogonStart, TextsAtTheLimitsAreNotRefused) {
    // 127 two-byte characters are 127 units: the logon is tried (and fails
    // for the unknown account) instead of being refused.
    std::string umlauts;
    for (int i = 0; i < 127; ++i) umlauts += "\xC3\xA4";
    Launcher launcher(m_frame);
    launcher.StartProgram(s_recorder, RecorderParameters(), m_out, umlauts, std::string(127, 'p'), 0, true);
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(m_frame.Messages().size(), 1u);
    EXPECT_NE(m_frame.Messages()[0], strerror(E2BIG));
}

// Without root there is no switching to another account.
TEST(LogonWithoutPrivilege, IsRefusedWithTheSystemText) {
    auto run = [] {
        RecordingFrameHost frame;
        Launcher launcher(frame);
        launcher.StartProgram(kRecorder, "", "", "someone", "secret", 0, true);
        if (!WaitIdle(launcher)) return 2;
        return frame.Messages() == std::vector<std::string>{strerror(EPERM)} ? 0 : 1;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(run(), 0);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(run());
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brevola::test
