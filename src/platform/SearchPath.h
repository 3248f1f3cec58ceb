#pragma once
// Looking files up the way a program link does, and telling native
// programs from documents.
#include <optional>
#include <string>

namespace brevola {

// Looks up a bare file name in the executable's directory, the current
// directory and then each directory of pathVar (colon-separated; an empty
// entry is the current directory). Returns the full path of the first
// existing entry, nullopt when there is none or the name is empty or
// contains '/'.
std::optional<std::string> SearchPath(const std::string& name, const std::string& exeDir,
                                      const std::optional<std::string>& pathVar);
// The same with the process's $PATH.
std::optional<std::string> SearchPath(const std::string& name, const std::string& exeDir);

// A regular file (symbolic links followed) that the caller may execute.
bool IsExecutableFile(const std::string& path);

// Whether program names a native program: a path with '/' must be an
// executable file; a name without '/' is looked up on $PATH and the first
// executable file there counts.
bool IsNativeProgram(const std::string& program);
// The executable file that a name without '/' finds on pathVar.
std::optional<std::string> FindProgramOnPath(const std::string& name,
                                             const std::optional<std::string>& pathVar);

// Whether anything exists under the path (file, directory, ...).
bool PathExists(const std::string& path);

}  // namespace brevola
