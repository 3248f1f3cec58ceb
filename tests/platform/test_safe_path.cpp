// Paths another user could redirect, on real directories: made unsafe by
// mode bits, by owners and by symbolic links, as root sees them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "platform/IniStore.h"
#include "platform/SafePath.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

class SafePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the rules are for root; needs root to give directories away";
        if (!test::Nobody())
            GTEST_SKIP() << "no account \"nobody\"";
        base = fs::canonical(dir.path()).string();
        ASSERT_EQ(::chmod(base.c_str(), 0755), 0);  // "nobody" may look in
    }
    // A directory below the test directory with the given mode, owned by
    // root or by nobody.
    std::string MakeDir(const std::string& name, mode_t mode, bool nobody = false)
    {
        const std::string path = base + "/" + name;
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        if (nobody) {
            EXPECT_EQ(::chown(path.c_str(), test::Nobody()->uid, test::Nobody()->gid), 0);
        }
        return path;
    }
    std::string MakeLink(const std::string& name, const std::string& target, bool nobody = false)
    {
        const std::string path = base + "/" + name;
        EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
        if (nobody) {
            EXPECT_EQ(::lchown(path.c_str(), test::Nobody()->uid, test::Nobody()->gid), 0);
        }
        return path;
    }
    // The reason for path, which must name what.
    void ExpectUnsafe(const std::string& path, const std::string& what)
    {
        const std::optional<std::string> reason = UnsafePathReason(path);
        ASSERT_TRUE(reason.has_value()) << path;
        EXPECT_NE(reason->find(what), std::string::npos) << *reason;
        EXPECT_EQ(reason->find('\n'), std::string::npos) << *reason;
    }

    TempDir dir;
    std::string base;
};

TEST_F(SafePathTest, RootsOwnDirectoriesAreSafe)
{
    EXPECT_EQ(UnsafePathReason(base + "/p.ini"), std::nullopt);
    EXPECT_EQ(UnsafePathReason(MakeDir("private", 0700) + "/p.ini"), std::nullopt);
    EXPECT_EQ(UnsafePathReason(MakeDir("public", 0755) + "/sub/p.ini"),
              std::nullopt);  // missing "sub"
    EXPECT_EQ(UnsafePathReason("/"), std::nullopt);
    EXPECT_EQ(UnsafePathReason(""), std::nullopt);
}

TEST_F(SafePathTest, DirectoryWritableByOthersWithoutStickyBit)
{
    const std::string all = MakeDir("all", 0777);
    ExpectUnsafe(all + "/p.ini", "the directory " + all + " is writable by all users");
    ExpectUnsafe(all + "/sub/p.ini", "the directory " + all + " is writable by all users");
    const std::string group = MakeDir("group", 0775);
    ExpectUnsafe(group + "/p.ini", "the directory " + group + " is writable by its group");
    // Sticky, like /tmp: nobody may rename another user's entries.
    EXPECT_EQ(UnsafePathReason(MakeDir("sticky", 01777) + "/p.ini"), std::nullopt);
}

TEST_F(SafePathTest, DirectoryOfAnotherUser)
{
    const std::string users = MakeDir("users", 0755, true);
    ExpectUnsafe(users + "/p.ini", "the directory " + users + " belongs to another user (nobody");
    // Root's directory below a user's directory: the user can swap it.
    ASSERT_EQ(::mkdir((users + "/rootdir").c_str(), 0755), 0);
    ExpectUnsafe(users + "/rootdir/p.ini", "the directory " + users + " belongs to another user");
    // The last component is the caller's: a user's file in root's directory.
    EXPECT_EQ(UnsafePathReason(base + "/users"), std::nullopt);
}

TEST_F(SafePathTest, SymbolicLinksOnTheWay)
{
    const std::string safe = MakeDir("safe", 0755);
    const std::string open = MakeDir("open", 0777);
    ASSERT_EQ(::mkdir((open + "/inner").c_str(), 0755), 0);
    // Root's link to a safe directory is followed and safe.
    EXPECT_EQ(UnsafePathReason(MakeLink("to-safe", "safe") + "/p.ini"), std::nullopt);
    // Root's link into an unsafe directory: the directory is named.
    ExpectUnsafe(MakeLink("to-open", open + "/inner") + "/p.ini",
                 "the directory " + open + " is writable");
    // A user's link, even to a safe directory.
    const std::string planted = MakeLink("planted", "safe", true);
    ExpectUnsafe(planted + "/p.ini",
                 "the symbolic link " + planted + " belongs to another user (nobody");
    // ".." after a link goes up from where the link led, not back here.
    ExpectUnsafe(base + "/to-open/../p.ini", "the directory " + open + " is writable");
    // Links in a circle.
    MakeLink("loop1", "loop2");
    MakeLink("loop2", "loop1");
    ExpectUnsafe(base + "/loop1/p.ini", "more than 40 symbolic links");
}

TEST_F(SafePathTest, RelativePathsStartAtTheCurrentDirectory)
{
    const std::string open = MakeDir("open", 0777);
    const std::string cwd = fs::current_path().string();
    ASSERT_EQ(::chdir(open.c_str()), 0);
    const std::optional<std::string> inOpen = UnsafePathReason("p.ini");
    const std::optional<std::string> inParent = UnsafePathReason("../p.ini");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    ASSERT_TRUE(inOpen.has_value());
    EXPECT_NE(inOpen->find(open), std::string::npos) << *inOpen;
    EXPECT_EQ(inParent, std::nullopt);
}

// Root's profile writes refuse such paths, and tell why.
TEST_F(SafePathTest, ProfileWriteAsRootRefusesUnsafePath)
{
    const std::string open = MakeDir("open", 0777);
    const std::string file = open + "/p.ini";
    const bool written = IniWriteValue(file, "A", "x", "1");
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(IniLastError().code, EPERM);
    const std::string err = IniLastError().reason;
    EXPECT_NE(err.find("the directory " + open + " is writable by all users"), std::string::npos)
        << err;

    // The same file in a safe place is written.
    EXPECT_TRUE(IniWriteValue(MakeDir("closed", 0755) + "/p.ini", "A", "x", "1"));
}

TEST_F(SafePathTest, ProfileWriteAsRootRefusesAUsersDirectory)
{
    const std::string users = MakeDir("users", 0755, true);
    const std::string file = users + "/p.ini";
    test::WriteFile(file, "[A]\nx=1\n");
    ASSERT_EQ(::chown(file.c_str(), test::Nobody()->uid, test::Nobody()->gid), 0);
    EXPECT_FALSE(IniWriteValue(file, "A", "x", "2"));
    const std::string err = IniLastError().reason;
    EXPECT_NE(err.find("belongs to another user"), std::string::npos) << err;
    EXPECT_EQ(test::ReadFile(file), "[A]\nx=1\n");
    // The user may write there.
    EXPECT_EQ(test::RunInChild([&] { return IniWriteValue(file, "A", "x", "3") ? 0 : 1; },
                               test::Nobody()),
              0);
    EXPECT_EQ(test::ReadFile(file), "[A]\nx=3\n");
}

}  // namespace
}  // namespace brevola
