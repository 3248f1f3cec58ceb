#pragma once
// The "Init" and "Exit" lists of file operations.
#include <atomic>
#include <optional>
#include <string>

#include "app/Settings.h"

namespace brevola {

struct PlaceholderDirs {
    std::string exeDir;
    std::string tempDir;
};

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

// Performs one command on the file system; false on failure or an unknown
// command. Configured '\' separators become '/'.
bool RunFileCommand(const std::string& line);

// Runs the lines "1", "2", ... of section until the first empty one, each
// after placeholder expansion; failures are skipped silently. stop, when
// given and set, ends the list between two lines.
void RunCommandList(const Settings& settings, const PlaceholderDirs& dirs,
                    const std::string& section, const std::atomic<bool>* stop = nullptr);

}  // namespace brevola
