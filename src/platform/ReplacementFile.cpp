/*
 * Replaces a file's content in one step. A constructor opens the target's directory and creates a
 * new, randomly named temporary file in it, and the caller writes through get(). Commit or
 * CommitNew then flushes and closes the file and renames it onto the target's name through the
 * same directory descriptor. The destructor deletes a temporary file that was never committed, and
 * OverwriteInPlace rewrites an open file directly instead.
 */
#include "platform/ReplacementFile.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

namespace brevola {

namespace {

constexpr std::string_view kTempPrefix = ".brevola-";
constexpr std::size_t kTempRandom = 6;

// Six characters from [0-9A-Za-z]: random bytes from the kernel (fork-safe),
// else from the standard library's source.
std::string TempName()
{
    // The size less one leaves out the terminating NUL, so each byte maps to one of 62 characters:
    // byte 200 gives 200 % 62 = 14, the letter 'E'.
    static constexpr char kAlphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[kTempRandom];
    // A short or failed read, such as when the pool is not yet ready under GRND_NONBLOCK, falls
    // back to std::random_device.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device rd;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(rd());
    }
    std::string name(kTempPrefix);
    for (unsigned char b : bytes)
        name += kAlphabet[b % (sizeof kAlphabet - 1)];
    return name;
}

// pwrite may write only part of the data, so the view and the offset advance until all of it is
// written; a zero-byte write becomes EIO so that errno names the failure.
bool PWriteAll(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

}  // namespace

bool IsReplaceable(const std::string& path, const struct stat& st)
{
    return (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}

ReplacementFile::ReplacementFile(const std::string& target, mode_t mode)
{
    // "/etc" splits into dir "/" and name "etc"; "a/b/" leaves an empty name, which is reported as
    // EISDIR.
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    m_name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (m_name.empty()) {
        m_error = EISDIR;
        return;
    }
    m_dir.Reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_dir.valid() && errno == EACCES) {
        // A directory we may search and write but not list.
        m_dir.Reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!m_dir.valid()) {
        m_error = errno;
        return;
    }
    Create(mode);
}

ReplacementFile::ReplacementFile(int dirFd, std::string name, mode_t mode)
    : m_name(std::move(name))
{
    m_dir.Reset(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!m_dir.valid()) {
        m_error = errno;
        return;
    }
    Create(mode);
}

void ReplacementFile::Create(mode_t mode)
{
    // Only EEXIST is retried, for up to 100 names; O_EXCL together with O_NOFOLLOW never opens an
    // entry or link that already exists.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = TempName();
        const int fd = ::openat(m_dir.get(), m_temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            m_fd.Reset(fd);
            return;
        }
        m_error = errno;
        if (m_error != EEXIST)
            break;
    }
    m_temp.clear();
}

ReplacementFile::~ReplacementFile()
{
    if (!m_committed && !m_temp.empty()) {
        m_fd.Close();
        ::unlinkat(m_dir.get(), m_temp.c_str(), 0);
    }
}

bool ReplacementFile::Commit()
{
    return Finish(true);
}

bool ReplacementFile::CommitNew()
{
    return Finish(false);
}

bool ReplacementFile::Finish(bool replace)
{
    if (!valid())
        return false;
    // The content reaches the disk before the rename, so the rename never puts partial content
    // under the target's name. When close fails as well, the fsync errno is kept.
    bool ok = ::fsync(m_fd.get()) == 0;
    if (!ok)
        m_error = errno;
    if (!m_fd.Close() && ok) {
        m_error = errno;
        ok = false;
    }
    if (!ok)
        return false;
    int renamed = replace ? ::renameat(m_dir.get(), m_temp.c_str(), m_dir.get(), m_name.c_str())
                          : ::renameat2(m_dir.get(), m_temp.c_str(), m_dir.get(), m_name.c_str(),
                                        RENAME_NOREPLACE);
    // EINVAL means the file system lacks RENAME_NOREPLACE, and the plain rename that follows
    // replaces the target.
    if (renamed != 0 && !replace && errno == EINVAL) {
        renamed = ::renameat(m_dir.get(), m_temp.c_str(), m_dir.get(), m_name.c_str());
    }
    if (renamed != 0) {
        m_error = errno;
        return false;
    }
    m_committed = true;
    // The rename itself reaches the disk with the directory.
    ::fsync(m_dir.get());
    return true;
}

bool OverwriteInPlace(int fd, std::string_view content, off_t oldSize)
{
    const auto old = static_cast<std::size_t>(oldSize);
    // With 10 old bytes and 15 new ones, bytes 10 to 14 are written past the old end first, then
    // bytes 0 to 9 at offset 0. With 4 new bytes, only the head is written and the file is cut to
    // 4.
    if (content.size() > old && !PWriteAll(fd, content.substr(old), oldSize)) {
        const int error = errno;
        // Nothing of the old content has changed yet.
        if (::ftruncate(fd, oldSize) != 0) {}
        errno = error;
        return false;
    }
    if (!PWriteAll(fd, content.substr(0, std::min(old, content.size())), 0))
        return false;
    if (content.size() < old && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0)
        return false;
    return ::fsync(fd) == 0;
}

}  // namespace brevola
