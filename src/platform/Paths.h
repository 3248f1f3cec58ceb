#pragma once
// Paths: the current directory, telling an address from a path, whether
// something exists under a path, and looking files and programs up along a
// search path such as $PATH the way a program link does.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

// The current directory as an absolute path; empty when it cannot be
// determined (removed, or too long), with errno telling why.
std::string CurrentDirectory();

// True when target begins with a URI scheme of at least two characters
// ("https:", "mailto:"); a drive such as "C:" is no scheme.
bool HasUriScheme(std::string_view target);

// Whether anything exists under the path (file, directory, ...).
bool PathExists(const std::string& path);

// A regular file (symbolic links followed) that the caller may execute.
bool IsExecutableFile(const std::string& path);

// The process's $PATH; nullopt when it is not set.
std::optional<std::string> ProcessSearchPath();

// The directories of a colon-separated search path, in order: n colons
// give n + 1 entries. An empty entry (from a leading, trailing or doubled
// colon, or the empty list) stays empty; it stands for the current
// directory.
std::vector<std::string> SearchPathEntries(std::string_view list);

// Looks up a bare file name in the executable's directory, the current
// directory and then each directory of pathVar (colon-separated; an empty
// entry is the current directory). Returns the full path of the first
// existing entry, nullopt when there is none or the name is empty or
// contains '/'.
std::optional<std::string> SearchPath(const std::string& name, const std::string& exeDir,
                                      const std::optional<std::string>& pathVar);

// Whether program names a native program: a path with '/' must be an
// executable file; a name without '/' is looked up on $PATH and the first
// executable file there counts.
bool IsNativeProgram(const std::string& program);
// The executable file that a name without '/' finds on pathVar (an empty
// entry is the current directory); nullopt when there is none, the name is
// empty or contains '/', or pathVar is unset or empty.
std::optional<std::string> FindProgramOnPath(const std::string& name,
                                             const std::optional<std::string>& pathVar);

}  // namespace brevola
