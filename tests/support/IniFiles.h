#pragma once
// Settings over real INI files: a settings file and a profile file in a
// temporary directory.
#include <optional>
#include <string>

#include "app/Settings.h"
#include "support/TempDir.h"

namespace brevola::test {

// Settings naming files in dir: the profile file, written with profileText,
// and the settings file, written with settingsText; nullopt means no
// settings file is in use.
inline Settings WriteIniFiles(const std::string& dir,
                              const std::optional<std::string>& settingsText,
                              const std::string& profileText)
{
    Settings settings;
    if (settingsText) {
        settings.m_strSettingsFile = dir + "/settings.ini";
        WriteFile(settings.m_strSettingsFile, *settingsText);
    }
    settings.m_pszProfileName = dir + "/profile.ini";
    WriteFile(settings.m_pszProfileName, profileText);
    return settings;
}

// A settings file and a profile file in a fresh temporary directory.
struct IniFiles {
    TempDir dir;
    Settings settings;

    explicit IniFiles(bool withSettingsFile = true)
    {
        settings.m_pszProfileName = ProfilePath();
        if (withSettingsFile)
            settings.m_strSettingsFile = SettingsPath();
    }
    std::string SettingsPath() const { return dir.file("settings.ini"); }
    std::string ProfilePath() const { return dir.file("profile.ini"); }
    void WriteSettings(const std::string& text) const { WriteFile(SettingsPath(), text); }
    void WriteProfile(const std::string& text) const { WriteFile(ProfilePath(), text); }
    std::string Profile() const { return ReadFile(ProfilePath()); }
};

}  // namespace brevola::test
