// Command lists of a Brevola that runs as root: a path that another user
// could redirect is refused, with the reason on standard error.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/CommandList.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Skips unless the effective user is root, then takes the uid and gid of the account nobody as a
// non-root owner. It also writes vorlage.htm, the copy source for every test.
class RootCommandList : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root (the refusal applies to root only)";
        // getpwnam returns a pointer into static storage, so the ids are copied out at once.
        const passwd* other = getpwnam("nobody");
        ASSERT_NE(other, nullptr) << "no account nobody";
        m_uid = other->pw_uid;
        m_gid = other->pw_gid;
        // A root-owned directory of the test that every path below starts from.
        ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
        WriteFile(m_dir.file("vorlage.htm"), "<a href=\"prog:x\">x</a>");
    }

    uid_t m_uid = 0;
    gid_t m_gid = 0;
    TempDir m_dir;
};

TEST_F(RootCommandList, PathsThroughDirectoriesOfOtherUsersAreRefused)
{
    // A directory another user pre-created (they own it) and one that
    // anyone may write without the sticky bit.
    const std::string owned = m_dir.file("ansicht");
    ASSERT_EQ(mkdir(owned.c_str(), 0755), 0);
    ASSERT_EQ(chown(owned.c_str(), m_uid, m_gid), 0);
    const std::string open = m_dir.file("offen");
    // The chmod after mkdir sets 0777 whatever the umask removed, so the directory really is
    // writable by anyone.
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    WriteFile(open + "/alt.htm", "alt");

    // Every line targets a path whose parent is owned by nobody or is world-writable without the
    // sticky bit: two Copies, two MkDirs and a Delete.
    const std::string lines[] = {
        "Copy " + m_dir.file("vorlage.htm") + " # " + owned + "/start.htm",
        "MkDir " + owned + "/unter",
        "Copy " + m_dir.file("vorlage.htm") + " # " + open + "/start.htm",
        "Delete " + open + "/alt.htm",
        "MkDir " + open + "/unter",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // ExecuteFileCommand returns ok and the problem text instead of printing them, so each
        // refusal can be checked for the root reason.
        FileCommandResult result = ExecuteFileCommand(line);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.problem.find("refused while running as root"), std::string::npos)
            << result.problem;
    }
    // Nothing was created and alt.htm still holds its content, so each refusal happens before any
    // change.
    EXPECT_FALSE(Exists(owned + "/start.htm"));
    EXPECT_FALSE(Exists(owned + "/unter"));
    EXPECT_FALSE(Exists(open + "/start.htm"));
    EXPECT_FALSE(Exists(open + "/unter"));
    EXPECT_EQ(ReadFile(open + "/alt.htm"), "alt");
}

TEST_F(RootCommandList, SafePathsStillWorkAndStickyDirectoriesAreFine)
{
    // Root's own directory, and a sticky world-writable one (like /tmp).
    const std::string own = m_dir.file("eigen");
    const std::string sticky = m_dir.file("sticky");
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    // The sticky bit is what separates this directory from "offen" at 0777, which is refused;
    // chmod again makes the mode independent of the umask.
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    // The second path creates ansicht inside the sticky directory, so the new root-owned directory
    // becomes the parent of start.htm.
    for (const std::string& dir : {own, sticky + "/ansicht"}) {
        SCOPED_TRACE(dir);
        // The steps must succeed in this order: create, copy into, delete, then remove the
        // directory once it is empty again.
        EXPECT_TRUE(ExecuteFileCommand("MkDir " + dir).ok);
        FileCommandResult copy =
            ExecuteFileCommand("Copy " + m_dir.file("vorlage.htm") + " # " + dir + "/start.htm");
        EXPECT_TRUE(copy.ok) << copy.problem;
        EXPECT_TRUE(ExecuteFileCommand("Delete " + dir + "/start.htm").ok);
        EXPECT_TRUE(ExecuteFileCommand("RmDir " + dir).ok);
    }
}

TEST_F(RootCommandList, RefusalIsReportedOnStandardError)
{
    const std::string owned = m_dir.file("ansicht");
    ASSERT_EQ(mkdir(owned.c_str(), 0755), 0);
    ASSERT_EQ(chown(owned.c_str(), m_uid, m_gid), 0);
    Settings settings;
    settings.m_strSettingsFile = m_dir.file("settings.ini");
    settings.m_pszProfileName = m_dir.file("profile.ini");
    WriteFile(settings.m_strSettingsFile,
              "[Init]\n1=Copy " + m_dir.file("vorlage.htm") + " # " + owned + "/start.htm\n");
    // RunCommandList reports on standard error rather than returning a result, so stderr is
    // captured. The report must name the list and key, the reason and the path.
    testing::internal::CaptureStderr();
    // Both placeholder directories end with '/', like d.dir(), though the line uses no
    // placeholder.
    RunCommandList(settings,
                   ExpansionContext{m_dir.path().string() + "/", m_dir.path().string() + "/"},
                   "Init");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("brevola: Init line 1:"), std::string::npos) << err;
    EXPECT_NE(err.find("refused while running as root"), std::string::npos) << err;
    EXPECT_NE(err.find(owned), std::string::npos) << err;
    EXPECT_FALSE(Exists(owned + "/start.htm"));
}

}  // namespace
}  // namespace brevola
