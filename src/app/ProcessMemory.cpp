#include "app/ProcessMemory.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "app/Util.h"
#include "platform/IniStore.h"

namespace brevola {

namespace {

bool FileHoldsPassword(const std::string& file)
{
    if (file.empty()) {
        return false;
    }
    const std::optional<std::vector<IniSectionKeys>> sections = IniListSections(file);
    if (!sections) {
        return false;
    }
    for (const IniSectionKeys& section : *sections) {
        if (!StartsWithNoCase(section.name, "prog:")) {
            continue;
        }
        for (const std::string& key : section.keys) {
            if (!EqualsNoCase(key, "Password")) {
                continue;
            }
            // The first section of the name answers reads; when its key is
            // absent, the key stands in a later section of that name.
            const std::optional<std::string> value = IniReadValue(file, section.name, "Password");
            if (!value || !value->empty()) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool MustBeNonDumpable(bool runsAsRoot, bool settingsHoldPassword)
{
    return runsAsRoot || settingsHoldPassword;
}

bool SettingsHoldPassword(const Settings& settings)
{
    return FileHoldsPassword(settings.m_strSettingsFile) ||
           FileHoldsPassword(settings.m_pszProfileName);
}

bool ProtectProcessMemory(const Settings& settings)
{
    const bool runsAsRoot = ::geteuid() == 0;
    // The files are only looked at when the answer can change the outcome.
    const bool password = !runsAsRoot && SettingsHoldPassword(settings);
    if (MustBeNonDumpable(runsAsRoot, password)) {
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace brevola
