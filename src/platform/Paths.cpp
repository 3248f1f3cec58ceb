/*
 * Splits colon-separated search paths and resolves program names against them. SearchPathEntries
 * cuts the list at each colon, and ForEachPathEntry turns empty entries into the current
 * directory. SearchPath accepts any existing file, looking in the program's directory, then the
 * current one, then the list; FindProgramOnPath looks only in the list and accepts only an
 * executable regular file. IsNativeProgram uses the process's PATH.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace brevola {

namespace {

// The longest current directory asked for.
constexpr std::size_t kMaxDirectoryBuffer = std::size_t{1} << 20;

// An empty dir leaves the name unchanged, and a trailing slash is not doubled: "/usr/" and "ls"
// give "/usr/ls".
std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// Calls visit(dir) for every entry of a search path until it returns true;
// an empty entry is the current directory (skipped when that cannot be
// determined).
template <typename Visit>
bool ForEachPathEntry(const std::string& list, Visit visit)
{
    for (std::string& entry : SearchPathEntries(list)) {
        // An entry that stays empty because the current directory cannot be read is skipped at the
        // next step.
        if (entry.empty())
            entry = CurrentDirectory();
        if (!entry.empty() && visit(entry))
            return true;
    }
    return false;
}

}  // namespace

std::string CurrentDirectory()
{
    // Starts at 4096 bytes and doubles on ERANGE (8192, 16384, and so on) until the limit of 1 MiB
    // is reached.
    std::string buffer(4096, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        const int error = errno;
        // On any other error, or at the limit, returns an empty string with getcwd's errno kept;
        // the swap also gives up the buffer's memory.
        if (error != ERANGE || buffer.size() >= kMaxDirectoryBuffer) {
            std::string().swap(buffer);
            errno = error;
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the string at the terminating NUL that getcwd wrote.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

bool HasUriScheme(std::string_view target)
{
    if (target.empty() || !std::isalpha(static_cast<unsigned char>(target[0])))
        return false;
    std::size_t i = 0;
    while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) ||
                                 target[i] == '+' || target[i] == '-' || target[i] == '.'))
        ++i;
    return i >= 2 && i < target.size() && target[i] == ':';
}

bool PathExists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> ProcessSearchPath()
{
    const char* value = std::getenv("PATH");
    // Keeps an unset PATH (nullopt) apart from an empty one.
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// "a::b" gives "a", "", "b"; an empty list gives one empty entry, and a trailing colon gives an
// empty last entry.
std::vector<std::string> SearchPathEntries(std::string_view list)
{
    std::vector<std::string> entries;
    for (;;) {
        const std::size_t colon = list.find(':');
        entries.emplace_back(list.substr(0, colon));
        if (colon == std::string_view::npos)
            return entries;
        list.remove_prefix(colon + 1);
    }
}

std::optional<std::string> SearchPath(const std::string& name, const std::string& exeDir,
                                      const std::optional<std::string>& pathVar)
{
    // Only bare names are searched; a name containing '/' gives nullopt.
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    if (!exeDir.empty()) {
        std::string candidate = JoinPath(exeDir, name);
        if (PathExists(candidate))
            return candidate;
    }
    std::string cwd = CurrentDirectory();
    if (!cwd.empty()) {
        std::string candidate = JoinPath(cwd, name);
        if (PathExists(candidate))
            return candidate;
    }
    std::optional<std::string> found;
    // An empty PATH value searches nothing, not even the current directory.
    if (pathVar && !pathVar->empty()) {
        ForEachPathEntry(*pathVar, [&](const std::string& dir) {
            std::string candidate = JoinPath(dir, name);
            if (!PathExists(candidate))
                return false;
            found = candidate;
            return true;
        });
    }
    return found;
}

std::optional<std::string> FindProgramOnPath(const std::string& name,
                                             const std::optional<std::string>& pathVar)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    if (!pathVar || pathVar->empty())
        return std::nullopt;
    std::optional<std::string> found;
    ForEachPathEntry(*pathVar, [&](const std::string& dir) {
        std::string candidate = JoinPath(dir, name);
        // A match that is not an executable regular file is passed over and the search goes on to
        // the next entry.
        if (!IsExecutableFile(candidate))
            return false;
        found = candidate;
        return true;
    });
    return found;
}

bool IsNativeProgram(const std::string& program)
{
    // A name with '/' is checked as given (relative to the current directory when it does not
    // start with '/'), without any search.
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program);
    return FindProgramOnPath(program, ProcessSearchPath()).has_value();
}

}  // namespace brevola
