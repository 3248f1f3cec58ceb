// Starts under another account: PAM logon with a test account, identity
// and environment of the started program, where the password must not
// show up, the program's standard streams, and the PAM session that lasts
// as long as the program (observed through PAM services of the test's own
// in /etc/pam.d).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "browse/Launcher.h"
#include "helpers/LauncherTestSupport.h"

namespace brevola::test {
namespace {

const std::string kPassword = "Br3v0la-Secret-Pw";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class LogonStart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0)
            return;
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
            created = RunTool({"useradd", "-m", "-d", s_home, "-s", "/bin/sh", "-G", s_group,
                               s_user}) == 0;
            if (!created)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        bool password = false;
        for (int attempt = 0; created && attempt < 20 && !password; ++attempt) {
            password = RunTool({"chpasswd"}, s_user + ":" + kPassword + "\n") == 0;
            if (!password)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        s_ready = created && password;
    }
    static void TearDownTestSuite()
    {
        if (!s_user.empty()) {
            for (int attempt = 0; attempt < 20 && RunTool({"userdel", "-r", s_user}) != 0;
                 ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int attempt = 0; attempt < 20 && RunTool({"groupdel", s_group}) != 0; ++attempt)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        s_dir.reset();
    }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "starting under another account needs root";
        ASSERT_TRUE(s_ready) << "the test account could not be created";
        m_out =
            *s_dir /
            ("out-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        mkdir(m_out.c_str(), 0777);
        chmod(m_out.c_str(), 0777);
        m_record = m_out + "/record";
        m_release = m_out + "/release";
        m_events = m_out + "/events";
    }

    void TearDown() override
    {
        // A recorder still waiting (after a failure) ends now, so that the
        // account can be removed.
        if (!m_release.empty())
            Release();
        for (const auto& service : m_services)
            unlink(service.c_str());
    }

    // A PAM service of this test's own, removed when the test ends.
    std::string InstallService(const std::string& text)
    {
        const std::string name =
            "brevola-test-" + std::to_string(getpid()) + "-" + std::to_string(m_services.size());
        const std::string path = "/etc/pam.d/" + name;
        std::ofstream(path) << text;
        m_services.push_back(path);
        return name;
    }

    // A service that authenticates with the account's password and notes
    // every step PAM runs (its module type) in the events file, where the
    // recorder adds "start" and "end"; its credentials step sets
    // BREVOLA_TEST_CREDENTIALS in the PAM environment.
    std::string InstallObservingService()
    {
        m_events = m_out + "/events";
        const int fd = open(m_events.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0)
            close(fd);
        chmod(m_events.c_str(), 0666);
        const std::string script = m_out + "/note-step";
        std::ofstream(script) << "#!/bin/sh\necho \"$PAM_TYPE\" >> '" << m_events << "'\n";
        chmod(script.c_str(), 0755);
        const std::string environment = m_out + "/pam_env.conf";
        std::ofstream(environment) << "BREVOLA_TEST_CREDENTIALS DEFAULT=established\n";
        return InstallService(
            "auth     required pam_unix.so\n"
            "auth     optional pam_exec.so quiet " +
            script +
            "\n"
            "auth     optional pam_env.so readenv=0 user_readenv=0 conffile=" +
            environment +
            "\n"
            "account  required pam_unix.so\n"
            "account  optional pam_exec.so quiet " +
            script +
            "\n"
            "session  required pam_exec.so quiet " +
            script + "\n");
    }

    std::vector<std::string> Events() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_events);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The recorder stays until the release file exists and notes its start
    // and end in the events file. The names are relative to the working
    // directory (the test's output directory), which keeps the command line
    // within the limit of the logon way.
    std::string WaitingRecorderParameters() const
    {
        return "--record-to=record --wait-for=release --append-to=events";
    }
    void Release() const { std::ofstream(m_release) << "go\n"; }

    std::string RecorderParameters(int lingerMs = 0) const
    {
        return "--record-to=" + m_record +
               (lingerMs ? " --linger-ms=" + std::to_string(lingerMs) : "");
    }

    void ExpectNoMessageContainsThePassword()
    {
        for (const auto& m : m_frame.Messages())
            EXPECT_FALSE(Contains(m, kPassword)) << m;
    }

    static std::unique_ptr<TempDir> s_dir;
    static std::string s_user, s_group, s_home, s_recorder;
    static bool s_ready;
    std::string m_out, m_record, m_release, m_events;
    std::vector<std::string> m_services;
    RecordingFrameHost m_frame;
};

std::unique_ptr<TempDir> LogonStart::s_dir;
std::string LogonStart::s_user, LogonStart::s_group, LogonStart::s_home, LogonStart::s_recorder;
bool LogonStart::s_ready = false;

TEST_F(LogonStart, RightPasswordRunsTheProgramAsTheAccount)
{
    Launcher launcher(m_frame);
    launcher.Start(
        LogonWay(s_recorder, RecorderParameters(1500) + " \"an arg\"", m_out, s_user, kPassword));
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Messages());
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
    for (const auto& e : record->env)
        EXPECT_FALSE(Contains(e, kPassword)) << e;
    EXPECT_EQ(record->args, (std::vector<std::string>{s_recorder, "--record-to=" + m_record,
                                                      "--linger-ms=1500", "an arg"}));
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_out));
    EXPECT_NE(record->sid, getsid(0));

    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty()) << m_frame.Messages()[0];
}

TEST_F(LogonStart, EmptyWorkingDirectoryIsOurCurrentDirectory)
{
    Launcher launcher(m_frame);
    launcher.Start(LogonWay(s_recorder, RecorderParameters(), "", s_user, kPassword));
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(CurrentDir()));
}

TEST_F(LogonStart, WrongPasswordShowsThePamTextAndStartsNothing)
{
    Launcher launcher(m_frame);
    const std::string wrong = kPassword + "-wrong";
    launcher.Start(LogonWay(s_recorder, RecorderParameters(), m_out, s_user, wrong));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{pam_strerror(nullptr, PAM_AUTH_ERR)});
    EXPECT_FALSE(FileExists(m_record));
    for (const auto& m : m_frame.Messages())
        EXPECT_FALSE(Contains(m, wrong));
}

TEST_F(LogonStart, UnknownAccountShowsThePamTextAndStartsNothing)
{
    Launcher launcher(m_frame);
    launcher.Start(LogonWay(s_recorder, RecorderParameters(), m_out, s_user + "x", kPassword));
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(m_frame.Messages().size(), 1u);
    EXPECT_FALSE(m_frame.Messages()[0].empty());
    EXPECT_FALSE(FileExists(m_record));
    ExpectNoMessageContainsThePassword();
}

// The limits count UTF-16 units: 127 for user name and password, 259 for
// the command line and the working directory.
TEST_F(LogonStart, TextsOverTheLimitsAreRefusedWithoutStarting)
{
    const std::string refused = strerror(E2BIG);
    const std::string longPassword(128, 'p');
    std::string umlauts;
    for (int i = 0; i < 128; ++i)
        umlauts += "\xC3\xA4";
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
        launcher.Start(LogonWay(s_recorder, c.parameters, c.directory, c.user, c.password));
        ASSERT_TRUE(WaitIdle(launcher));
        EXPECT_EQ(frame.Messages(), std::vector<std::string>{refused});
        for (const auto& m : frame.Messages()) {
            EXPECT_FALSE(Contains(m, c.password));
        }
    }
    EXPECT_FALSE(FileExists(m_record));
}

TEST_F(LogonStart, TextsAtTheLimitsAreNotRefused)
{
    // 127 two-byte characters are 127 units: the logon is tried (and fails
    // for the unknown account) instead of being refused.
    std::string umlauts;
    for (int i = 0; i < 127; ++i)
        umlauts += "\xC3\xA4";
    Launcher launcher(m_frame);
    launcher.Start(
        LogonWay(s_recorder, RecorderParameters(), m_out, umlauts, std::string(127, 'p')));
    ASSERT_TRUE(WaitIdle(launcher));
    ASSERT_EQ(m_frame.Messages().size(), 1u);
    EXPECT_NE(m_frame.Messages()[0], strerror(E2BIG));
}

// Points our standard input, output and error at a file while it lives.
class StandardStreamsToFile {
public:
    explicit StandardStreamsToFile(const std::string& path)
    {
        fflush(stdout);
        fflush(stderr);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; i <= 2; ++i) {
            m_saved[i] = dup(i);
            if (fd >= 0)
                dup2(fd, i);
        }
        if (fd > 2)
            close(fd);
    }
    ~StandardStreamsToFile()
    {
        fflush(stdout);
        fflush(stderr);
        for (int i = 0; i <= 2; ++i) {
            if (m_saved[i] >= 0) {
                dup2(m_saved[i], i);
                close(m_saved[i]);
            }
        }
    }
    StandardStreamsToFile(const StandardStreamsToFile&) = delete;
    StandardStreamsToFile& operator=(const StandardStreamsToFile&) = delete;

private:
    int m_saved[3] = {-1, -1, -1};
};

// Where the descriptors of a process lead.
std::vector<std::string> DescriptorTargets(pid_t pid)
{
    std::vector<std::string> targets;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError);
        targets.push_back(entry.path().filename().string() + " " +
                          (linkError ? "?" : target.string()));
    }
    return targets;
}

// Our standard streams may be a session log or a terminal: the program and
// its supervisor get the null device, opened for them, and no other
// descriptor of ours.
TEST_F(LogonStart, StandardStreamsAreTheNullDeviceAndNoDescriptorOfOursIsPassedOn)
{
    const std::string ours = m_out + "/our-streams";
    const std::string held = m_out + "/held";
    const int heldFd = open(held.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(heldFd, 0);
    Launcher launcher(m_frame);
    bool started = false;
    {
        StandardStreamsToFile redirect(ours);
        launcher.Start(LogonWay(s_recorder, WaitingRecorderParameters(), m_out, s_user, kPassword));
        started = WaitFor([&] { return FileExists(m_record); });
    }
    close(heldFd);
    ASSERT_TRUE(started) << ::testing::PrintToString(m_frame.Messages());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    for (int fd = 0; fd <= 2; ++fd) {
        EXPECT_TRUE(record->fdNull[fd]) << fd << " leads to " << record->fdTarget[fd];
        EXPECT_EQ(record->fdTarget[fd], "/dev/null") << fd;
    }

    // The supervisor (the program's parent): the same standard streams,
    // nothing of ours, and not our child either.
    const pid_t supervisor = record->ppid;
    EXPECT_NE(supervisor, getpid());
    const auto state = ProcessState(supervisor);
    ASSERT_TRUE(state);
    EXPECT_NE(state->second, getpid());
    const auto targets = DescriptorTargets(supervisor);
    EXPECT_FALSE(targets.empty());
    for (const auto& t : targets) {
        EXPECT_EQ(t.find(ours), std::string::npos) << t;
        EXPECT_EQ(t.find(held), std::string::npos) << t;
        if (t.rfind("0 ", 0) == 0 || t.rfind("1 ", 0) == 0 || t.rfind("2 ", 0) == 0) {
            EXPECT_EQ(t.substr(2), "/dev/null");
        }
    }

    Release();
    ASSERT_TRUE(WaitFor([&] { return HasEnded(record->pid) && HasEnded(supervisor); }));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
    EXPECT_TRUE(m_frame.Messages().empty()) << m_frame.Messages()[0];
}

// As a login program does: credentials and session before the program
// starts (the program sees what the session set up), the session closed
// once the program has ended.
TEST_F(LogonStart, SessionIsOpenedBeforeTheProgramAndClosedAfterItEnds)
{
    const std::string service = InstallObservingService();
    Launcher launcher(m_frame, service);
    launcher.Start(LogonWay(s_recorder, WaitingRecorderParameters(), m_out, s_user, kPassword));
    ASSERT_TRUE(WaitFor([&] { return Events().size() >= 4; }))
        << ::testing::PrintToString(m_frame.Messages());
    // The program waits for the release: its session is still open.
    EXPECT_EQ(Events(), (std::vector<std::string>{"auth", "account", "open_session", "start"}));
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Env("BREVOLA_TEST_CREDENTIALS"), std::string("established"));
    EXPECT_EQ(record->Env("USER"), s_user);
    EXPECT_NE(record->ppid, getpid());

    Release();
    ASSERT_TRUE(WaitFor([&] { return Events().size() >= 6; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"auth", "account", "open_session", "start", "end",
                                                  "close_session"}));
    ASSERT_TRUE(WaitFor([&] { return HasEnded(record->ppid); }));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
    EXPECT_TRUE(m_frame.Messages().empty()) << m_frame.Messages()[0];
    ExpectNoMessageContainsThePassword();
}

// A program that cannot be started does not leave its session open.
TEST_F(LogonStart, FailedStartClosesTheSessionAgain)
{
    const std::string service = InstallObservingService();
    Launcher launcher(m_frame, service);
    launcher.Start(LogonWay(m_out + "/no-such-program", "", m_out, s_user, kPassword));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
    ASSERT_TRUE(WaitFor([&] { return Events().size() >= 4; }));
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"auth", "account", "open_session", "close_session"}));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
}

// Starts under accounts run side by side, each with its own session.
TEST_F(LogonStart, SeveralStartsEachHoldTheirOwnSession)
{
    const std::string service = InstallObservingService();
    Launcher launcher(m_frame, service);
    constexpr int kStarts = 3;
    for (int i = 0; i < kStarts; ++i)
        launcher.Start(
            LogonWay(s_recorder,
                     "--record-to=r" + std::to_string(i) + " --wait-for=release --append-to=events",
                     m_out, s_user, kPassword));
    for (int i = 0; i < kStarts; ++i)
        ASSERT_TRUE(WaitFor([&] { return FileExists(m_out + "/r" + std::to_string(i)); }))
            << ::testing::PrintToString(m_frame.Messages());
    auto count = [&](const std::string& event) {
        const auto events = Events();
        return std::count(events.begin(), events.end(), event);
    };
    ASSERT_TRUE(WaitFor([&] { return count("start") == kStarts; }));
    EXPECT_EQ(count("open_session"), kStarts);
    EXPECT_EQ(count("close_session"), 0);
    Release();
    ASSERT_TRUE(WaitFor([&] { return count("close_session") == kStarts; }));
    EXPECT_EQ(count("end"), kStarts);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
    EXPECT_TRUE(m_frame.Messages().empty()) << m_frame.Messages()[0];
}

// The program and its session outlive the process that started them.
TEST_F(LogonStart, ProgramAndSessionOutliveTheStartingProcess)
{
    const std::string service = InstallObservingService();
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        RecordingFrameHost frame;
        Launcher launcher(frame, service);
        launcher.Start(LogonWay(s_recorder, WaitingRecorderParameters(), m_out, s_user, kPassword));
        _exit(WaitFor([&] { return FileExists(m_record); }) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    ASSERT_TRUE(WaitFor([&] { return Events().size() >= 4; }));
    // The starter is gone; program and supervisor run on, the session open.
    EXPECT_FALSE(HasEnded(record->pid));
    EXPECT_FALSE(HasEnded(record->ppid));
    EXPECT_NE(record->ppid, starter);
    EXPECT_EQ(Events(), (std::vector<std::string>{"auth", "account", "open_session", "start"}));

    Release();
    ASSERT_TRUE(WaitFor([&] { return Events().size() >= 6; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"auth", "account", "open_session", "start", "end",
                                                  "close_session"}));
    ASSERT_TRUE(WaitFor([&] { return HasEnded(record->pid) && HasEnded(record->ppid); }));
}

// A step of the PAM conversation that fails stops the start with PAM's text
// for it.
TEST_F(LogonStart, EachFailingPamStepStopsTheStartWithItsText)
{
    struct Case {
        const char* step;
        std::string stack;
        int code;
    };
    const std::vector<Case> cases = {
        {"account",
         "auth required pam_unix.so\n"
         "account required pam_debug.so acct=acct_expired\n"
         "session required pam_permit.so\n",
         PAM_ACCT_EXPIRED},
        {"credentials",
         "auth required pam_unix.so\n"
         "auth required pam_debug.so auth=success cred=cred_err\n"
         "account required pam_unix.so\n"
         "session required pam_permit.so\n",
         PAM_CRED_ERR},
        {"session",
         "auth required pam_unix.so\n"
         "account required pam_unix.so\n"
         "session required pam_debug.so open_session=session_err\n",
         PAM_SESSION_ERR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string service = InstallService(c.stack);
        RecordingFrameHost frame;
        Launcher launcher(frame, service);
        launcher.Start(LogonWay(s_recorder, RecorderParameters(), m_out, s_user, kPassword));
        ASSERT_TRUE(WaitIdle(launcher));
        EXPECT_EQ(frame.Messages(), std::vector<std::string>{pam_strerror(nullptr, c.code)});
        EXPECT_FALSE(FileExists(m_record));
        EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
    }
}

// Without root there is no switching to another account.
TEST(LogonWithoutPrivilege, IsRefusedWithTheSystemText)
{
    auto run = [] {
        RecordingFrameHost frame;
        Launcher launcher(frame);
        launcher.Start(LogonWay(kRecorder, "", "", "someone", "secret"));
        if (!WaitIdle(launcher))
            return 2;
        return frame.Messages() == std::vector<std::string>{strerror(EPERM)} ? 0 : 1;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(run(), 0);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        _exit(run());
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brevola::test
