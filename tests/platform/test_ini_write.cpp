// Writing profile files in hostile places: read-only directories, other
// users' links, long names, several writers at once; why a write failed;
// and when a parsed copy may be reused.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FileStat.h"
#include "platform/IniStore.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

using test::LstatOf;
using test::ReadFile;
using test::StatOf;
using test::TempDir;
using test::WriteFile;

// Counts directory entries to spot files left behind by a write.
int EntriesIn(const std::string& dir)
{
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    return entries;
}

// Shorthand for one section/key/value change passed to IniWriteValues.
IniChange Set(std::string section, std::string key, std::string value)
{
    return IniChange{std::move(section), std::move(key), std::move(value)};
}

// Runs fn as an unprivileged user: as root in a child process that has
// become "nobody", otherwise here. Returns fn's result, or 100 when the
// account cannot be changed.
int AsUnprivileged(const std::function<int()>& fn)
{
    // Not root: fn runs in this process as the current user.
    if (::geteuid() != 0)
        return fn();
    return test::RunInChild(fn, test::Nobody());
}

// ---------------------------------------------------------------------------
// Rewriting in place

TEST(IniStoreInPlace, WritableFileInReadOnlyDirectory)
{
    // Root ignores directory permissions, so a root run needs the "nobody" account for the
    // read-only directory to matter.
    if (::geteuid() == 0 && !test::Nobody())
        GTEST_SKIP() << "no account \"nobody\" to write as";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir.file("locked");
    ASSERT_TRUE(fs::create_directory(locked));
    const std::string file = locked + "/p.ini";
    WriteFile(file, "[A]\nx=1\ny=22\n");
    // The file is writable by all but its directory is not, so no new entry can be made there and
    // the content must be rewritten in the existing file.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const ino_t ino = StatOf(file).st_ino;

    // Each failing step returns its own code, so the result tells which one failed.
    const int result = AsUnprivileged([&] {
        // Two changes in one call grow the file: a longer value and a new section.
        if (!IniWriteValues(file, {Set("A", "x", "1000"), Set("B", "k", "v")}))
            return 1;  // longer
        if (!IniWriteValue(file, "A", "y", std::nullopt))
            return 2;  // shorter
        return IniReadValue(file, "A", "x") == "1000" ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    // y=22 is gone and section B is appended at the end.
    EXPECT_EQ(ReadFile(file), "[A]\nx=1000\n[B]\nk=v\n");
    // The same inode shows the file was rewritten in place.
    EXPECT_EQ(StatOf(file).st_ino, ino);
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0666u);
    // No extra entry was made in the read-only directory.
    EXPECT_EQ(EntriesIn(locked), 1);
    ::chmod(locked.c_str(), 0755);
}

// Another user's file in a sticky directory cannot be renamed over, but
// may be written.
TEST(IniStoreInPlace, OtherUsersWritableFileInStickyDirectory)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    if (!test::Nobody())
        GTEST_SKIP() << "no account \"nobody\" to write as";
    TempDir dir;
    // Sticky and writable by all: only the owner of an entry may rename over it or remove it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string file = dir.file("shared.ini");
    WriteFile(file, "[A]\nx=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const ino_t ino = StatOf(file).st_ino;
    // The write runs as "nobody" on a file owned by root.
    EXPECT_EQ(test::RunInChild([&] { return IniWriteValue(file, "A", "x", "2") ? 0 : 1; },
                               test::Nobody()),
              0);
    EXPECT_EQ(ReadFile(file), "[A]\nx=2\n");
    EXPECT_EQ(StatOf(file).st_ino, ino);
    // The owner is still root, which a replacement made by "nobody" would not be.
    EXPECT_EQ(StatOf(file).st_uid, 0u);
    EXPECT_EQ(EntriesIn(dir.path().string()), 1);
}

// ---------------------------------------------------------------------------
// Several writers

TEST(IniStoreLocking, FourProcessesKeepEveryKey)
{
    TempDir dir;
    const std::string file = dir.file("shared.ini");
    std::vector<pid_t> children;
    for (int p = 0; p < 4; ++p) {
        // Each child writes 50 keys of its own. With four processes writing the same file at once,
        // a read-modify-write without exclusion would lose keys.
        children.push_back(test::StartChild([&file, p] {
            for (int k = 0; k < 50; ++k)
                if (!IniWriteValue(file, "S", "p" + std::to_string(p) + "k" + std::to_string(k),
                                   std::to_string(k)))
                    return 1;
            return 0;
        }));
    }
    // Each child must exit 0, meaning all its writes reported success.
    for (pid_t pid : children)
        EXPECT_EQ(test::WaitChild(pid), 0);
    // Adds up the boolean mismatches, one per key whose final value is wrong.
    int missing = 0;
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 50; ++k)
            missing += IniReadValue(file, "S", "p" + std::to_string(p) + "k" + std::to_string(k)) !=
                       std::to_string(k);
    // All 200 keys must be present with their values.
    EXPECT_EQ(missing, 0);
}

// A process that holds the lock, signals that on a pipe, then replaces the
// file with its own content and ends.
pid_t HoldLockThenReplace(const std::string& file, const std::string& replacement, int signal)
{
    // The lock is an exclusive flock taken through a read-only descriptor, so it belongs to the
    // old inode. The rename later puts a new inode under the path while the old one is still
    // locked.
    return test::StartChild([=] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 1;
        // One byte on the pipe tells the parent that the lock is held.
        if (::write(signal, "x", 1) != 1)
            return 2;
        ::usleep(300 * 1000);  // the other writer is waiting by now, most likely
        // The replacement has a different inode, so a waiter that locked the old inode must reopen
        // the path to see the new content.
        const std::string temp = file + ".new";
        WriteFile(temp, replacement);
        // The child exits after the rename, and its descriptor closes with it, releasing the lock
        // on the old inode.
        return ::rename(temp.c_str(), file.c_str()) == 0 ? 0 : 3;
    });
}

TEST(IniStoreLocking, WaitingWriterEditsTheFileThatReplacedTheLockedOne)
{
    TempDir dir;
    const std::string file = dir.file("p.ini");
    WriteFile(file, "[S]\na=1\n");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = HoldLockThenReplace(file, "[S]\na=1\nz=9\n", pipe[1]);
    ::close(pipe[1]);
    char c = 0;
    // Blocks until the child holds the lock.
    ASSERT_EQ(::read(pipe[0], &c, 1), 1);
    ::close(pipe[0]);
    // This write waits for the lock. After the child has replaced the file, it must edit the new
    // content, keeping z=9.
    EXPECT_TRUE(IniWriteValue(file, "S", "b", "2"));
    EXPECT_EQ(test::WaitChild(pid), 0);
    // b=2 follows z=9, which shows the edit was made on the replacement.
    EXPECT_EQ(ReadFile(file), "[S]\na=1\nz=9\nb=2\n");
}

TEST(IniStoreLocking, LockHeldTooLongFailsTheWriteButNotTheRead)
{
    TempDir dir;
    const std::string file = dir.file("p.ini");
    WriteFile(file, "[S]\na=1\n");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // The child takes the lock, reports it on the pipe and then pauses until it is killed.
    const pid_t pid = test::StartChild([&] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 1;
        if (::write(pipe[1], "x", 1) != 1)
            return 2;
        for (;;)
            ::pause();
    });
    ::close(pipe[1]);
    char c = 0;
    ASSERT_EQ(::read(pipe[0], &c, 1), 1);
    ::close(pipe[0]);
    // Reads do not wait for the lock.
    EXPECT_EQ(IniReadValue(file, "S", "a"), "1");
    // The write gives up instead of waiting for the lock forever.
    EXPECT_FALSE(IniWriteValue(file, "S", "a", "2"));
    EXPECT_EQ(IniLastError().code, EWOULDBLOCK);
    EXPECT_EQ(IniLastError().reason, "another process keeps the file locked");
    ::kill(pid, SIGKILL);
    test::WaitChild(pid);
    // The failed write left the content as it was.
    EXPECT_EQ(ReadFile(file), "[S]\na=1\n");
    // A lock ends with its process.
    EXPECT_TRUE(IniWriteValue(file, "S", "a", "2"));
    EXPECT_EQ(ReadFile(file), "[S]\na=2\n");
}

// ---------------------------------------------------------------------------
// Symbolic links

class IniStoreLinks : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body as well.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give a link to another user";
        if (!test::Nobody())
            GTEST_SKIP() << "no account \"nobody\"";
        // A sticky directory anyone may write in, like /tmp.
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        // A root-owned file readable only by its owner, which a link owned by "nobody" points at.
        WriteFile(secret, kSecret);
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    }
    void PlantLink(const std::string& link, const std::string& target)
    {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        // lchown changes the owner of the link itself, not of its target, so the link belongs to
        // "nobody" while the writer is root.
        ASSERT_EQ(::lchown(link.c_str(), test::Nobody()->uid, test::Nobody()->gid), 0);
    }
    void ExpectSecretUntouched()
    {
        EXPECT_EQ(ReadFile(secret), kSecret);
        EXPECT_EQ(StatOf(secret).st_mode & 07777, 0600u);
        // Each test stores secretIno before planting links, so an unchanged inode shows the target
        // was not replaced.
        EXPECT_EQ(StatOf(secret).st_ino, secretIno);
    }

    static constexpr const char* kSecret = "[A]\nx=1\n";
    TempDir dir;
    const std::string secret = dir.file("secret");
    ino_t secretIno = 0;
};

TEST_F(IniStoreLinks, OtherUsersLinkIsNotFollowed)
{
    secretIno = StatOf(secret).st_ino;
    const std::string link = dir.file("profile.ini");
    PlantLink(link, secret);
    // Root writing through a link owned by another user in a sticky directory open to all must
    // refuse.
    EXPECT_FALSE(IniWriteValue(link, "A", "x", "2"));
    // EPERM is reported, with a reason that names the symbolic link.
    EXPECT_EQ(IniLastError().code, EPERM);
    EXPECT_NE(IniLastError().reason.find("symbolic link"), std::string::npos)
        << IniLastError().reason;
    // The batch write refuses as well.
    EXPECT_FALSE(IniWriteValues(link, {Set("B", "y", "1")}));
    ExpectSecretUntouched();
    EXPECT_TRUE(S_ISLNK(LstatOf(link).st_mode));
    // The link still points at the secret file.
    EXPECT_EQ(fs::read_symlink(link).string(), secret);
}

TEST_F(IniStoreLinks, OwnLinkToOtherUsersLinkIsNotFollowed)
{
    secretIno = StatOf(secret).st_ino;
    // A relative target, resolved inside dir.
    PlantLink(dir.file("planted"), "secret");
    const std::string own = dir.file("own.ini");
    // A root-owned link to the planted one. The foreign link in the middle of the chain must still
    // stop the write.
    ASSERT_EQ(::symlink("planted", own.c_str()), 0);
    EXPECT_FALSE(IniWriteValue(own, "A", "x", "2"));
    ExpectSecretUntouched();
    EXPECT_TRUE(S_ISLNK(LstatOf(own).st_mode));
}

TEST(IniStoreLink, ChainOfOwnLinksWritesTheFileAtItsEnd)
{
    TempDir dir;
    const std::string file = dir.file("p.ini");
    WriteFile(file, "[A]\nx=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    fs::create_directory(dir.file("sub"));
    // The chain runs a.ini to sub/b.ini to ../p.ini, each target relative to its link's directory.
    ASSERT_EQ(::symlink("../p.ini", dir.file("sub/b.ini").c_str()), 0);
    ASSERT_EQ(::symlink("sub/b.ini", dir.file("a.ini").c_str()), 0);
    // Every link belongs to the running user, so the chain is followed to p.ini.
    ASSERT_TRUE(IniWriteValue(dir.file("a.ini"), "A", "x", "2"));
    EXPECT_EQ(ReadFile(file), "[A]\nx=2\n");
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
    // Both links remain links after the write.
    EXPECT_TRUE(S_ISLNK(LstatOf(dir.file("a.ini")).st_mode));
    EXPECT_TRUE(S_ISLNK(LstatOf(dir.file("sub/b.ini")).st_mode));
    EXPECT_EQ(IniReadValue(dir.file("a.ini"), "A", "x"), "2");
}

TEST(IniStoreLink, LinkToNothingIsNotFollowed)
{
    TempDir dir;
    const std::string link = dir.file("l.ini");
    // A dangling link.
    ASSERT_EQ(::symlink("missing.ini", link.c_str()), 0);
    // Writing through it fails with ENOENT rather than creating the missing target.
    EXPECT_FALSE(IniWriteValue(link, "A", "x", "1"));
    EXPECT_EQ(IniLastError().code, ENOENT);
    EXPECT_FALSE(fs::exists(dir.file("missing.ini")));
    EXPECT_TRUE(S_ISLNK(LstatOf(link).st_mode));
}

// ---------------------------------------------------------------------------
// Names as long as the file system allows

TEST(IniStoreNames, LongestFileNames)
{
    TempDir dir;
    // Whole names of 237, 250 and 255 bytes. 255 bytes is the usual limit for one name on Linux
    // file systems, so the writes must not need any longer name.
    for (std::size_t length : {237u, 250u, 255u}) {
        // Subtracting 4 leaves room for ".ini".
        const std::string file = dir.file(std::string(length - 4, 'n') + ".ini");
        ASSERT_TRUE(IniWriteValue(file, "A", "x", "1")) << length << ": " << IniLastError().reason;
        ASSERT_TRUE(IniWriteValues(file, {Set("A", "x", "2"), Set("B", "y", "3")})) << length;
        EXPECT_EQ(ReadFile(file), "[A]\nx=2\n[B]\ny=3\n");
        EXPECT_EQ(IniReadValue(file, "B", "y"), "3");
        ASSERT_EQ(::unlink(file.c_str()), 0);
        // Once the file is removed the directory is empty, so neither write left another entry.
        EXPECT_EQ(EntriesIn(dir.path().string()), 0);
    }
}

// ---------------------------------------------------------------------------
// Why a write failed

TEST(IniStoreErrors, LastErrorNamesTheReason)
{
    TempDir dir;
    const std::string readOnly = dir.file("ro.ini");
    WriteFile(readOnly, "[A]\nx=1\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string fifo = dir.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // A missing directory gives ENOENT, with the strerror text as the reason.
    EXPECT_FALSE(IniWriteValue(dir.file("missing/p.ini"), "A", "x", "1"));
    EXPECT_EQ(IniLastError().code, ENOENT);
    EXPECT_EQ(IniLastError().reason, std::strerror(ENOENT));

    EXPECT_FALSE(IniWriteValue(readOnly, "A", "x", "2"));
    // A read-only file gives EACCES and some non-empty reason.
    EXPECT_EQ(IniLastError().code, EACCES);
    EXPECT_FALSE(IniLastError().reason.empty());

    EXPECT_FALSE(IniWriteValue(fifo, "A", "x", "1"));
    // A FIFO gives EINVAL with its own reason text.
    EXPECT_EQ(IniLastError().code, EINVAL);
    EXPECT_EQ(IniLastError().reason, "not a regular file");

    EXPECT_FALSE(IniWriteValue(dir.path().string(), "A", "x", "1"));
    // A directory gives EISDIR.
    EXPECT_EQ(IniLastError().code, EISDIR);

    EXPECT_FALSE(IniWriteValue("", "A", "x", "1"));
    // An empty path gives ENOENT.
    EXPECT_EQ(IniLastError().code, ENOENT);

    // Success clears it, also when nothing needed to be written.
    EXPECT_TRUE(IniWriteValue(readOnly, "A", "x", "1"));
    // The value is already stored, so the read-only file needs no write, the call succeeds and the
    // error is cleared.
    EXPECT_EQ(IniLastError().code, 0);
    EXPECT_EQ(IniLastError().reason, "");
}

// ---------------------------------------------------------------------------
// Reusing the parsed copy

long long Ns(const timespec& t)
{
    // Nanoseconds since the epoch as one signed 64-bit number, so two times can be compared
    // directly.
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Waits until the clock the kernel stamps files with has passed the file's
// times by a few of its ticks.
void WaitForTheClockToPass(const std::string& file)
{
    const struct stat st = StatOf(file);
    // Takes the later of the modification and change times, since some edits move only the change
    // time.
    const long long latest = std::max(Ns(st.st_mtim), Ns(st.st_ctim));
    // At most 10000 rounds of at least 1 ms each, so about ten seconds or more before giving up.
    for (int i = 0; i < 10000; ++i) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        // 20 000 000 ns is 20 ms past the latest file time.
        if (Ns(now) > latest + 20'000'000LL)
            return;
        ::usleep(1000);
    }
    FAIL() << "the clock does not move";
}

TEST(IniStoreCache, FileWrittenJustBeforeIsParsedOnlyUntilTheClockHasPassedIt)
{
    TempDir dir;
    const std::string file = dir.file("new.ini");
    ASSERT_TRUE(IniWriteValue(file, "S", "K", "v"));
    // IniParseCount counts parses, so differences show how often the file was parsed.
    const std::uint64_t before = IniParseCount();
    // The file was just written, so its time may lie in the current clock tick, and this read
    // parses it.
    EXPECT_EQ(IniReadValue(file, "S", "K"), "v");
    WaitForTheClockToPass(file);
    EXPECT_EQ(IniReadValue(file, "S", "K"), "v");
    const std::uint64_t settled = IniParseCount();
    // At most two parses: one before the clock has passed the file and one once it has.
    EXPECT_LE(settled - before, 2u);
    // Once the clock has passed, these 50 reads must not parse again.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(IniReadValue(file, "S", "K"), "v");
    EXPECT_EQ(IniParseCount(), settled);
}

TEST(IniStoreCache, HeldFileIsReadAsFirstParsedUntilTheHoldEnds)
{
    TempDir dir;
    const std::string file = dir.file("held.ini");
    ASSERT_TRUE(IniWriteValue(file, "S", "K", "alt"));
    {
        // While the hold exists, reads of this file use the copy parsed first, even when the file
        // changes.
        const IniReadHold hold(file);
        const std::uint64_t before = IniParseCount();
        EXPECT_EQ(IniReadValue(file, "S", "K"), "alt");
        // Changed behind the store's back (another size, so a plain read
        // would see it at once): the held copy stays.
        std::ofstream(file, std::ios::trunc) << "[S]\nK=neu und laenger\n";
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(IniReadValue(file, "S", "K"), "alt");
        // At most one parse during the hold, for the first read.
        EXPECT_LE(IniParseCount() - before, 1u);
        {
            // A nested hold ends without ending the outer one.
            const IniReadHold nested(file);  // holds nest
        }
        EXPECT_EQ(IniReadValue(file, "S", "K"), "alt");
        // A write through the store replaces the copy.
        ASSERT_TRUE(IniWriteValue(file, "S", "K2", "x"));
        // The store's own write parsed the changed file again, so the text written behind its back
        // now shows.
        EXPECT_EQ(IniReadValue(file, "S", "K"), "neu und laenger");
    }
    // With the hold over, the next read sees outside changes again.
    std::ofstream(file, std::ios::trunc) << "[S]\nK=danach\n";
    EXPECT_EQ(IniReadValue(file, "S", "K"), "danach");
}

TEST(IniStoreCache, SectionsListedFromContentMatchTheFile)
{
    TempDir dir;
    const std::string file = dir.file("list.ini");
    // The text has a key before any section, keys differing only in case, an empty section and a
    // repeated section name.
    const std::string text = "x=1\n[A]\nk=1\nK=2\n[b]\n[A]\nz=3\n";
    std::ofstream(file) << text;
    const auto fromFile = IniListSections(file);
    ASSERT_TRUE(fromFile);
    // IniListSectionsOf parses a string instead of a file, and both must give the same listing.
    const std::vector<IniSectionKeys> fromContent = IniListSectionsOf(text);
    // Three sections: A, b and the second A. The key before the first section adds none.
    ASSERT_EQ(fromContent.size(), 3u);
    ASSERT_EQ(fromFile->size(), fromContent.size());
    for (std::size_t i = 0; i < fromContent.size(); ++i) {
        EXPECT_EQ((*fromFile)[i].name, fromContent[i].name);
        EXPECT_EQ((*fromFile)[i].keys, fromContent[i].keys);
    }
    // The first A lists only k, not its differently cased duplicate K.
    EXPECT_EQ(fromContent[0].keys, (std::vector<std::string>{"k"}));
}

TEST(IniStoreCache, EditThatOnlyChangesTheChangeTimeIsSeen)
{
    TempDir dir;
    const std::string file = dir.file("c.ini");
    WriteFile(file, "[S]\nK=aaa\n");
    // The same old time for access and modification, set again after the edit.
    const timespec old[2] = {{1'000'000'000, 100}, {1'000'000'000, 100}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    // utimensat sets the change time to now, so this waits until the clock has passed that change
    // time.
    WaitForTheClockToPass(file);
    EXPECT_EQ(IniReadValue(file, "S", "K"), "aaa");
    // The second read may be served from the copy.
    EXPECT_EQ(IniReadValue(file, "S", "K"), "aaa");
    const struct stat before = StatOf(file);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f << "[S]\nK=bbb\n";
    }
    // Same inode, size and modification time: only the change time tells.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    // The in-place write and the second utimensat call have moved the change time once more.
    const struct stat after = StatOf(file);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(Ns(after.st_mtim), Ns(before.st_mtim));
    // Only the change time differs, and the read must still see the new value.
    EXPECT_EQ(IniReadValue(file, "S", "K"), "bbb");
}

}  // namespace
}  // namespace brevola
