#pragma once
// Replacing a file as a whole: the new content goes to a temporary file
// beside the target, which takes the target's place in one rename once it
// is complete, so the target is never seen half written.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

namespace brevola {

// Whether an existing file may be replaced: its owner has write permission
// (a file without it is read-only, also for root) and we may write to it.
bool IsReplaceable(const std::string& path, const struct stat& st);

class ReplacementFile {
public:
    // Creates the temporary file beside target with the given permission
    // bits (less the umask). Its name is ".brevola-" and six random
    // characters, whatever the target's name, so a target whose name is
    // as long as the file system allows can be replaced too. On failure
    // valid() is false and error() tells why.
    ReplacementFile(const std::string& target, mode_t mode);
    // The same for the entry name of the directory open in dirFd (which
    // stays the caller's): the target cannot move to another directory
    // between the checks the caller made on it and the rename.
    ReplacementFile(int dirFd, std::string name, mode_t mode);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool valid() const { return m_fd.valid(); }
    // errno of the failed creation or commit.
    int error() const { return m_error; }
    int get() const { return m_fd.get(); }

    // Flushes the content to disk, closes the file and puts it in the
    // target's place.
    bool Commit();
    // Like Commit, but only where nothing of the target's name exists yet:
    // when something does, fails with error() EEXIST and leaves it alone.
    // (A file system that cannot rename without replacing is renamed over.)
    bool CommitNew();

private:
    void Create(mode_t mode);
    bool Finish(bool replace);

    FileDescriptor m_dir{-1};
    std::string m_name;
    std::string m_temp;
    FileDescriptor m_fd{-1};
    int m_error = 0;
    bool m_committed = false;
};

// Writes content over the regular file open for writing in fd, whose size
// is oldSize, in place. For where no temporary file can take the file's
// place: a directory we may not write in, another user's file in a sticky
// directory, a file mounted over.
// Room for a longer content is claimed first, past the old end, so a full
// disk fails before any old byte changes (the file is cut back to oldSize).
// Then the old bytes are overwritten, the file is cut to the new length and
// flushed to disk. Unlike a replacement this is not atomic: a reader at the
// same moment, or a crash part way, can see old and new bytes mixed.
bool OverwriteInPlace(int fd, std::string_view content, off_t oldSize);

}  // namespace brevola
