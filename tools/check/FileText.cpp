/*
 * Reads the whole content of a regular file into a string, or returns nullopt with a reason in the
 * error out-parameter. It opens, checks the file type with fstat and only then reads, so nothing
 * that is not a regular file is ever read from.
 */
#include "check/FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileDescriptor.h"

namespace brevola::check {

std::optional<std::string> ReadRegularFile(const std::string& path, std::string& error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a file is then turned
    // away by the S_ISREG test below.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a directory" : "it is no regular file";
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        // End of file ends the loop, so an empty file gives an empty string, not nullopt.
        if (n == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace brevola::check
