// Replacing a file through a temporary file beside it, and rewriting one in
// place, on real files.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Names come in directory_iterator order, which is unspecified and leaves out "." and "..", so
// callers compare the list only where one entry is expected or pick entries by name.
std::vector<std::string> EntriesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// st starts zeroed, so a failed stat records a test failure and yields inode 0.
ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

TEST(ReplacementFile, TargetsWithTheLongestNames)
{
    TempDir dir;
    // 255 bytes is the name limit on common Linux file systems, so the temporary name cannot be
    // the target's name lengthened.
    for (std::size_t length : {237u, 250u, 255u}) {
        const std::string target = dir.file(std::string(length, 'r'));
        WriteFile(target, "old");
        ReplacementFile file(target, 0644);
        ASSERT_TRUE(file.valid()) << length << ": " << file.error();
        ASSERT_TRUE(WriteAll(file.get(), "new"));
        ASSERT_TRUE(file.Commit()) << file.error();
        EXPECT_EQ(ReadFile(target), "new");
        // Only the target remains after Commit, so the temporary file became it; the unlink
        // empties the directory for the next length.
        EXPECT_EQ(EntriesIn(dir.path()), std::vector<std::string>{std::string(length, 'r')});
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
}

TEST(ReplacementFile, TemporaryFileIsHiddenAndShortAndRemovedUnlessCommitted)
{
    TempDir dir;
    const std::string target = dir.file("t.txt");
    WriteFile(target, "old");
    {
        ReplacementFile file(target, 0600);
        ASSERT_TRUE(file.valid());
        std::vector<std::string> names = EntriesIn(dir.path());
        ASSERT_EQ(names.size(), 2u);
        // The order of entries is unspecified, so the temporary entry is whichever name is not the
        // target.
        const std::string temp = names[0] == "t.txt" ? names[1] : names[0];
        // 15 characters: the 9-character ".brevola-" prefix, which rfind at position 0 checks,
        // plus 6 more.
        EXPECT_EQ(temp.size(), 15u) << temp;
        EXPECT_EQ(temp.rfind(".brevola-", 0), 0u) << temp;
        ASSERT_TRUE(WriteAll(file.get(), "never"));
    }
    // The destructor ran without Commit, so the temporary file is gone and the target keeps its
    // old content.
    EXPECT_EQ(EntriesIn(dir.path()), std::vector<std::string>{"t.txt"});
    EXPECT_EQ(ReadFile(target), "old");
}

TEST(ReplacementFile, CommitNewLeavesAnExistingFileAlone)
{
    TempDir dir;
    const std::string target = dir.file("n.txt");
    {
        ReplacementFile first(target, 0644);
        ASSERT_TRUE(WriteAll(first.get(), "first"));
        ASSERT_TRUE(first.CommitNew()) << first.error();
    }
    const ino_t ino = InodeOf(target);
    {
        ReplacementFile second(target, 0644);
        ASSERT_TRUE(WriteAll(second.get(), "second"));
        // CommitNew refuses an existing target with EEXIST; the same inode and content show the
        // first file stayed, and the listing shows the second temporary file was removed.
        EXPECT_FALSE(second.CommitNew());
        EXPECT_EQ(second.error(), EEXIST);
    }
    EXPECT_EQ(ReadFile(target), "first");
    EXPECT_EQ(InodeOf(target), ino);
    EXPECT_EQ(EntriesIn(dir.path()), std::vector<std::string>{"n.txt"});
}

// With a directory descriptor, the file lands in that directory even when
// the directory has moved meanwhile.
TEST(ReplacementFile, StaysInTheDirectoryOpenedFirst)
{
    TempDir dir;
    ASSERT_TRUE(fs::create_directory(dir.file("a")));
    FileDescriptor a(::open(dir.file("a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(a.valid());
    ReplacementFile file(a.get(), "f.txt", 0644);
    ASSERT_TRUE(file.valid());
    // Moving a to b and making a new a means that a commit by path would land in the new a.
    ASSERT_EQ(::rename(dir.file("a").c_str(), dir.file("b").c_str()), 0);
    ASSERT_TRUE(fs::create_directory(dir.file("a")));
    ASSERT_TRUE(WriteAll(file.get(), "here"));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFile(dir.file("b/f.txt")), "here");
    EXPECT_FALSE(fs::exists(dir.file("a/f.txt")));
}

TEST(ReplacementFile, FailsWithTheReasonInAMissingDirectory)
{
    TempDir dir;
    ReplacementFile file(dir.file("missing/f.txt"), 0644);
    // The reason is kept as an errno value, and Commit on an invalid file fails as well.
    EXPECT_FALSE(file.valid());
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_FALSE(file.Commit());
}

// ---------------------------------------------------------------------------
// In place

TEST(OverwriteInPlace, LongerShorterAndEqualContent)
{
    TempDir dir;
    const std::string path = dir.file("p.txt");
    for (const std::string& content : {std::string("0123456789"), std::string(70000, 'x'),
                                       std::string("short"), std::string("SHORT"), std::string()}) {
        // The third argument is the old length; the contents grow from 10 to 70000 bytes, shrink
        // to 5, rewrite 5 with 5 and end empty, so a shorter content must cut off the old tail.
        const std::string before = ReadFile(path);
        if (!fs::exists(path))
            WriteFile(path, "");
        const ino_t ino = InodeOf(path);
        FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        ASSERT_TRUE(OverwriteInPlace(fd.get(), content, static_cast<off_t>(before.size())));
        EXPECT_EQ(ReadFile(path), content);
        // An unchanged inode shows that the file was rewritten rather than replaced.
        EXPECT_EQ(InodeOf(path), ino);
    }
}

// A longer content that finds no room fails before any old byte changes.
TEST(OverwriteInPlace, NoRoomLeavesTheOldContent)
{
    TempDir dir;
    const std::string path = dir.file("p.txt");
    const std::string old(100, 'o');
    WriteFile(path, old);
    // Runs in a child so that the size limit stays out of the test process; ignoring SIGXFSZ makes
    // a write past the limit fail with EFBIG instead of killing the child.
    const int result = test::RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{150, 150};  // files may not grow beyond 150 bytes
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        // Exit codes: 0 for failure with EFBIG, 1 if the overwrite succeeded, 2 if the limit could
        // not be set, 3 for any other errno.
        if (OverwriteInPlace(fd.get(), std::string(300, 'n'), 100))
            return 1;
        return errno == EFBIG ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    // The old 100 bytes are intact, so the 300-byte content, past the 150-byte limit, changed
    // nothing.
    EXPECT_EQ(ReadFile(path), old);
}

}  // namespace
}  // namespace brevola
