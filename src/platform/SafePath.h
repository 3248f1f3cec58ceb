#pragma once
// Whether a path may be created, written or deleted by a process running as
// root without another user being able to redirect the operation: an
// entry can be swapped (for a symbolic link, a hard link or a file of its
// own) by whoever may write the directory that holds it, or by whoever owns
// any directory above it.
#include <optional>
#include <string>

namespace brevola {

// Walks the directories that lead to the last component of path, from the
// root (a relative path from the current directory), the way the kernel
// would: symbolic links among them are followed and ".." goes to the parent
// of the directory actually reached. A directory counts where a name is
// looked up in it (".." leads to the parent whatever a directory holds).
// Trusted owners are root and the effective user. The path is unsafe when
// on the way
// - a directory is writable by its group or by others and has no sticky
//   bit (any member of that group, or anyone, could rename entries in it);
// - a directory belongs to another user (that user can replace everything
//   below it; for root this covers a user's directory as the last
//   directory and every change of owner below a user's directory);
// - a symbolic link belongs to another user;
// - more than 40 symbolic links are followed, or a directory cannot be
//   examined.
// Returns nullopt for a safe path, otherwise the reason as one line of text
// naming the directory or link concerned (for a message such as
// "<program>: <path> is not written: <reason>").
//
// A directory that does not exist ends the walk as safe: nothing below it
// can exist, and the operation fails on its own. The last component itself
// is not examined: whether it may be a symbolic link, and whose file it
// may be, is the caller's decision (open it with O_NOFOLLOW, or follow
// only links of a trusted owner).
//
// Meant for callers whose effective user is root (test geteuid() == 0
// first); for any other user, group-writable directories of the user's own
// are reported as well.
std::optional<std::string> UnsafePathReason(const std::string& path);

}  // namespace brevola
