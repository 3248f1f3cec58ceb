#pragma once
// Expansion of %PathExe%, %PathTemp% and %NAME% environment references.
#include <string>
#include <string_view>

#include "app/Settings.h"

namespace brevola {

// A result never grows past this many characters, and the environment
// pass restarts at most kMaxEnvironmentPasses times, so a variable that
// refers to itself ends quickly.
inline constexpr std::size_t kMaxExpandedLength = 32768;
inline constexpr int kMaxEnvironmentPasses = 1000;

// Where %PathExe%, %PathTemp% and environment references point.
struct ExpansionContext {
    std::string exeDir;
    std::string tempDir;
    EnvLookup env = ProcessEnvironment();
};

std::string ExpandPlaceholders(std::string_view text, const std::string& exeDir,
                               const std::string& tempDir,
                               const EnvLookup& env = ProcessEnvironment());

void ExpandEnvironmentReferences(std::string& s, const EnvLookup& env = ProcessEnvironment());

}  // namespace brevola
