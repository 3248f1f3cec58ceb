#pragma once
// The settings file (read only) and the profile file (read and written),
// both in INI form, and the lookup rules built on them.
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/IniStore.h"

namespace brevola {

// Default of a text setting that marks "key absent from the settings file".
inline constexpr const char* kAbsentKeyMarker = "##**@@";

class Settings {
public:
    // Values read through ReadSetting are cut to this many characters.
    static constexpr std::size_t kMaxValue = 1023;

    // Full path of the settings file; empty when none was given.
    std::string m_strSettingsFile;
    // Full path of the profile file.
    std::string m_pszProfileName;

    // Value of key in section of the settings file, def when the key is
    // missing, empty when there is no settings file (def is not used then).
    std::string ReadSetting(const std::string& section, const std::string& key,
                            const std::string& def) const;

    // The profile file, with the rules of the Win32 profile functions.
    int GetProfileInt(const std::string& section, const std::string& key, int def) const;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def = std::string()) const;
    // GetProfileString of several keys of one section, read at once.
    std::vector<std::string> GetProfileStrings(const std::string& section,
                                               const std::vector<std::string>& keys,
                                               const std::string& def = std::string()) const;
    bool WriteProfileInt(const std::string& section, const std::string& key, int value) const;
    // No value deletes the key.
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::optional<std::string>& value) const;
    // Several changes of the profile file in one rewrite (none when they
    // change nothing); false when the file could not be written.
    bool WriteProfileChanges(const std::vector<IniChange>& changes) const;
    // The same with changes computed from the profile as the write finds it
    // (under its lock, so no other instance writes in between).
    bool UpdateProfile(
        const std::function<std::vector<IniChange>(const IniSnapshot&)>& changesFor) const;

    // Integer setting: the settings file's value read with atoi when it is
    // not empty, else the profile file's value (or def).
    int ReadIntSetting(const std::string& section, const std::string& key, int def) const;
    // Text setting with profile fallback: settings file, else profile file.
    std::string ReadTextSetting(const std::string& section, const std::string& key) const;
    // Text setting with the absent-key marker: the settings file's value,
    // even when empty; the profile file only when the key is absent there.
    std::string ReadMarkedSetting(const std::string& section, const std::string& key) const;
};

// Reads an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup ProcessEnvironment();

// Chooses the per-user profile file for the executable at exePath and
// creates its directory: $U3_APP_DATA_PATH/NAME.ini, else
// $APPDATA/NAME/NAME.ini, else $XDG_CONFIG_HOME/NAME/NAME.ini (default
// ~/.config/NAME/NAME.ini). NAME is the executable's base name. Returns the
// directories it created, outermost first.
std::vector<std::string> LocateProfileFile(Settings& settings, const std::string& exePath,
                                           const EnvLookup& env = ProcessEnvironment());

// A profile value read as GetProfileInt reads it; def for none or an
// empty one.
int ProfileIntValue(const std::optional<std::string>& value, int def);

// A number read as the C library's atoi reads it (leading white space, one
// sign, decimal digits up to the first other character), except that a
// value beyond the int range gives INT_MAX or INT_MIN: glibc's atoi would
// cut the long it reads to int, with a different value.
int AtoiClamped(std::string_view text);

}  // namespace brevola
