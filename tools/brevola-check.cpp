// brevola-check: checks a Brevola settings file, or tells what Brevola
// would do with given addresses, without starting or opening anything.
//
//   brevola-check [--json] [--profile FILE] SETTINGS [ADDRESS ...]
//
// Without addresses every program definition, the "Init" and "Exit" lists,
// the extension list and the "Allgemein" values are checked; each finding
// is one line "error: [section] key: text" (or "warning:", "info:").
// With addresses each address gives one line with the action Brevola would
// take. --json writes one JSON object per line instead.
//
// %PathExe% stands for the directory of this tool (install it beside
// brevola). Without --profile no profile file is consulted.
//
// Exit status: 0 no errors (warnings allowed), 1 errors found, 2 the
// settings file cannot be read or the call is wrong.
// Passwords are never printed.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/BrevolaApp.h"
#include "app/CommandList.h"
#include "app/Placeholders.h"
#include "app/Settings.h"
#include "app/Util.h"
#include "browse/LinkDecision.h"
#include "browse/ProgramDefinition.h"
#include "platform/Desktop.h"
#include "platform/IniStore.h"
#include "platform/SearchPath.h"

using namespace brevola;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitUnusable = 2;

// ---------------------------------------------------------------- JSON --

// Valid UTF-8 sequences pass; quotes, backslashes and control characters
// are escaped; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string JsonString(std::string_view s)
{
    std::string out = "\"";
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // Length and lowest code point of the sequence this lead byte starts.
        std::size_t len = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; min = 0x80; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; min = 0x800; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; min = 0x10000; cp = c & 0x07; }
        bool valid = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

// --------------------------------------------------------- findings --

enum class Level { Error, Warning, Info };

class Report {
public:
    explicit Report(bool json) : m_json(json) {}

    void Add(Level level, const std::string& section, const std::string& key,
             const std::string& text)
    {
        if (level == Level::Error) ++m_errors;
        const char* name = level == Level::Error ? "error" : level == Level::Warning ? "warning"
                                                                                    : "info";
        if (m_json) {
            std::cout << "{\"level\":" << JsonString(name) << ",\"section\":" << JsonString(section)
                      << ",\"key\":" << JsonString(key) << ",\"message\":" << JsonString(text)
                      << "}\n";
        } else {
            std::cout << name << ": [" << section << "]";
            if (!key.empty()) std::cout << ' ' << key;
            std::cout << ": " << text << '\n';
        }
    }
    int Errors() const { return m_errors; }

private:
    bool m_json;
    int m_errors = 0;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// ------------------------------------------------- section structure --

// The sections of the settings file in file order, each with its key names
// and marked when a section of its name comes earlier.
struct IniSection {
    std::string name;
    std::vector<std::string> keys;
    bool duplicate = false;  // a later section of a name already seen
};

std::vector<IniSection> MarkDuplicates(const std::vector<IniSectionKeys>& listed)
{
    std::vector<IniSection> sections;
    for (const IniSectionKeys& l : listed) {
        IniSection section{l.name, l.keys};
        for (const IniSection& s : sections)
            if (EqualsNoCase(s.name, l.name)) section.duplicate = true;
        sections.push_back(std::move(section));
    }
    return sections;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, std::string_view name)
{
    for (const IniSection& s : sections)
        if (!s.duplicate && EqualsNoCase(s.name, name)) return &s;
    return nullptr;
}

// ------------------------------------------------------------ checks --

// atoi accepts leading white space, one sign and digits; a value that is
// not exactly that reads as something other than what it says.
bool IsDecimalNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CheckProgramSection(Report& report, const Settings& settings, const ExpansionContext& ctx,
                         const std::string& section)
{
    ProgramDefinition def;
    if (!ReadProgramDefinition(settings, ctx, section, def)) {
        report.Add(Level::Warning, section, "",
                   "neither Programm nor Parameter is set: the link does nothing");
        return;
    }
    LinkDecision d = DecideProgramStart(def, ctx);

    if (!def.Flags.empty() && !IsDecimalNumber(def.Flags))
        report.Add(Level::Error, section, "Flags",
                   Quoted(def.Flags) + " is not a decimal number; it reads as " +
                       std::to_string(FlagsValue(def.Flags)));

    const std::string program = d.program;
    if (program.empty()) {
        report.Add(Level::Error, section, "Programm",
                   "empty: only Parameter is set, so nothing can be started");
    } else if (d.way == StartWay::Direct || d.way == StartWay::Logon) {
        report.Add(Level::Info, section, "Programm",
                   "started directly: " + d.program +
                       (d.way == StartWay::Logon ? " (as user " + d.user + ")" : ""));
    } else if (HasUriScheme(def.Programm) && !PathExists(program)) {
        report.Add(Level::Info, section, "Programm",
                   "address opened with its default application: " + program);
    } else if (program.find('/') == std::string::npos && !PathExists(program) &&
               !FindProgramOnPath(program, ctx.env("PATH"))) {
        report.Add(Level::Error, section, "Programm",
                   "not found: " + Quoted(program) + " is no program on $PATH");
    } else if (program.find('/') != std::string::npos && !PathExists(program)) {
        report.Add(Level::Error, section, "Programm", "not found: " + program);
    } else if (d.way == StartWay::Runas) {
        report.Add(Level::Info, section, "Programm", "started elevated: " + program);
    } else {
        report.Add(Level::Info, section, "Programm",
                   "opened with its default application: " + program);
    }

    if (!def.Arbeitsverzeichnis.empty()) {
        const std::string dir = ToSystemPath(def.Arbeitsverzeichnis);
        if (!IsDirectory(dir))
            report.Add(Level::Error, section, "Arbeitsverzeichnis", "no such directory: " + dir);
    }

    if (!def.User.empty()) {
        if (d.way == StartWay::Shell || d.way == StartWay::Runas)
            report.Add(Level::Warning, section, "User",
                       "ignored: the program is not started directly (Flags bit 0 or no native "
                       "program)");
        else if (def.Password.empty())
            report.Add(Level::Warning, section, "User",
                       "set without Password: the logon will most likely fail");
    } else if (!def.Password.empty()) {
        report.Add(Level::Warning, section, "Password", "set without User: it is never used");
    }
}

void CheckCommandList(Report& report, const Settings& settings, const ExpansionContext& ctx,
                      const std::vector<IniSection>& sections, const std::string& section)
{
    std::set<std::string> run;
    int n = 1;
    for (;; ++n) {
        const std::string key = std::to_string(n);
        std::string line = settings.ReadSetting(section, key, "");
        if (line.empty()) break;
        run.insert(key);
        std::string expanded = ExpandPlaceholders(line, ctx.exeDir, ctx.tempDir, ctx.env);
        if (ParseFileCommand(expanded)) continue;
        if (StartsWithNoCase(expanded, "Copy "))
            report.Add(Level::Error, section, key,
                       Quoted(line) + ": \"Copy \" needs source#destination");
        else
            report.Add(Level::Error, section, key,
                       Quoted(line) +
                           ": no command (\"Copy \", \"Delete \", \"MkDir \" or \"RmDir \" "
                           "followed by exactly one blank)");
    }
    const IniSection* s = FindSection(sections, section);
    if (s == nullptr) return;
    for (const std::string& key : s->keys) {
        bool ran = false;
        for (const std::string& r : run)
            if (EqualsNoCase(r, key)) ran = true;
        if (ran) continue;
        if (key == std::to_string(n))
            report.Add(Level::Warning, section, key, "empty: the list ends here");
        else
            report.Add(Level::Warning, section, key,
                       "never runs: the list ends at the missing or empty key " +
                           std::to_string(n));
    }
}

void CheckExtensionList(Report& report, const Settings& settings)
{
    const std::string fromSettings = settings.ReadSetting("Ext", "Ext", "");
    std::vector<std::string> list;
    LoadExtensionList(list, true, settings);
    if (list.empty()) {
        report.Add(Level::Info, "Ext", "Ext", "empty: no document is opened outside the pane");
        return;
    }
    std::string shown;
    for (const std::string& e : list) shown += (shown.empty() ? "" : " ") + Quoted(e);
    report.Add(Level::Info, "Ext", "Ext",
               std::string(fromSettings.empty() ? "from the profile file: " : "") + shown);
    std::set<std::string> seen;
    for (const std::string& e : list) {
        if (e.find_first_of(" \t") != std::string::npos)
            report.Add(Level::Warning, "Ext", "Ext",
                       "entry " + Quoted(e) + " contains white space and matches no address");
        else if (e.find_first_of("./\\", 1) != std::string::npos)
            report.Add(Level::Warning, "Ext", "Ext",
                       "entry " + Quoted(e) +
                           " can never match: an extension is the text after the last '.'");
        if (!seen.insert(LowerAscii(e)).second)
            report.Add(Level::Warning, "Ext", "Ext", "entry " + Quoted(e) + " is listed twice");
    }
}

void CheckGeneralValues(Report& report, const Settings& settings)
{
    for (const char* key : {"Darstellung", "Vollbild", "Randlos", "MitAdressenZeile"}) {
        const std::string value = settings.ReadSetting("Allgemein", key, "");
        if (!value.empty() && !IsDecimalNumber(value))
            report.Add(Level::Error, "Allgemein", key,
                       Quoted(value) + " is not a decimal number; it reads as " +
                           std::to_string(AtoiClamped(value)));
    }
}

int CheckSettings(Report& report, const Settings& settings, const ExpansionContext& ctx,
                  const std::vector<IniSectionKeys>& listed)
{
    const std::vector<IniSection> sections = MarkDuplicates(listed);
    for (const IniSection& s : sections) {
        if (s.duplicate)
            report.Add(Level::Warning, s.name, "",
                       "a section of this name comes earlier: this one is never read");
    }
    for (const IniSection& s : sections) {
        if (!s.duplicate && StartsWithNoCase(s.name, "prog:"))
            CheckProgramSection(report, settings, ctx, s.name);
    }
    CheckCommandList(report, settings, ctx, sections, "Init");
    CheckCommandList(report, settings, ctx, sections, "Exit");
    CheckExtensionList(report, settings);
    CheckGeneralValues(report, settings);
    return report.Errors() > 0 ? kExitErrors : kExitOk;
}

// --------------------------------------------------------- addresses --

void PrintDecision(const std::string& address, const LinkDecision& d, bool json)
{
    const bool program = d.action == LinkAction::Program;
    if (json) {
        std::ostringstream o;
        o << "{\"address\":" << JsonString(address)
          << ",\"action\":" << JsonString(ActionName(d.action));
        if (program) {
            o << ",\"way\":" << JsonString(WayName(d.way))
              << ",\"program\":" << JsonString(d.program)
              << ",\"parameters\":" << JsonString(d.parameters)
              << ",\"directory\":" << JsonString(d.directory);
            if (d.way == StartWay::Logon) o << ",\"user\":" << JsonString(d.user);
        }
        if (d.action == LinkAction::Open) o << ",\"file\":" << JsonString(d.file);
        o << "}\n";
        std::cout << o.str();
        return;
    }
    std::cout << address << ": " << ActionName(d.action);
    if (program) {
        std::cout << " (" << WayName(d.way) << ") program=" << Quoted(d.program)
                  << " parameters=" << Quoted(d.parameters)
                  << " directory=" << Quoted(d.directory);
        if (d.way == StartWay::Logon) std::cout << " user=" << Quoted(d.user);
    }
    if (d.action == LinkAction::Open) std::cout << " file=" << Quoted(d.file);
    std::cout << '\n';
}

int Usage(const std::string& problem)
{
    std::cerr << "brevola-check: " << problem << "\n"
              << "usage: brevola-check [--json] [--profile FILE] SETTINGS [ADDRESS ...]\n";
    return kExitUnusable;
}

std::string DirectoryOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    bool json = false;
    std::optional<std::string> profile;
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--profile") {
            if (i + 1 >= argc) return Usage("--profile needs a file");
            profile = argv[++i];
        } else if (options && arg.rfind("--profile=", 0) == 0) {
            profile = arg.substr(10);
        } else if (options && arg.size() > 1 && arg[0] == '-' && positional.empty()) {
            return Usage("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) return Usage("no settings file given");

    const std::string settingsFile = positional.front();
    const std::optional<std::vector<IniSectionKeys>> listed = IniListSections(settingsFile);
    if (!listed) {
        std::cerr << "brevola-check: cannot read the settings file " << settingsFile << "\n";
        return kExitUnusable;
    }

    Settings settings;
    settings.m_strSettingsFile = settingsFile;
    settings.m_pszProfileName = profile.value_or(std::string());
    ExpansionContext ctx{DirectoryOf(CurrentExecutablePath()), TemporaryDirectory(),
                         ProcessEnvironment()};

    if (positional.size() > 1) {
        for (std::size_t i = 1; i < positional.size(); ++i)
            PrintDecision(positional[i], DecideLink(positional[i], settings, ctx), json);
        return kExitOk;
    }
    Report report(json);
    return CheckSettings(report, settings, ctx, *listed);
}
