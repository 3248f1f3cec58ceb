/*
 * Exercises single file commands (Copy, Delete, MkDir, RmDir) and numbered command lists read from
 * a settings file. ParseFileCommand is checked against a table of lines. RunFileCommand runs on
 * real files in a TempDir, including read-only, set-user-ID and locked-directory cases.
 * RunCommandList runs through the CommandListTest fixture, which writes settings.ini and points a
 * Settings object at it before each run. The table expects command words in any letter case,
 * exactly one kind of separator (a space, not a tab) after the word, and Copy split at its first
 * '#' with blanks around both paths trimmed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandList.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ParseFileCommand, RecognisesTheFourWords)
{
    using K = FileCommand::Kind;
    // In a row whose recognised is false, kind and the paths are never compared, because they are
    // checked only when parsing yields a value.
    struct Case {
        std::string line;
        bool recognised;
        K kind;
        std::string path, destination;
    } cases[] = {
        {"Copy a#b", true, K::Copy, "a", "b"},
        {"copy a # b", true, K::Copy, "a", "b"},
        {"COPY  a\t#\tb c#d ", true, K::Copy, "a", "b c#d"},
        {"Copy a", false, K::Copy, "", ""},
        {"Copy#a#b", false, K::Copy, "", ""},
        {"Copy\ta#b", false, K::Copy, "", ""},
        {"Delete  x.txt ", true, K::Delete, "x.txt", ""},
        {"delete x", true, K::Delete, "x", ""},
        {"MkDir d", true, K::MkDir, "d", ""},
        {"mkdir\td", false, K::MkDir, "", ""},
        {"RMDIR d", true, K::RmDir, "d", ""},
        {"Move a#b", false, K::Copy, "", ""},
        {"", false, K::Copy, "", ""},
    };
    // ASSERT_EQ ends the test at the first row whose recognition differs, so the fields of an
    // empty result are never read.
    for (const auto& c : cases) {
        const auto cmd = ParseFileCommand(c.line);
        ASSERT_EQ(cmd.has_value(), c.recognised) << c.line;
        if (cmd) {
            EXPECT_EQ(cmd->kind, c.kind) << c.line;
            EXPECT_EQ(cmd->path, c.path) << c.line;
            EXPECT_EQ(cmd->destination, c.destination) << c.line;
        }
    }
}

TEST(RunFileCommand, OperationsOnRealFiles)
{
    TempDir d;
    WriteFile(d.file("src.txt"), "inhalt");
    // The first Copy creates dst.txt; the second one below overwrites it and shows that the blanks
    // around '#' are optional.
    EXPECT_TRUE(RunFileCommand("Copy " + d.file("src.txt") + " # " + d.file("dst.txt")));
    EXPECT_EQ(ReadFile(d.file("dst.txt")), "inhalt");

    WriteFile(d.file("src.txt"), "neu");
    EXPECT_TRUE(RunFileCommand("copy " + d.file("src.txt") + "#" + d.file("dst.txt")));
    EXPECT_EQ(ReadFile(d.file("dst.txt")), "neu");

    // A copy from a missing source must not leave a destination behind, and a destination whose
    // parent directory is missing is a failure.
    EXPECT_FALSE(RunFileCommand("Copy " + d.file("missing") + "#" + d.file("x")));
    EXPECT_FALSE(Exists(d.file("x")));
    EXPECT_FALSE(RunFileCommand("Copy " + d.file("src.txt") + "#" + d.file("nodir/x")));

    // MkDir fails on a directory that already exists and does not create missing parents.
    EXPECT_TRUE(RunFileCommand("MkDir " + d.file("sub")));
    EXPECT_FALSE(RunFileCommand("MkDir " + d.file("sub")));
    EXPECT_FALSE(RunFileCommand("MkDir " + d.file("no/parent")));
    WriteFile(d.file("sub/f"), "x");
    // RmDir removes only empty directories, so the file has to be deleted first; afterwards Delete
    // on the vanished path fails.
    EXPECT_FALSE(RunFileCommand("RmDir " + d.file("sub")));
    EXPECT_TRUE(RunFileCommand("Delete " + d.file("sub/f")));
    EXPECT_TRUE(RunFileCommand("RmDir " + d.file("sub")));
    EXPECT_FALSE(Exists(d.file("sub")));
    EXPECT_FALSE(RunFileCommand("Delete " + d.file("sub")));
    // An unknown command word counts as a failure; it is not skipped silently.
    EXPECT_FALSE(RunFileCommand("Frobnicate x"));
}

TEST(RunFileCommand, BackslashesBecomeSlashes)
{
    TempDir d;
    // d.dir() ends with a separator, since "ansicht" is appended directly. Turning every '/' into
    // '\' makes the whole path, root included, depend on the conversion back.
    std::string winDir = d.dir();
    for (char& c : winDir) {
        if (c == '/')
            c = '\\';
    }
    EXPECT_TRUE(RunFileCommand("MkDir " + winDir + "ansicht"));
    EXPECT_TRUE(Exists(d.file("ansicht")));
}

TEST(RunFileCommand, ReadOnlyFiles)
{
    TempDir d;
    WriteFile(d.file("ro.txt"), "alt");
    ::chmod(d.file("ro.txt").c_str(), 0444);
    WriteFile(d.file("src.txt"), "neu");
    // A read-only destination is not overwritten, even for root.
    EXPECT_FALSE(RunFileCommand("Copy " + d.file("src.txt") + "#" + d.file("ro.txt")));
    EXPECT_EQ(ReadFile(d.file("ro.txt")), "alt");
    // Delete clears the read-only state first.
    EXPECT_TRUE(RunFileCommand("Delete " + d.file("ro.txt")));
    EXPECT_FALSE(Exists(d.file("ro.txt")));
}

TEST(RunFileCommand, CopyDropsSetIdBits)
{
    TempDir d;
    WriteFile(d.file("tool"), "#!/bin/sh\n");
    ::chmod(d.file("tool").c_str(), 04755);
    ASSERT_TRUE(RunFileCommand("Copy " + d.file("tool") + "#" + d.file("copy")));
    // Masking with 07777 keeps the permission, sticky and set-id bits. So expecting 0755 from a
    // source of 04755 shows that only the set-user-ID bit was dropped.
    struct stat st {};
    ASSERT_EQ(::stat(d.file("copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// A writable destination in a directory we may not write in is still
// overwritten (in place). Run as an unprivileged user, since root may write
// anywhere.
TEST(RunFileCommand, CopyIntoWritableFileOfReadOnlyDirectory)
{
    TempDir d;
    const std::string dir = d.file("locked");
    std::filesystem::create_directory(dir);
    WriteFile(dir + "/dst.txt", "alt");
    WriteFile(d.file("src.txt"), "neu");
    ::chmod(d.path().c_str(), 0755);
    ::chmod(d.file("src.txt").c_str(), 0644);
    ::chmod((dir + "/dst.txt").c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    const std::string line = "Copy " + d.file("src.txt") + "#" + dir + "/dst.txt";
    // As root the test forks a child that switches to group and user 65534, group first, because a
    // process that has given up root can no longer change its group. Exit code 2 marks a failed
    // switch and 1 a failed copy, so the parent's check for 0 rejects both.
    if (::geteuid() == 0) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                _exit(2);
            _exit(RunFileCommand(line) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_TRUE(RunFileCommand(line));
    }
    // The parent reads the file after waitpid, so it sees what the child wrote.
    EXPECT_EQ(ReadFile(dir + "/dst.txt"), "neu");
    ::chmod(dir.c_str(), 0755);
}

// Each test gets its own TempDir, a default Settings and an ExpansionContext with two empty
// directories. Settings(text) must be called before RunCommandList, so that the list is read from
// the written settings.ini, with profile.ini beside it as the profile file.
class CommandListTest : public ::testing::Test {
protected:
    void Settings(const std::string& text)
    {
        WriteFile(d.file("settings.ini"), text);
        settings.m_strSettingsFile = d.file("settings.ini");
        settings.m_pszProfileName = d.file("profile.ini");
    }
    TempDir d;
    brevola::Settings settings;
    // The two strings give %PathExe% and %PathTemp%, in that order, as the first test below shows
    // by creating tmp through %PathTemp%.
    ExpansionContext dirs{"", ""};
};

TEST_F(CommandListTest, RunsUntilTheFirstGapWithPlaceholders)
{
    // Keys are read from 1 upward. Key 3 fails, because a Copy without '#' is not a command, yet
    // the run goes on; key 5 is missing, so key 6 is never read.
    dirs = {d.dir(), d.dir() + "tmp/"};
    Settings(
        "[Init]\n1=MkDir %PathExe%a\n2=MkDir %PathTemp%\n3=Copy nothing\n4=MkDir %PathExe%b\n"
        "6=MkDir %PathExe%c\n");
    RunCommandList(settings, dirs, "Init");
    EXPECT_TRUE(Exists(d.file("a")));
    EXPECT_TRUE(Exists(d.file("tmp")));
    EXPECT_TRUE(Exists(d.file("b")));   // the failing line 3 is skipped
    EXPECT_FALSE(Exists(d.file("c")));  // after the gap at 5
}

TEST_F(CommandListTest, EmptyFirstLineOrMissingSectionIsAnEmptyList)
{
    dirs = {d.dir(), d.dir()};
    // Init's key 1 is empty, so the list ends before key 2; Exit has no key 1, so its key 2 is
    // never reached; the section Nothing does not exist and runs nothing.
    Settings("[Init]\n1=\n2=MkDir %PathExe%a\n[Exit]\n2=MkDir %PathExe%b\n");
    RunCommandList(settings, dirs, "Init");
    RunCommandList(settings, dirs, "Exit");
    RunCommandList(settings, dirs, "Nothing");
    EXPECT_FALSE(Exists(d.file("a")));
    EXPECT_FALSE(Exists(d.file("b")));
}

TEST_F(CommandListTest, NoSettingsFileNoList)
{
    // Only the profile file holds the list, and m_strSettingsFile stays empty, so nothing runs:
    // lists come from the settings file alone.
    WriteFile(d.file("profile.ini"), "[Init]\n1=MkDir " + d.file("p") + "\n");
    settings.m_pszProfileName = d.file("profile.ini");
    RunCommandList(settings, dirs, "Init");
    EXPECT_FALSE(Exists(d.file("p")));
}

TEST_F(CommandListTest, StopFlagEndsBetweenLines)
{
    Settings("[Exit]\n1=MkDir " + d.file("x") + "\n");
    std::atomic<bool> stop{true};
    RunCommandList(settings, dirs, "Exit", &stop);
    EXPECT_FALSE(Exists(d.file("x")));
}

}  // namespace
}  // namespace brevola
