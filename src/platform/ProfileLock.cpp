#include "platform/ProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Account.h"
#include "platform/SafePath.h"
#include "platform/Spawn.h"

namespace brevola {

namespace {

constexpr int kMaxLinks = 40;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ReadLinkAt(int dir, const std::string& name, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(dir, name.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Opens a directory for the *at calls and for fsync; one we may search but
// not list is opened as a path only.
int OpenDirectory(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

}  // namespace

ProfileLock::ProfileLock(std::string path)
    : m_path(std::move(path))
{
}

bool ProfileLock::Fail(int code, std::string reason)
{
    m_file.Close();
    m_code = code;
    m_reason = reason.empty() ? SystemErrorText(code) : std::move(reason);
    return false;
}

// Follows the path to the entry that is to be written: m_dir, m_name and
// m_target. Symbolic links are followed one hop at a time, each only when
// it belongs to the effective user or root, so no link planted by another
// user can send the write elsewhere.
bool ProfileLock::Resolve()
{
    std::string path = m_path;
    for (int hops = 0;; ++hops) {
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            return Fail(EISDIR);
        if (::geteuid() == 0) {
            if (auto reason = UnsafePathReason(path)) {
                m_refused = true;
                return Fail(EPERM, *reason);
            }
        }
        m_dir.Reset(OpenDirectory(dir));
        if (!m_dir.valid())
            return Fail(errno);
        struct stat st {};
        if (::fstatat(m_dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A link that points to nothing is not followed into a new file.
            if (errno == ENOENT && hops > 0)
                return Fail(ENOENT, "the symbolic link points to no file");
            if (errno != ENOENT)
                return Fail(errno);
        } else if (S_ISLNK(st.st_mode)) {
            if (!IsTrustedOwner(st.st_uid))
                return Fail(EPERM, "the symbolic link " + path + " belongs to another user");
            if (hops == kMaxLinks)
                return Fail(ELOOP);
            std::string link;
            if (!ReadLinkAt(m_dir.get(), name, link))
                return Fail(errno);
            if (link.empty())
                return Fail(ENOENT);
            path = link.front() == '/' ? link : dir + "/" + link;
            continue;
        }
        m_name = std::move(name);
        m_target = std::move(path);
        return true;
    }
}

bool ProfileLock::Open(Clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        m_file.Close();
        m_writable = false;
        m_writeError = 0;
        if (!Resolve())
            return false;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        m_file.Reset(::openat(m_dir.get(), m_name.c_str(), O_RDWR | flags));
        if (m_file.valid()) {
            m_writable = true;
        } else if (errno == ENOENT) {
            // Nothing of that name (yet): the writer creates it.
            struct stat st {};
            if (::fstatat(m_dir.get(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT)
                return true;
            if (Clock::now() >= deadline)
                return Fail(ENOENT);
            continue;
        } else if (errno == ELOOP) {
            // A link took the file's place since it was resolved: again.
            if (Clock::now() >= deadline)
                return Fail(ELOOP);
            continue;
        } else if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY) {
            m_writeError = errno;
            m_file.Reset(::openat(m_dir.get(), m_name.c_str(), O_RDONLY | flags));
            if (!m_file.valid())
                return Fail(errno);
        } else {
            return Fail(errno);
        }
        if (::fstat(m_file.get(), &m_status) != 0)
            return Fail(errno);
        if (!S_ISREG(m_status.st_mode))
            return Fail(EINVAL, "not a regular file");
        if (!m_writable)
            return true;

        // Another writer's lock: wait, with a growing pause.
        bool locked = false;
        while (!locked) {
            if (::flock(m_file.get(), LOCK_EX | LOCK_NB) == 0) {
                locked = true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EWOULDBLOCK) {
                if (Clock::now() >= deadline)
                    return Fail(EWOULDBLOCK, "another process keeps the file locked");
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::milliseconds(10));
            } else if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
                break;  // a file system without locks: written unlocked
            } else {
                return Fail(errno);
            }
        }
        // The lock counts only if the path still names the locked file;
        // another writer may have replaced it meanwhile.
        struct stat now {};
        if (::fstatat(m_dir.get(), m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(now, m_status))
            return true;
        if (Clock::now() >= deadline)
            return Fail(EWOULDBLOCK, "another process keeps replacing the file");
    }
}

}  // namespace brevola
