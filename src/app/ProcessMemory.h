#pragma once
// Keeping passwords out of core dumps and away from other processes of the
// same user: a process that is not dumpable writes no core file, and only
// root may attach to it or read its memory through /proc.
#include <string>

#include "app/Settings.h"

namespace brevola {

// Whether the process is to be made non-dumpable: when it runs as root
// (everything it reads may be another user's secret) or when its settings
// hold a password.
bool MustBeNonDumpable(bool runsAsRoot, bool settingsHoldPassword);

// Whether a "Password" key with a value stands in a "prog:" section of the
// settings file or the profile file (a program definition takes keys
// absent from the settings file from the profile file). Cheap: both files
// are listed once, no definition is read. A Password key that reads as
// empty is no password. One that only a repeated section of a name holds
// (reads never reach it) counts: its text is in the file all the same.
bool SettingsHoldPassword(const Settings& settings);

// Decides with the effective user and the settings, and makes the process
// non-dumpable when it must be. Returns whether it is non-dumpable now.
bool ProtectProcessMemory(const Settings& settings);

}  // namespace brevola
