#include "platform/LockedFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevola {

namespace {

// Tries once to take the exclusive lock without waiting.
enum class LockResult { Held, Busy, Unsupported, Failed };

LockResult Lock(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return LockResult::Held;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockResult::Busy;
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP)
            return LockResult::Unsupported;
        return LockResult::Failed;
    }
}

}  // namespace

AppendResult AppendLocked(const std::string& path, std::string_view data)
{
    // O_NONBLOCK keeps the open of a FIFO without reader (or of a device)
    // from waiting forever; O_NOFOLLOW refuses a symbolic link in place of
    // the file, so no write lands on, or creates, a file elsewhere.
    int raw;
    do {
        raw = open(path.c_str(),
                   O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                   0644);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        // A non-blocking open of a file under another process's lease
        // reports EWOULDBLOCK and starts breaking the lease; a later attempt
        // gets through.
        return errno == EWOULDBLOCK ? AppendResult::InUse : AppendResult::Failed;
    }
    FileDescriptor fd(raw);

    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return AppendResult::Failed;
    // A regular file: writes go back to their ordinary, waiting form.
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return AppendResult::Failed;

    switch (Lock(fd.get())) {
    case LockResult::Busy:
        return AppendResult::InUse;
    case LockResult::Failed:
        return AppendResult::Failed;
    case LockResult::Held:
    case LockResult::Unsupported:
        break;
    }

    struct stat before {};
    if (fstat(fd.get(), &before) != 0)
        return AppendResult::Failed;
    if (WriteAll(fd.get(), data))
        return AppendResult::Ok;
    // Leave no partial buffer behind: a reader would otherwise lose its way
    // through everything that follows.
    if (ftruncate(fd.get(), before.st_size) != 0) {
        // Nothing more can be done; the caller drops the buffer anyway.
    }
    return AppendResult::Failed;
}

}  // namespace brevola
