#pragma once
// The "Init" and "Exit" lists of file operations.
#include <atomic>
#include <optional>
#include <string>

#include "app/Placeholders.h"
#include "app/Settings.h"

namespace brevola {

// One command line taken apart: "Copy source#destination", "Delete path",
// "MkDir path", "RmDir path". The command word is matched in any case and
// must be followed by exactly one blank; the operands are trimmed.
struct FileCommand {
    enum class Kind { Copy, Delete, MkDir, RmDir };
    Kind kind = Kind::Copy;
    std::string path;         // source for Copy
    std::string destination;  // Copy only
};

// nullopt: no recognised command (also a "Copy " line without '#').
std::optional<FileCommand> ParseFileCommand(const std::string& line);

// The outcome of one command line. On failure, problem says what failed
// and why, as one line: "MkDir /x/y: No such file or directory",
// "Copy /a to /b: /b: Permission denied", "no command: Move a#b".
struct FileCommandResult {
    bool ok = false;
    std::string problem;
};

// Performs one command on the file system. Configured '\' separators
// become '/'. Running as root, a path that another user could redirect is
// refused.
FileCommandResult ExecuteFileCommand(const std::string& line);

// The same, answering only whether it succeeded (false also for an
// unknown command).
bool RunFileCommand(const std::string& line);

// Runs the lines "1", "2", ... of section until the first empty one, each
// after placeholder expansion. A line that fails does not stop the list;
// it is reported as one line on standard error, "brevola: <section> line
// <n>: <problem>". stop, when given and set, ends the list between two
// lines.
void RunCommandList(const Settings& settings, const ExpansionContext& dirs,
                    const std::string& section, const std::atomic<bool>* stop = nullptr);

}  // namespace brevola
