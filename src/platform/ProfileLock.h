#pragma once
// Opening a profile file for a write: the file a path names, reached only
// through symbolic links that the effective user or root owns, open and
// locked against writers in other processes.
//
// The lock is an exclusive flock on the file itself, so it needs no lock
// file (and no write permission on the directory). Since a write replaces
// the file by a rename, a writer that waited for the lock checks after
// getting it that the path still names the file it locked, and otherwise
// starts again on the new file. The lock ends with the ProfileLock, after
// the writer has put the new file in place.
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "platform/FileDescriptor.h"

namespace brevola {

class ProfileLock {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProfileLock(std::string path);
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Resolves the path and opens and locks the file, waiting for another
    // writer's lock until deadline. Each hop of a symbolic link must belong
    // to the effective user or root; a process running as root also refuses
    // a path that UnsafePathReason finds unsafe (refused() is then true).
    // On success either exists() (the file is open in fd(); locked when
    // writable()) or not (nothing of that name yet; nothing is locked).
    // A file we may read but not write is opened for reading only, so a
    // write that changes nothing can still be recognised. On failure
    // code() and reason() tell why. May be called again, e.g. after another
    // process created the file first.
    bool Open(Clock::time_point deadline);

    bool exists() const { return m_file.valid(); }
    bool writable() const { return m_writable; }
    int fd() const { return m_file.get(); }
    // The file's status when it was locked.
    const struct stat& status() const { return m_status; }
    // Why the file could not be opened for writing (when !writable()).
    int writeError() const { return m_writeError; }

    // The directory that holds the file, the file's name in it and the
    // whole path (after symbolic links).
    int dirFd() const { return m_dir.get(); }
    const std::string& name() const { return m_name; }
    const std::string& target() const { return m_target; }

    int code() const { return m_code; }
    const std::string& reason() const { return m_reason; }
    bool refused() const { return m_refused; }

private:
    bool Resolve();
    bool Fail(int code, std::string reason = std::string());

    std::string m_path;
    std::string m_target;
    std::string m_name;
    FileDescriptor m_dir{-1};
    FileDescriptor m_file{-1};
    struct stat m_status {};
    bool m_writable = false;
    int m_writeError = 0;
    int m_code = 0;
    std::string m_reason;
    bool m_refused = false;
};

}  // namespace brevola
