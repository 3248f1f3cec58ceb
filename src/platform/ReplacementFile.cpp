#include "platform/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace brevola {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool IsReplaceable(const std::string& path, const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0 && ::access(path.c_str(), W_OK) == 0;
}

ReplacementFile::ReplacementFile(const std::string& target, mode_t mode) : m_target(target) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(rd() % 1000000);
        const int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            m_fd.Reset(fd);
            return;
        }
        m_error = errno;
        if (m_error != EEXIST) break;
    }
    m_temp.clear();
}

ReplacementFile::~ReplacementFile() {
    if (!m_committed && !m_temp.empty()) {
        m_fd.Close();
        ::unlink(m_temp.c_str());
    }
}

bool ReplacementFile::Commit() {
    if (!valid()) return false;
    bool ok = ::fsync(m_fd.get()) == 0;
    ok = m_fd.Close() && ok;
    ok = ok && ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) return false;
    m_committed = true;
    // The rename itself reaches the disk with the directory.
    FileDescriptor dir(::open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

}  // namespace brevola
