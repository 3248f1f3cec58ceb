// CLogDatei and the locked append against real files and processes.
#include "log/LogDatei.h"
#include "log/LogReader.h"
#include "platform/LockedFile.h"
#include "platform/SystemInfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace brevola {
namespace {

using test::ReadFile;
using test::TempDir;

// A child process that opens path and holds an exclusive flock on it until
// the parent releases it (or, with holdMicroseconds, until that time is up).
class LockHolder {
public:
    LockHolder(const std::string& path, unsigned holdMicroseconds)
    {
        // The ready pipe lets the child tell the parent that the lock is taken. The release pipe
        // lets the parent end the hold by closing its write end, which the child then reads as end
        // of file.
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            std::abort();
        // After fork the child keeps only the write end of ready and the read end of release, and
        // the parent keeps the opposite ends, so a close on either side gives the other side end
        // of file.
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
            // Exit codes 3 and 4 mark setup failures. The parent then reads no byte from ready, so
            // ok() is false and Finish reports an unclean end.
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(3);
            char c = 'r';
            if (write(ready[1], &c, 1) != 1)
                _exit(4);
            // With a nonzero hold time the child ignores release and lets go after the sleep, so a
            // writer that retries long enough gets through. With zero it waits until the parent
            // closes release.
            if (holdMicroseconds > 0) {
                usleep(holdMicroseconds);
            } else {
                ssize_t ignored = read(release[0], &c, 1);
                (void)ignored;
            }
            _exit(0);  // closing the descriptor releases the lock
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char c = 0;
        // This read blocks until the child holds the lock, so the test never races it. If fork
        // failed or the child exited before writing its byte, m_ok stays false.
        m_ok = m_pid > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    // Finish runs here too, so an assertion that returns early still frees the lock and reaps the
    // child.
    ~LockHolder() { Finish(); }

    bool ok() const { return m_ok; }

    // Releases the lock and waits for the child; true when it ended cleanly.
    bool Finish()
    {
        // After a first call m_pid is -1, so a later call, such as the destructor's, returns false
        // without waiting again.
        if (m_pid <= 0)
            return false;
        // Closing the write end is what wakes a child blocked in read. It must come before
        // waitpid, or with a zero hold time the wait would never end.
        if (m_release >= 0) {
            close(m_release);
            m_release = -1;
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_ok = false;
};

// Decodes the whole file with the key and keeps only each record's text. A decode that stops early
// fails the calling test but still returns the records read so far.
std::vector<std::string> Lines(const std::string& path, const std::string& key)
{
    const LogDecodeResult decoded = DecodeLogRecords(ReadFile(path), key);
    EXPECT_TRUE(decoded.complete) << decoded.fault;
    std::vector<std::string> lines;
    for (const LogRecord& r : decoded.records)
        lines.push_back(r.line);
    return lines;
}

// The line that a record written now must have, with its time stamp taken
// from the line itself after checking its form.
void ExpectLine(const std::string& line, const CLogDatei& log, const std::string& text)
{
    // Captures the dd.mm.yyyy hh:mm:ss stamp inside the first quoted field, so the rest of the
    // line can be rebuilt with that same stamp.
    static const std::regex stamp(R"(^"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)\";)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, stamp)) << line;
    // Comparing with BuildLogLine byte for byte means any change in field order, quoting or line
    // end shows up here.
    EXPECT_EQ(line, BuildLogLine(m[1].str(), log.m_strUser, log.m_strAddresses, text));
}

TEST(LogDatei, WritesRecordsThatReadBack)
{
    TempDir dir;
    const std::string path = dir.file("protokoll.csv");
    CLogDatei log;
    log.Open(path, "12345678");
    EXPECT_EQ(log.m_strFile, path);
    EXPECT_EQ(log.m_strKey, DeriveKey("12345678"));
    EXPECT_EQ(log.m_strUser, GetUserDisplayName());

    log.Write("*** Programmstart ***");
    // A quote and a semicolon inside the text check that the writer stores them without escaping.
    log.Write("file:///tmp/a \"b\";c.htm");
    log.Write("*** Programmende ***");

    const std::vector<std::string> lines = Lines(path, log.m_strKey);
    ASSERT_EQ(lines.size(), 3u);
    ExpectLine(lines[0], log, "*** Programmstart ***");
    ExpectLine(lines[1], log, "file:///tmp/a \"b\";c.htm");
    ExpectLine(lines[2], log, "*** Programmende ***");

    // Another run appends to the same file.
    CLogDatei second;
    // A second log on the same path and key appends rather than truncates: the count goes from 3
    // to 4.
    second.Open(path, "12345678");
    second.Write("again");
    EXPECT_EQ(Lines(path, log.m_strKey).size(), 4u);
}

TEST(LogDatei, AddressesAreDottedAndJoinedWithoutTrailingSeparator)
{
    CLogDatei log;
    TempDir dir;
    log.Open(dir.file("x.log"), "");
    EXPECT_EQ(log.m_strHost, GetHostName());
    // The string is either empty or one or more dotted quads joined by '|', with no separator at
    // the start or end.
    static const std::regex form(R"(^(\d{1,3}(\.\d{1,3}){3}(\|\d{1,3}(\.\d{1,3}){3})*)?$)");
    EXPECT_TRUE(std::regex_match(log.m_strAddresses, form)) << log.m_strAddresses;

    std::string joined;
    // Rebuilding the join from GetIPv4Addresses checks that m_strAddresses keeps their order and
    // adds nothing.
    for (const std::string& a : GetIPv4Addresses(log.m_strHost))
        joined += (joined.empty() ? "" : "|") + a;
    EXPECT_EQ(log.m_strAddresses, joined);
}

TEST(LogDatei, HostAddressesOfLocalhost)
{
    std::string host = "localhost";
    const std::string addresses = GetHostAddresses(host);
    EXPECT_EQ(host, "localhost");  // a given host name is kept
    EXPECT_NE(addresses.find("127."), std::string::npos) << addresses;
    // A name under the reserved .invalid domain cannot resolve, and it gives an empty list.
    EXPECT_EQ(GetIPv4Addresses("no-such-host.invalid"), std::vector<std::string>{});
}

TEST(LogDatei, EmptyKeyStoresNotXorPosition)
{
    TempDir dir;
    const std::string path = dir.file("log.bin");
    CLogDatei log;
    log.Open(path, "");
    EXPECT_TRUE(log.m_strKey.empty());
    log.Write("x");
    const std::string data = ReadFile(path);
    // The first 4 bytes are the length prefix, and the scrambled line follows them.
    ASSERT_GT(data.size(), 4u);
    std::string line = data.substr(4);
    // Undoes empty-key scrambling by XOR with the same values. For example, '"' (0x22) at position
    // 0 was stored as 0x22^0^0xFF = 0xDD.
    for (std::size_t p = 0; p < line.size(); ++p)
        line[p] = static_cast<char>(static_cast<unsigned char>(line[p]) ^ (p & 0xFF) ^ 0xFF);
    ExpectLine(line, log, "x");
}

TEST(LogDatei, WithoutOpenNothingIsWritten)
{
    TempDir dir;
    const auto oldCwd = std::filesystem::current_path();
    // With the working directory moved to the empty temp dir, any file that a log without Open
    // created under a relative name would show up there.
    std::filesystem::current_path(dir.path());
    CLogDatei log;
    EXPECT_FALSE(log.IsOpen());
    log.Write("*** Programmstart ***");
    // The directory is restored before the check, so a failing expectation does not leave the
    // process inside a directory that is about to be removed.
    std::filesystem::current_path(oldCwd);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(LogDatei, DeletedFileIsCreatedAgain)
{
    TempDir dir;
    const std::string path = dir.file("log.bin");
    CLogDatei log;
    log.Open(path, "abcd");
    log.Write("one");
    ASSERT_TRUE(std::filesystem::exists(path));
    // Removing the file between writes checks that each Write reaches the path again. Only "two"
    // is in the recreated file.
    std::filesystem::remove(path);
    log.Write("two");
    const std::vector<std::string> lines = Lines(path, log.m_strKey);
    ASSERT_EQ(lines.size(), 1u);
    ExpectLine(lines[0], log, "two");
}

TEST(LogDatei, MissingDirectoryDropsTheRecord)
{
    TempDir dir;
    const std::string path = dir.file("missing/log.bin");
    // When the parent directory is missing, the append reports Failed, and neither it nor Write
    // creates the directory.
    EXPECT_EQ(AppendLocked(path, "data"), AppendResult::Failed);
    CLogDatei log;
    log.Open(path, "");
    log.Write("lost");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(LogDatei, FileInUseIsWrittenOnceFree)
{
    TempDir dir;
    const std::string path = dir.file("log.bin");
    CLogDatei log;
    log.Open(path, "99");
    log.Write("before");

    // The one-second hold is released by the child itself, so the Write below must wait out the
    // lock instead of failing.
    LockHolder holder(path, 1000 * 1000);
    ASSERT_TRUE(holder.ok());
    log.Write("while held");  // retries until the holder has ended
    EXPECT_TRUE(holder.Finish());

    const std::vector<std::string> lines = Lines(path, log.m_strKey);
    ASSERT_EQ(lines.size(), 2u);
    ExpectLine(lines[1], log, "while held");
}

TEST(LogDatei, FileInUseTooLongDropsTheRecord)
{
    TempDir dir;
    const std::string path = dir.file("log.bin");
    LockHolder holder(path, 0);
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(AppendLocked(path, "data"), AppendResult::InUse);

    // Unlike the default log, this one is built with (3, 1). Because the holder never lets go on
    // its own, the record is dropped.
    CLogDatei log(3, 1);
    log.Open(path, "");
    log.Write("dropped");
    // The file is empty rather than absent, because LockHolder opened it with O_CREAT.
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_TRUE(holder.Finish());

    // The failed write changed nothing: the next one goes through.
    log.Write("kept");
    const std::vector<std::string> lines = Lines(path, log.m_strKey);
    ASSERT_EQ(lines.size(), 1u);
    ExpectLine(lines[0], log, "kept");
}

TEST(LockedFile, AppendsWholeBuffers)
{
    TempDir dir;
    const std::string path = dir.file("f");
    EXPECT_EQ(AppendLocked(path, "ab"), AppendResult::Ok);
    // The second buffer starts with a NUL byte, so the append must use the string's length and not
    // stop at the first zero.
    EXPECT_EQ(AppendLocked(path, std::string("\0c", 2)), AppendResult::Ok);
    EXPECT_EQ(ReadFile(path), std::string("ab\0c", 4));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner read and write bits are checked, so the result does not depend on the umask
    // for group and others.
    EXPECT_EQ(st.st_mode & 0600, 0600u);
}

TEST(LockedFile, WriteThatStopsPartWayIsUndone)
{
    TempDir dir;
    const std::string path = dir.file("f");
    ASSERT_EQ(AppendLocked(path, "head"), AppendResult::Ok);
    // In a child limited to 10-byte files, a 20-byte append stops after 6
    // bytes; the file must be cut back to what it held before.
    pid_t pid = fork();
    if (pid == 0) {
        // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
        // child, so AppendLocked sees the short write.
        signal(SIGXFSZ, SIG_IGN);
        // "head" takes 4 of the 10 allowed bytes, which leaves room for 6 of the 20 'x'.
        rlimit limit{10, 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        // The exit code carries the result: 0 when the append reported Failed, 1 otherwise, and 3
        // when the limit could not be set.
        _exit(AppendLocked(path, std::string(20, 'x')) == AppendResult::Failed ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), "head");
}

}  // namespace
}  // namespace brevola
