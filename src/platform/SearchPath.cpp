/*
 * Finds files and programs by name. JoinPath builds the candidates, while CurrentDirectory and the
 * $PATH reader supply the directories. ForEachPathEntry walks a colon-separated list, turns an
 * empty entry into the current directory and stops at the first candidate its callback accepts.
 * SearchPath accepts any existing entry, FindProgramOnPath only an executable regular file.
 */
#include "platform/SearchPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace brevola {

namespace {

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    // Avoids a doubled slash: "/" and "ls" give "/ls", and an empty dir leaves the name relative.
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string CurrentDirectory()
{
    std::string buf(4096, '\0');
    // The buffer doubles on ERANGE, starting from 4096 bytes. Once a 2 MiB buffer is too small,
    // its size exceeds 1 MiB and the empty string is returned, with errno left by getcwd.
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
    // Cuts off the unused NUL padding, leaving the path at its own length.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

std::optional<std::string> ProcessPathVariable()
{
    const char* value = std::getenv("PATH");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Calls visit(dir) for every entry of a colon-separated list until it
// returns true; an empty entry is the current directory.
template <typename Visit>
bool ForEachPathEntry(const std::string& list, Visit visit)
{
    std::string_view rest(list);
    for (;;) {
        std::size_t colon = rest.find(':');
        std::string entry(rest.substr(0, colon));
        // "/bin::/usr/bin" visits /bin, the current directory and /usr/bin; an entry is skipped
        // when the current directory cannot be determined.
        if (entry.empty()) entry = CurrentDirectory();
        if (!entry.empty() && visit(entry)) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

bool PathExists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st{};
    // stat follows symbolic links, so a link to an executable regular file counts; access with
    // X_OK checks against the real user and group IDs.
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> SearchPath(const std::string& name, const std::string& exeDir,
                                      const std::optional<std::string>& pathVar)
{
    // A name containing a slash is already a path, so there is nothing to search for.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (!exeDir.empty()) {
        std::string candidate = JoinPath(exeDir, name);
        if (PathExists(candidate)) return candidate;
    }
    std::string cwd = CurrentDirectory();
    if (!cwd.empty()) {
        std::string candidate = JoinPath(cwd, name);
        if (PathExists(candidate)) return candidate;
    }
    std::optional<std::string> found;
    if (pathVar && !pathVar->empty()) {
        ForEachPathEntry(*pathVar, [&](const std::string& dir) {
            std::string candidate = JoinPath(dir, name);
            // Existence is enough here, unlike in FindProgramOnPath, so a directory or a
            // non-executable file of that name is returned too.
            if (!PathExists(candidate)) return false;
            found = candidate;
            return true;
        });
    }
    return found;
}

std::optional<std::string> SearchPath(const std::string& name, const std::string& exeDir)
{
    return SearchPath(name, exeDir, ProcessPathVariable());
}

std::optional<std::string> FindProgramOnPath(const std::string& name,
                                             const std::optional<std::string>& pathVar)
{
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (!pathVar || pathVar->empty()) return std::nullopt;
    std::optional<std::string> found;
    ForEachPathEntry(*pathVar, [&](const std::string& dir) {
        std::string candidate = JoinPath(dir, name);
        if (!IsExecutableFile(candidate)) return false;
        found = candidate;
        return true;
    });
    return found;
}

bool IsNativeProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos) return IsExecutableFile(program);
    return FindProgramOnPath(program, ProcessPathVariable()).has_value();
}

}  // namespace brevola
