#include "app/CommandList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <vector>

#include "app/Placeholders.h"
#include "app/Problems.h"
#include "app/Util.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"
#include "platform/SafePath.h"

namespace brevola {

static std::string Trim(std::string_view s)
{
    const char* ws = " \t\n\v\f\r";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    const std::size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::optional<FileCommand> ParseFileCommand(const std::string& line)
{
    FileCommand cmd;
    if (StartsWithNoCase(line, "Copy ")) {
        const std::size_t hash = line.find('#', 5);
        if (hash == std::string::npos) {
            return std::nullopt;
        }
        cmd.kind = FileCommand::Kind::Copy;
        cmd.path = Trim(std::string_view(line).substr(5, hash - 5));
        cmd.destination = Trim(std::string_view(line).substr(hash + 1));
        return cmd;
    }
    struct Word {
        const char* text;
        FileCommand::Kind kind;
    };
    static const Word words[] = {{"Delete ", FileCommand::Kind::Delete},
                                 {"MkDir ", FileCommand::Kind::MkDir},
                                 {"RmDir ", FileCommand::Kind::RmDir}};
    for (const Word& w : words) {
        const std::string_view word(w.text);
        if (StartsWithNoCase(line, word)) {
            cmd.kind = w.kind;
            cmd.path = Trim(std::string_view(line).substr(word.size()));
            return cmd;
        }
    }
    return std::nullopt;
}

namespace {

// Why an operation failed: the file concerned and the reason.
struct Failure {
    std::string file;
    std::string reason;
};
using Outcome = std::optional<Failure>;  // nullopt: success

Failure FailWith(const std::string& file, int error)
{
    return {file, ErrorReason(error)};
}

// A file that is in the way because it is not a regular file.
Failure NotRegular(const std::string& file, const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) {
        return FailWith(file, EISDIR);
    }
    return {file, "not a regular file"};
}

// Copies everything that is left to read from in to out.
Outcome CopyContent(int in, const std::string& source, int out, const std::string& destination)
{
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return FailWith(source, errno);
        }
        if (n == 0) {
            return std::nullopt;
        }
        errno = 0;
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            return FailWith(destination, errno != 0 ? errno : ENOSPC);
        }
    }
}

// Overwrites an existing, writable destination with the content of in.
Outcome CopyInPlace(int in, const std::string& source, const std::string& destination)
{
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!out.valid()) {
        return FailWith(destination, errno);
    }
    if (Outcome failed = CopyContent(in, source, out.get(), destination)) {
        return failed;
    }
    if (!out.Close()) {
        return FailWith(destination, errno);
    }
    return std::nullopt;
}

// Copies source over destination. A destination that exists without write
// permission for its owner is read-only and is not replaced (also when the
// program runs as root). The copy goes to a temporary file beside the
// destination first, so a failed copy never leaves half a file behind.
Outcome CopyFile(const std::string& source, const std::string& destination)
{
    struct stat src {};
    if (::stat(source.c_str(), &src) != 0) {
        return FailWith(source, errno);
    }
    if (!S_ISREG(src.st_mode)) {
        return NotRegular(source, src);
    }
    struct stat dst {};
    if (::stat(destination.c_str(), &dst) == 0) {
        if (!S_ISREG(dst.st_mode)) {
            return NotRegular(destination, dst);
        }
        if (!IsReplaceable(destination, dst)) {
            return FailWith(destination, ::access(destination.c_str(), W_OK) != 0 ? errno : EACCES);
        }
    }
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        return FailWith(source, errno);
    }
    ReplacementFile out(destination, 0600);
    if (!out.valid()) {
        // No temporary file beside it (a directory we may not write in):
        // a writable existing destination is overwritten in place.
        const int error = out.error();
        if (error == EACCES || error == EPERM || error == EROFS) {
            return CopyInPlace(in.get(), source, destination);
        }
        return FailWith(destination, error);
    }
    if (Outcome failed = CopyContent(in.get(), source, out.get(), destination)) {
        return failed;
    }
    // Permission bits only: a copy made by a program running as root must
    // never carry the set-user-ID or set-group-ID bit of its source.
    if (::fchmod(out.get(), src.st_mode & 0777) != 0) {
        return FailWith(destination, errno);
    }
    errno = 0;
    if (!out.Commit()) {
        return FailWith(destination, errno);
    }
    return std::nullopt;
}

// Makes the file writable for its owner (the read-only attribute is
// cleared), then deletes it.
Outcome DeleteFile(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    }
    if (::unlink(path.c_str()) != 0) {
        return FailWith(path, errno);
    }
    return std::nullopt;
}

// Root hardening of the command lists. Running as root, a line must not
// work on a path that another user can redirect: one that passes through a
// directory writable by another user without the sticky bit, or whose last
// directory belongs to another user who is not root; that user could swap
// an entry for a link and have root create, overwrite or delete a file of
// their choosing. The answer: nullopt when the path is safe, else the
// reason. (The check and the operation are two steps; what the check
// refuses is what another user could set up beforehand.)
std::optional<std::string> RootRefusalReason(const std::string& path)
{
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    return UnsafePathReason(path);
}

// The first path of paths that RootRefusalReason refuses.
Outcome RefusedForRoot(std::initializer_list<const std::string*> paths)
{
    for (const std::string* path : paths) {
        if (std::optional<std::string> reason = RootRefusalReason(*path)) {
            return Failure{*path, "refused while running as root: " + *reason};
        }
    }
    return std::nullopt;
}

const char* CommandWord(FileCommand::Kind kind)
{
    switch (kind) {
    case FileCommand::Kind::Copy:
        return "Copy";
    case FileCommand::Kind::Delete:
        return "Delete";
    case FileCommand::Kind::MkDir:
        return "MkDir";
    case FileCommand::Kind::RmDir:
        return "RmDir";
    }
    return "";
}

Outcome Perform(FileCommand::Kind kind, const std::string& path, const std::string& destination)
{
    switch (kind) {
    case FileCommand::Kind::Copy:
        // Root hardening, Copy: the source (which could be swapped for
        // another user's choice of file) and the destination.
        if (Outcome refused = RefusedForRoot({&path, &destination})) {
            return refused;
        }
        return CopyFile(path, destination);
    case FileCommand::Kind::Delete:
        // Root hardening, Delete.
        if (Outcome refused = RefusedForRoot({&path})) {
            return refused;
        }
        return DeleteFile(path);
    case FileCommand::Kind::MkDir:
        // Root hardening, MkDir.
        if (Outcome refused = RefusedForRoot({&path})) {
            return refused;
        }
        if (::mkdir(path.c_str(), 0777) != 0) {
            return FailWith(path, errno);
        }
        return std::nullopt;
    case FileCommand::Kind::RmDir:
        // Root hardening, RmDir.
        if (Outcome refused = RefusedForRoot({&path})) {
            return refused;
        }
        if (::rmdir(path.c_str()) != 0) {
            return FailWith(path, errno);
        }
        return std::nullopt;
    }
    return Failure{path, "unknown command"};
}

}  // namespace

FileCommandResult ExecuteFileCommand(const std::string& line)
{
    FileCommandResult result;
    const std::optional<FileCommand> cmd = ParseFileCommand(line);
    if (!cmd) {
        result.problem = "no command: " + line;
        return result;
    }
    const std::string path = ToSystemPath(cmd->path);
    const std::string destination = ToSystemPath(cmd->destination);
    const bool isCopy = cmd->kind == FileCommand::Kind::Copy;
    std::string what = CommandWord(cmd->kind);
    what += ' ';
    what += path;
    if (isCopy) {
        what += " to " + destination;
    }
    if (path.empty() || (isCopy && destination.empty())) {
        result.problem = what + ": no file named";
        return result;
    }
    const Outcome failed = Perform(cmd->kind, path, destination);
    if (!failed) {
        result.ok = true;
        return result;
    }
    // A Copy names the one of its two files that failed; the other
    // commands have only one.
    result.problem = what + ": " + (isCopy ? failed->file + ": " : std::string()) + failed->reason;
    return result;
}

bool RunFileCommand(const std::string& line)
{
    return ExecuteFileCommand(line).ok;
}

void RunCommandList(const Settings& settings, const ExpansionContext& dirs,
                    const std::string& section, const std::atomic<bool>* stop)
{
    for (unsigned long n = 1;; ++n) {
        if (stop != nullptr && stop->load()) {
            return;
        }
        const std::string line = settings.ReadSetting(section, std::to_string(n), "");
        if (line.empty()) {
            return;
        }
        const FileCommandResult result =
            ExecuteFileCommand(ExpandPlaceholders(line, dirs.exeDir, dirs.tempDir, dirs.env));
        if (!result.ok) {
            ReportProblem(section + " line " + std::to_string(n), result.problem);
        }
    }
}

}  // namespace brevola
