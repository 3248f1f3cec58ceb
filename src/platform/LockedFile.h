#pragma once
// Appending one buffer to a file that only one writer may hold at a time.
#include <string>
#include <string_view>

namespace brevola {

enum class AppendResult {
    Ok,      // the whole buffer was appended
    InUse,   // another writer holds the file; nothing was written
    Failed,  // the file could not be opened or written; nothing was kept
};

// Opens path for appending (creating it with mode 0644 when missing), takes
// a non-blocking exclusive flock, appends data with write() and closes the
// file. A write that stops part way is undone (the file is cut back to its
// size before the call), so the file never keeps part of the buffer.
// On a file system without flock support the buffer is appended unlocked.
//
// Only a regular file is written. The open never waits and never follows a
// symbolic link in the last component: a FIFO, a device, a directory or a
// symbolic link in place of the file gives Failed at once, with nothing
// written anywhere. A lease held by another process counts as InUse.
AppendResult AppendLocked(const std::string& path, std::string_view data);

}  // namespace brevola
