#pragma once
// An open file descriptor that is closed with its owner, and writing a
// whole buffer to one.
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace brevola {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);  // also releases a flock held through it
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Takes fd in place of the one held, which is closed.
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    bool valid() const { return m_fd >= 0; }
    // Closes now and tells whether that succeeded (a failed close may mean
    // lost data); closing nothing succeeds.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Writes all of data, resuming after interruptions and short writes.
inline bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace brevola
