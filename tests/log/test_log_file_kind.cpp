// The log is only ever written to a regular file: FIFOs, devices,
// directories and symbolic links in its place are left alone, at once.
#include "log/LogDatei.h"
#include "log/LogReader.h"
#include "platform/FileDescriptor.h"
#include "platform/LockedFile.h"

#include "log/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace brevola {
namespace {

using test::ReadFile;
using test::RunInChild;
using test::TempDir;
using test::WriteFile;

namespace fs = std::filesystem;

// Exit codes of the writing child.
constexpr int kWriteReturned = 0;
// The child's exit code shows whether AppendLocked reported something other than Failed.
constexpr int kUnexpectedResult = 1;

// A log whose retries would take minutes: a record that is retried instead
// of dropped at once runs into the deadline.
CLogDatei SlowRetryLog(const std::string& path)
{
    // Built with (100, 2000). If a record is retried on a file that is not regular, the child runs
    // past RunInChild's deadline.
    CLogDatei log(100, 2000);
    log.Open(path, "1234");
    return log;
}

TEST(LogFileKind, FifoWithoutReaderDropsTheRecordAtOnce)
{
    TempDir dir;
    const std::string fifo = dir.file("log.fifo");
    // With no reader, a plain write-only open of a FIFO blocks, so the record must be dropped
    // without opening it that way.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

    // Each attempt runs in a child, so a blocking open hangs only that child. An empty optional
    // means the deadline passed.
    const auto append = RunInChild([&] {
        return AppendLocked(fifo, "data") == AppendResult::Failed ? kWriteReturned
                                                                  : kUnexpectedResult;
    });
    ASSERT_TRUE(append.has_value()) << "opening the FIFO hung";
    EXPECT_EQ(*append, kWriteReturned);

    const auto write = RunInChild([&] {
        SlowRetryLog(fifo).Write("*** Programmstart ***");
        return kWriteReturned;
    });
    ASSERT_TRUE(write.has_value()) << "the log write hung on the FIFO";
    EXPECT_EQ(*write, kWriteReturned);

    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    // lstat confirms that the attempts neither removed nor replaced the FIFO.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(LogFileKind, FifoWithReaderGetsNothing)
{
    TempDir dir;
    const std::string fifo = dir.file("log.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A reader that never blocks, so the FIFO's writer side can be opened.
    FileDescriptor reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.valid());

    const auto write = RunInChild([&] {
        if (AppendLocked(fifo, "data") != AppendResult::Failed)
            return kUnexpectedResult;
        SlowRetryLog(fifo).Write("*** Programmstart ***");
        return kWriteReturned;
    });
    ASSERT_TRUE(write.has_value()) << "the log write hung on the FIFO";
    EXPECT_EQ(*write, kWriteReturned);

    char buffer[256];
    const ssize_t n = read(reader.get(), buffer, sizeof buffer);
    // A nonblocking read on an empty FIFO gives -1, or 0 once no writer is left, so n <= 0 means
    // no byte arrived.
    EXPECT_LE(n, 0) << "the FIFO received " << n << " bytes";
}

TEST(LogFileKind, SymbolicLinkInPlaceOfTheLogIsNotFollowed)
{
    TempDir dir;
    const std::string target = dir.file("target");
    WriteFile(target, "keep");
    struct Case {
        const char* name;
        std::string linkTo;
    };
    // The cases are an absolute link to an existing file, a dangling link that following would
    // create, and a relative link resolved against the link's own directory.
    const std::vector<Case> cases = {
        {"to an existing file", target},
        {"to a missing file", dir.file("created-elsewhere")},
        {"relative, to an existing file", "target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = dir.file("log.bin");
        // Every case reuses the same link name, so the link from the previous case is removed
        // first.
        fs::remove(link);
        fs::create_symlink(c.linkTo, link);

        EXPECT_EQ(AppendLocked(link, "data"), AppendResult::Failed);
        CLogDatei log;
        log.Open(link, "");
        log.Write("*** Programmstart ***");

        // The target keeps its content, nothing is created through the dangling link, and the link
        // itself stays in place.
        EXPECT_EQ(ReadFile(target), "keep");
        EXPECT_FALSE(test::Exists(dir.file("created-elsewhere")));
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

TEST(LogFileKind, DirectoryInPlaceOfTheLogIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("log.bin");
    fs::create_directory(path);

    const auto write = RunInChild([&] {
        if (AppendLocked(path, "data") != AppendResult::Failed)
            return kUnexpectedResult;
        SlowRetryLog(path).Write("*** Programmstart ***");
        return kWriteReturned;
    });
    ASSERT_TRUE(write.has_value()) << "the log write was retried on a directory";
    EXPECT_EQ(*write, kWriteReturned);
    EXPECT_TRUE(fs::is_directory(path));
    // The directory stays empty, which shows that no file was created inside it.
    EXPECT_TRUE(fs::is_empty(path));
}

TEST(LogFileKind, DeviceInPlaceOfTheLogIsNotWritten)
{
    const auto write = RunInChild([] {
        // /dev/null is a character device that would accept any write, yet the append must report
        // Failed.
        return AppendLocked("/dev/null", "data") == AppendResult::Failed ? kWriteReturned
                                                                         : kUnexpectedResult;
    });
    ASSERT_TRUE(write.has_value()) << "opening the device hung";
    EXPECT_EQ(*write, kWriteReturned);
}

// A child that holds a read lease on path and gives it up as soon as the
// kernel reports that a writer wants the file.
int g_leaseFd = -1;

// g_leaseFd is a global because a signal handler receives only the signal number.
void ReleaseLease(int)
{
    fcntl(g_leaseFd, F_SETLEASE, F_UNLCK);
}

TEST(LogFileKind, FileUnderLeaseIsRetriedAndWritten)
{
    TempDir dir;
    const std::string path = dir.file("log.bin");
    // The file must exist before the child opens it read-only, because a read lease needs a
    // read-only descriptor.
    WriteFile(path, "");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);
        g_leaseFd = open(path.c_str(), O_RDONLY);
        struct sigaction action {};
        action.sa_handler = ReleaseLease;
        // The handler is installed before the lease is taken, so a break signal never arrives
        // while SIGIO still has its default action.
        sigaction(SIGIO, &action, nullptr);
        // The child reports 'y' or 'n' instead of failing, so the parent can tell an unavailable
        // lease apart from a write fault.
        const char ok = fcntl(g_leaseFd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(3);
        char c;
        // The read is restarted whenever SIGIO interrupts it, and it ends only when the parent
        // closes release.
        while (read(release[0], &c, 1) < 0 && errno == EINTR) {}
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    close(ready[1]);
    close(release[0]);
    char ok = 0;
    const bool started = read(ready[0], &ok, 1) == 1;
    close(ready[0]);

    AppendResult first = AppendResult::Failed;
    std::string lines;
    if (started && ok == 'y') {
        // The first open finds the lease and starts its break; the record
        // goes in once the holder has let go.
        first = AppendLocked(path, "x");
        CLogDatei log;
        log.Open(path, "");
        log.Write("*** Programmstart ***");
        const LogDecodeResult decoded = DecodeLogRecords(ReadFile(path), log.m_strKey);
        EXPECT_TRUE(decoded.complete) << decoded.fault;
        EXPECT_EQ(decoded.records.size(), 1u);
    }
    // Closing release ends the child's read even when no lease was taken, so the holder is reaped
    // before any assertion can return early.
    close(release[1]);
    const auto holderEnd = test::WaitWithDeadline(holder);
    ASSERT_TRUE(started && ok == 'y') << "could not take a lease";
    EXPECT_EQ(first, AppendResult::InUse);
    // Zero means the child exited normally with code 0.
    EXPECT_EQ(holderEnd, 0);
}

}  // namespace
}  // namespace brevola
