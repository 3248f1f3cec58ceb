// Direct starts as the current user: arguments, working directory, session,
// reaping, and the system's error texts.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "helpers/LauncherTestSupport.h"

namespace brevola::test {
namespace {

// Every program started in these tests inherits the variable set here, and the recorder writes its
// record to the file the variable names.
class DirectStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_record = m_dir / "record";
        // Set, overwriting any earlier value, before any Launcher exists, so started programs
        // inherit it from our environment, as EmptyParametersGiveNoArguments checks.
        setenv("BREVOLA_RECORD_FILE", m_record.c_str(), 1);
    }
    // Unset, so later tests and fixtures do not inherit it.
    void TearDown() override { unsetenv("BREVOLA_RECORD_FILE"); }

    std::optional<Record> AwaitRecord()
    {
        // nullopt when the file does not appear within WaitFor's time; callers ASSERT on the
        // result.
        if (!WaitFor([&] { return FileExists(m_record); }))
            return std::nullopt;
        return ReadRecord(m_record);
    }

    TempDir m_dir;
    std::string m_record;
    RecordingFrameHost m_frame;
};

TEST_F(DirectStart, ProgramReceivesTheSplitParametersAndTheDirectory)
{
    Launcher launcher(m_frame);
    const std::string parameters =
        R"(plain "two words" back\slash \"quoted\" "" end\\ "tail\\" "a""b" )";
    EXPECT_TRUE(launcher.Start(DirectWay(kRecorder, parameters, m_dir.path().string())));
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    const std::vector<std::string> expected = {kRecorder,       "plain",       "two words",
                                               R"(back\slash)", R"("quoted")", "",
                                               R"(end\\)",      R"(tail\)",    R"(a"b)"};
    EXPECT_EQ(record->args, expected);
    // canonical on both sides, so a temporary directory reached through a symbolic link still
    // compares equal.
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_dir.path()));
    // A successful start leaves no message in the frame.
    EXPECT_TRUE(WaitIdle(launcher));
    EXPECT_TRUE(m_frame.Messages().empty());
}

TEST_F(DirectStart, EmptyParametersGiveNoArguments)
{
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(kRecorder));
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, std::vector<std::string>{kRecorder});
    // No working directory: the program starts in ours.
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(CurrentDir()));
    // It gets our environment.
    EXPECT_EQ(record->Env("BREVOLA_RECORD_FILE"), m_record);
}

TEST_F(DirectStart, ProgramAlreadyInQuotesIsUsedAsWritten)
{
    Launcher launcher(m_frame);
    // The quoted program is split from the word after it, and the parameters follow that word.
    launcher.Start(DirectWay("\"" + kRecorder + "\" first", "second"));
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, "first", "second"}));
}

// A definition written for Windows: its decision hands the launcher the
// paths with '/', the parameters as written.
TEST_F(DirectStart, BackslashesInPathsAreDirectorySeparators)
{
    Launcher launcher(m_frame);
    ProgramDefinition def;
    def.Programm = kRecorder;
    // Turns the separators into backslashes; the decision must turn the program path and the
    // directory back to '/' while leaving the backslash in "a\b".
    std::replace(def.Programm.begin(), def.Programm.end(), '/', '\\');
    def.Arbeitsverzeichnis = m_dir.path().string();
    std::replace(def.Arbeitsverzeichnis.begin(), def.Arbeitsverzeichnis.end(), '/', '\\');
    def.Parameter = R"(a\b)";
    // An empty context gives nothing to expand in the definition.
    const LinkDecision decision = DecideProgramStart(def, ExpansionContext{});
    ASSERT_STREQ(WayName(decision.way), "direct");
    launcher.Start(decision);
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{kRecorder, R"(a\b)"}));
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_dir.path()));
}

TEST_F(DirectStart, RelativeProgramIsTakenFromOurDirectoryNotTheWorkingDirectory)
{
    // We change into the recorder's directory while the working directory given is m_dir, so "./"
    // plus the file name only resolves if it is looked up in our directory.
    const std::string exeDir = std::filesystem::path(kRecorder).parent_path();
    const std::string previous = CurrentDir();
    ASSERT_EQ(chdir(exeDir.c_str()), 0);
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(std::filesystem::path(kRecorder).filename().string().insert(0, "./"),
                             "", m_dir.path().string()));
    const auto record = AwaitRecord();
    // Restored before any ASSERT, so a failure cannot leave the test process in another directory.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_TRUE(record) << (m_frame.Messages().empty() ? "" : m_frame.Messages()[0]);
    EXPECT_EQ(std::filesystem::canonical(record->cwd), std::filesystem::canonical(m_dir.path()));
}

TEST_F(DirectStart, ProgramRunsInASessionOfItsOwnAndIsNotOurChild)
{
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(kRecorder));
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    // The recorder sees another session and a parent other than this process.
    EXPECT_NE(record->sid, getsid(0));
    EXPECT_NE(record->ppid, getpid());
}

TEST_F(DirectStart, EndedProgramLeavesNoZombieBehind)
{
    Launcher launcher(m_frame);
    // All three starts write the same record file; one record is enough for the checks that
    // follow.
    for (int i = 0; i < 3; ++i)
        launcher.Start(DirectWay(kRecorder));
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    ASSERT_TRUE(WaitIdle(launcher));
    // The recorded process must have ended before we look for zombies.
    ASSERT_TRUE(WaitFor([&] { return HasEnded(record->pid); }));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
    // If the process is still listed, the value in its second field must not be our pid.
    const auto state = ProcessState(record->pid);
    if (state) {
        EXPECT_NE(state->second, getpid());
    }
}

TEST_F(DirectStart, MissingProgramShowsTheSystemTextOnce)
{
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(m_dir / "no-such-program", "x"));
    ASSERT_TRUE(WaitIdle(launcher));
    // Exactly one message, the system's text with nothing added.
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
}

TEST_F(DirectStart, MissingProgramOnTheSearchPathShowsTheSystemText)
{
    Launcher launcher(m_frame);
    launcher.Start(DirectWay("brevola-no-such-program-anywhere"));
    ASSERT_TRUE(WaitIdle(launcher));
    // A bare name is looked up on the search path; not finding it there gives ENOENT as well.
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
}

TEST_F(DirectStart, FileWithoutExecutePermissionShowsTheSystemText)
{
    const std::string file = m_dir / "not-a-program";
    std::ofstream(file) << "#!/bin/sh\necho hello\n";
    // No execute bit, so even a file with a "#!" line gives EACCES.
    chmod(file.c_str(), 0644);
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(file));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(EACCES)});
}

TEST_F(DirectStart, MissingWorkingDirectoryShowsTheSystemTextAndStartsNothing)
{
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(kRecorder, "", m_dir / "no-such-dir"));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{strerror(ENOENT)});
    // No record file, so the program never ran at all, neither in another directory nor anywhere
    // else.
    EXPECT_FALSE(FileExists(m_record));
}

TEST_F(DirectStart, SeveralStartsRunSideBySide)
{
    Launcher launcher(m_frame);
    for (int i = 0; i < 4; ++i)
        launcher.Start(DirectWay(kRecorder, "--record-to=" + m_dir / ("r" + std::to_string(i))));
    launcher.Start(DirectWay(m_dir / "missing-a"));
    // With two failing starts among the working ones, exactly two messages are expected, one for
    // each failure.
    launcher.Start(DirectWay(m_dir / "missing-b"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(WaitFor([&] { return FileExists(m_dir / ("r" + std::to_string(i))); }));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages().size(), 2u);
}

TEST_F(DirectStart, WorkerOutlivingTheLauncherReportsToStandardError)
{
    // Standard error goes to a file for the time of the test.
    const std::string errFile = m_dir / "stderr";
    const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errFd, 0);
    // Flushed before the descriptors are swapped, so output still buffered goes to the old target.
    fflush(stderr);
    // Keeps the real standard error, to restore it at the end.
    const int savedErr = dup(2);
    dup2(errFd, 2);
    close(errFd);

    auto frame = std::make_unique<RecordingFrameHost>();
    auto launcher = std::make_unique<Launcher>(*frame);
    // Many failing starts, the launcher and the frame destroyed at once:
    // every message lands either in the frame (before) or on standard
    // error (after), never in freed memory.
    constexpr std::size_t kStarts = 8;
    for (std::size_t i = 0; i < kStarts; ++i)
        launcher->Start(DirectWay(m_dir / "missing"));
    // The launcher goes first; frame messages are counted at this moment, and later failures must
    // go to standard error with the "Brevola: " prefix.
    launcher.reset();
    const std::size_t inFrame = frame->Messages().size();
    frame.reset();
    const std::string expected = std::string("Brevola: ") + strerror(ENOENT) + "\n";
    auto onStderr = [&] {
        const std::string err = ReadWholeFile(errFile);
        std::size_t count = 0;
        // Counts occurrences that do not overlap.
        for (std::size_t pos = 0; (pos = err.find(expected, pos)) != std::string::npos;
             pos += expected.size())
            ++count;
        return count;
    };
    // Each start must be reported exactly once: a lost or doubled message makes the sum differ
    // from kStarts.
    const bool all = WaitFor([&] { return inFrame + onStderr() == kStarts; });
    fflush(stderr);
    // Restored before EXPECT, so a failure report reaches the real standard error.
    dup2(savedErr, 2);
    close(savedErr);
    EXPECT_TRUE(all) << inFrame << " in the frame, " << onStderr() << " on standard error:\n"
                     << ReadWholeFile(errFile);
}

}  // namespace
}  // namespace brevola::test
