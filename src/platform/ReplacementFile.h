#pragma once
// Replacing a file as a whole: the new content goes to a temporary file
// beside the target, which takes the target's place in one rename once it
// is complete, so the target is never seen half written.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/FileDescriptor.h"

namespace brevola {

// Whether an existing file may be replaced: its owner has write permission
// (a file without it is read-only, also for root) and we may write to it.
bool IsReplaceable(const std::string& path, const struct stat& st);

class ReplacementFile {
public:
    // Creates the temporary file with the given permission bits (less the
    // umask). On failure valid() is false and error() tells why.
    ReplacementFile(const std::string& target, mode_t mode);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool valid() const { return m_fd.valid(); }
    int error() const { return m_error; }
    int get() const { return m_fd.get(); }

    // Flushes the content to disk, closes the file and puts it in the
    // target's place.
    bool Commit();

private:
    std::string m_target;
    std::string m_temp;
    FileDescriptor m_fd{-1};
    int m_error = 0;
    bool m_committed = false;
};

}  // namespace brevola
