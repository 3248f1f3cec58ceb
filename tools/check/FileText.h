#pragma once
// Reading the whole text of a settings file for brevola-check.
#include <optional>
#include <string>

namespace brevola::check {

// The bytes of the regular file at path; nullopt with the reason in error
// when it cannot be read (missing, no access, a directory, a FIFO, ...).
// Opening never blocks.
std::optional<std::string> ReadRegularFile(const std::string& path, std::string& error);

}  // namespace brevola::check
