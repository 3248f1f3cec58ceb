#include "app/Settings.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "app/Problems.h"
#include "app/Util.h"
#include "platform/Account.h"
#include "platform/IniStore.h"
#include "platform/Utf8.h"

namespace brevola {
namespace {

// A default loses its trailing blanks, as with the Win32 profile functions.
std::string DefaultValue(const std::string& def)
{
    std::size_t end = def.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : def.substr(0, end + 1);
}

// An integer value as GetPrivateProfileInt reads it: leading blanks, one
// sign, "0x" (lower case) for hexadecimal, digits up to the first other
// character, wrapping modulo 2^32.
int ParseProfileInt(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint32_t result = 0;
    if (i + 1 < s.size() && s[i] == '0' && s[i + 1] == 'x') {
        for (i += 2; i < s.size(); ++i) {
            char c = s[i];
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                break;
            result = result * 16u + digit;
        }
    } else {
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            result = result * 10u + static_cast<std::uint32_t>(s[i] - '0');
    }
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);  // two's complement: modulo 2^32
}

// Creates dir and its missing parents; failures are left to the first
// write of the profile file, which then fails silently. The directories
// hold per-user data and are created for the user alone.
// Creates dir and the directories above it that are missing; the ones it
// created are appended to created, outermost first.
void CreateDirectories(const std::string& dir, std::vector<std::string>& created)
{
    auto make = [&](const std::string& path) {
        if (::mkdir(path.c_str(), 0700) == 0)
            created.push_back(path);
    };
    for (std::size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1))
        make(dir.substr(0, pos));
    make(dir);
}

std::string HomeDirectory(const EnvLookup& env)
{
    if (auto home = env("HOME"); home && !home->empty())
        return *home;
    const std::optional<AccountEntry> account = AccountById(::getuid());
    return account ? account->home : std::string();
}

}  // namespace

std::string Settings::ReadSetting(const std::string& section, const std::string& key,
                                  const std::string& def) const
{
    if (m_strSettingsFile.empty())
        return std::string();
    std::optional<std::string> value = IniReadValue(m_strSettingsFile, section, key);
    std::string text = value ? std::move(*value) : DefaultValue(def);
    text.resize(FirstUtf8Characters(text, kMaxValue).size());
    return text;
}

int Settings::GetProfileInt(const std::string& section, const std::string& key, int def) const
{
    return ProfileIntValue(IniReadValue(m_pszProfileName, section, key), def);
}

int ProfileIntValue(const std::optional<std::string>& value, int def)
{
    if (!value || value->empty())
        return def;
    return ParseProfileInt(*value);
}

std::string Settings::GetProfileString(const std::string& section, const std::string& key,
                                       const std::string& def) const
{
    std::optional<std::string> value = IniReadValue(m_pszProfileName, section, key);
    return value ? std::move(*value) : DefaultValue(def);
}

std::vector<std::string> Settings::GetProfileStrings(const std::string& section,
                                                     const std::vector<std::string>& keys,
                                                     const std::string& def) const
{
    std::vector<std::optional<std::string>> read = IniReadValues(m_pszProfileName, section, keys);
    std::vector<std::string> values;
    values.reserve(read.size());
    for (std::optional<std::string>& value : read)
        values.push_back(value ? std::move(*value) : DefaultValue(def));
    return values;
}

bool Settings::WriteProfileInt(const std::string& section, const std::string& key, int value) const
{
    return WriteProfileChanges({IniChange{section, key, std::to_string(value)}});
}

bool Settings::WriteProfileString(const std::string& section, const std::string& key,
                                  const std::optional<std::string>& value) const
{
    return WriteProfileChanges({IniChange{section, key, value}});
}

bool Settings::WriteProfileChanges(const std::vector<IniChange>& changes) const
{
    return UpdateProfile([&](const IniSnapshot&) { return changes; });
}

bool Settings::UpdateProfile(
    const std::function<std::vector<IniChange>(const IniSnapshot&)>& changesFor) const
{
    if (IniUpdateValues(m_pszProfileName, changesFor))
        return true;
    // The program goes on; whoever runs it finds the reason in the log of
    // the session (once per file and run).
    ReportProfileWriteFailure(m_pszProfileName, IniLastError().code, IniLastError().reason);
    return false;
}

int Settings::ReadIntSetting(const std::string& section, const std::string& key, int def) const
{
    std::string s = ReadSetting(section, key, "");
    if (!s.empty())
        return AtoiClamped(s);
    return GetProfileInt(section, key, def);
}

std::string Settings::ReadTextSetting(const std::string& section, const std::string& key) const
{
    std::string s = ReadSetting(section, key, "");
    if (s.empty())
        s = GetProfileString(section, key);
    return s;
}

std::string Settings::ReadMarkedSetting(const std::string& section, const std::string& key) const
{
    std::string s = ReadSetting(section, key, kAbsentKeyMarker);
    if (s == kAbsentKeyMarker)
        s = GetProfileString(section, key);
    return s;
}

EnvLookup ProcessEnvironment()
{
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    };
}

// Environment values are taken in full, whatever their length: paths on
// Linux may be far longer than 260 characters, and a cut value would name
// a different directory. A path the file system cannot take makes the
// directory creation and later the profile writes fail silently.
std::vector<std::string> LocateProfileFile(Settings& settings, const std::string& exePath,
                                           const EnvLookup& env)
{
    std::vector<std::string> created;
    // Only the file name matters; splitting it alone keeps a long directory
    // from emptying the parts.
    std::size_t slash = exePath.find_last_of("/\\");
    CUtil parts;
    parts.Split(slash == std::string::npos ? std::string_view(exePath)
                                           : std::string_view(exePath).substr(slash + 1));
    const std::string name = parts.m_strFName;

    if (auto u3 = env("U3_APP_DATA_PATH"); u3 && !u3->empty()) {
        if (::mkdir(u3->c_str(), 0700) == 0)
            created.push_back(*u3);
        settings.m_pszProfileName = *u3 + "/" + name + ".ini";
        return created;
    }
    if (auto appData = env("APPDATA"); appData && !appData->empty()) {
        const std::string dir = *appData + "/" + name;
        if (::mkdir(dir.c_str(), 0700) == 0)
            created.push_back(dir);
        settings.m_pszProfileName = dir + "/" + name + ".ini";
        return created;
    }
    std::string base;
    // Relative values of XDG_CONFIG_HOME are invalid and ignored.
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
        base = *xdg;
    else
        base = HomeDirectory(env) + "/.config";
    const std::string dir = base + "/" + name;
    CreateDirectories(dir, created);
    settings.m_pszProfileName = dir + "/" + name + ".ini";
    return created;
}

int AtoiClamped(std::string_view text)
{
    std::size_t i = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        result = result * 10 + (text[i] - '0');
        if (result >= limit) {
            result = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -result : result);
}

}  // namespace brevola
