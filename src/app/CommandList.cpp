#include "app/CommandList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/Placeholders.h"
#include "app/Util.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"

namespace brevola {

static std::string Trim(std::string_view s) {
    const char* ws = " \t\n\v\f\r";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    const std::size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::optional<FileCommand> ParseFileCommand(const std::string& line) {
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

// Copies everything that is left to read from in to out.
bool CopyContent(int in, int out) {
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            return false;
        }
    }
}

// Overwrites an existing, writable destination with the content of in.
bool CopyInPlace(int in, const std::string& destination) {
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    return out.get() >= 0 && CopyContent(in, out.get()) && out.Close();
}

// Copies source over destination. A destination that exists without write
// permission for its owner is read-only and is not replaced (also when the
// program runs as root). The copy goes to a temporary file beside the
// destination first, so a failed copy never leaves half a file behind.
bool CopyFile(const std::string& source, const std::string& destination) {
    struct stat src {};
    if (::stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) {
        return false;
    }
    struct stat dst {};
    if (::stat(destination.c_str(), &dst) == 0 && (!S_ISREG(dst.st_mode) || !IsReplaceable(destination, dst))) {
        return false;
    }
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        return false;
    }
    ReplacementFile out(destination, 0600);
    if (!out.valid()) {
        // No temporary file beside it (a directory we may not write in):
        // a writable existing destination is overwritten in place.
        const int error = out.error();
        return (error == EACCES || error == EPERM || error == EROFS) && CopyInPlace(in.get(), destination);
    }
    // Permission bits only: a copy made by a program running as root must
    // never carry the set-user-ID or set-group-ID bit of its source.
    return CopyContent(in.get(), out.get()) && ::fchmod(out.get(), src.st_mode & 0777) == 0 && out.Commit();
}

// Makes the file writable for its owner (the read-only attribute is
// cleared), then deletes it.
bool DeleteFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    }
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

bool RunFileCommand(const std::string& line) {
    const std::optional<FileCommand> cmd = ParseFileCommand(line);
    if (!cmd) {
        return false;
    }
    const std::string path = ToSystemPath(cmd->path);
    if (path.empty()) {
        return false;
    }
    switch (cmd->kind) {
        case FileCommand::Kind::Copy: {
            const std::string destination = ToSystemPath(cmd->destination);
            return !destination.empty() && CopyFile(path, destination);
        }
        case FileCommand::Kind::Delete:
            return DeleteFile(path);
        case FileCommand::Kind::MkDir:
            return ::mkdir(path.c_str(), 0777) == 0;
        case FileCommand::Kind::RmDir:
            return ::rmdir(path.c_str()) == 0;
    }
    return false;
}

void RunCommandList(const Settings& settings, const PlaceholderDirs& dirs,
                    const std::string& section, const std::atomic<bool>* stop) {
    for (unsigned long n = 1;; ++n) {
        if (stop != nullptr && stop->load()) {
            return;
        }
        const std::string line = settings.ReadSetting(section, std::to_string(n), "");
        if (line.empty()) {
            return;
        }
        RunFileCommand(ExpandPlaceholders(line, dirs.exeDir, dirs.tempDir));
    }
}

}  // namespace brevola
