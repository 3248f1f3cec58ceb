/*
 * Decides whether the directories on a path could let another user redirect a root process's file
 * operation. UnsafePathReason prefixes a relative path with the current directory and walks its
 * components from a queue, examining each entry without following it. It splices symbolic-link
 * targets into the queue and resolves ".." against the directory actually reached. CheckDirectory
 * tests each directory where a name is looked up, but the last component is not examined itself.
 */
#include "platform/SafePath.h"

#include "platform/Account.h"
#include "platform/Paths.h"
#include "platform/Spawn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

namespace brevola {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

// Splits at slashes and drops the empty pieces: "//a/./b/" gives "a", "." and "b". "." and ".."
// are kept for the walk to handle.
std::vector<std::string> Components(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos)
            slash = path.size();
        if (slash > pos)
            out.emplace_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return out;
}

std::string OwnerText(uid_t uid)
{
    if (const std::optional<AccountEntry> entry = AccountById(uid))
        return entry->name + ", uid " + std::to_string(uid);
    return "uid " + std::to_string(uid);
}

std::optional<std::string> CheckDirectory(const std::string& path, const struct stat& st)
{
    if (!IsTrustedOwner(st.st_uid))
        return "the directory " + path + " belongs to another user (" + OwnerText(st.st_uid) + ")";
    // With the sticky bit set, as in mode 1777, only owners can rename entries, so the directory
    // passes. Mode 0775 reports its group, and 0777 reports all users because the others' write
    // bit is tested first.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
        const char* who = (st.st_mode & S_IWOTH) != 0 ? "all users" : "its group";
        return "the directory " + path + " is writable by " + who + " and not sticky";
    }
    return std::nullopt;
}

std::optional<std::string> ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return "cannot read the symbolic link " + path + ": " + SystemErrorText(errno);
        // A result that fills the buffer may have been cut short, so the buffer doubles: a
        // 256-byte target is read again with 512 bytes.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::optional<std::string> UnsafePathReason(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::deque<std::string> pending;
    if (path.front() != '/') {
        const std::string cwd = CurrentDirectory();
        if (cwd.empty())
            return "cannot determine the current directory: " + SystemErrorText(errno);
        for (std::string& c : Components(cwd))
            pending.push_back(std::move(c));
    }
    for (std::string& c : Components(path))
        pending.push_back(std::move(c));
    if (pending.empty())
        return std::nullopt;  // the root itself
    // Because the last component is dropped here, "/f" leaves nothing queued and only "/" is
    // checked at the end.
    pending.pop_back();       // the last component is the caller's

    // A directory counts where a name is looked up in it: ".." leads to the
    // parent whatever the directory holds.
    std::string reached;  // the directory reached so far, without links; "" is the root
    auto checkReached = [&]() -> std::optional<std::string> {
        const std::string dir = reached.empty() ? "/" : reached;
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0)
            return "cannot examine " + dir + ": " + SystemErrorText(errno);
        return CheckDirectory(dir, st);
    };
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // Moves up within the link-free path reached so far: "/a/b" becomes "/a", "/a" becomes
            // the root "", and the root stays the root.
            reached.erase(reached.empty() ? 0 : reached.rfind('/'));
            continue;
        }
        // The directory is checked before each lookup, because whoever controls it could swap the
        // entry that is looked up.
        if (auto reason = checkReached())
            return reason;
        const std::string next = reached + "/" + name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // Nothing can be reached through a missing entry or a file.
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            return "cannot examine " + next + ": " + SystemErrorText(errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (!IsTrustedOwner(st.st_uid))
                return "the symbolic link " + next + " belongs to another user (" +
                       OwnerText(st.st_uid) + ")";
            if (++links > kMaxLinks)
                return "more than 40 symbolic links on the way to " + path;
            std::string target;
            if (auto reason = ReadLink(next, target))
                return reason;
            if (target.empty())
                return std::nullopt;
            // An absolute target restarts from the root, while a relative one resolves from the
            // link's own directory, which is still the one reached. The target's components go to
            // the front of the queue, so they are walked before the rest of the path.
            if (target.front() == '/')
                reached.clear();
            const std::vector<std::string> parts = Components(target);
            pending.insert(pending.begin(), parts.begin(), parts.end());
            continue;
        }
        // A file in the middle of the path makes the lookup fail with ENOTDIR, so nothing beyond
        // it can be reached.
        if (!S_ISDIR(st.st_mode))
            return std::nullopt;
        reached = next;
    }
    // The last component is looked up in the directory reached.
    return checkReached();
}

}  // namespace brevola
