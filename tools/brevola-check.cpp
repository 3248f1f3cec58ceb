// brevola-check: checks a Brevola settings file, or tells what Brevola
// would do with given addresses, without starting or opening anything.
//
//   brevola-check [--json] [--profile FILE] [--exe-dir DIR] SETTINGS [ADDRESS ...]
//
// Without addresses every program definition, the "Init" and "Exit" lists,
// the extension list, the "Allgemein" values, the section and key names and
// the values Brevola reads are checked; each finding is one line
// "error: [section] key: text" (or "warning:", "info:"). With addresses
// each address gives one line with the action Brevola would take. --json
// writes one JSON object per line instead.
//
// %PathExe% stands for the directory of the brevola program this tool
// belongs to (or --exe-dir). Without --profile no profile file is
// consulted.
//
// Exit status: 0 no errors (warnings allowed), 1 errors found, 2 the
// settings file cannot be read or the call is wrong.
// Passwords are never printed.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/BrevolaApp.h"
#include "app/CommandList.h"
#include "app/Placeholders.h"
#include "app/Settings.h"
#include "app/Util.h"
#include "browse/LinkDecision.h"
#include "browse/ProgramDefinition.h"
#include "check/FileText.h"
#include "check/KnownNames.h"
#include "check/Report.h"
#include "check/ValueScan.h"
#include "platform/IniStore.h"
#include "platform/Paths.h"
#include "platform/Utf8.h"

#ifndef BREVOLA_VERSION
#error "BREVOLA_VERSION must name the project version"
#endif
#ifndef BREVOLA_BUILD_EXE_DIR
#error "BREVOLA_BUILD_EXE_DIR must name brevola's build directory relative to this tool's"
#endif

using namespace brevola;
using namespace brevola::check;

namespace {

// These exit statuses are the ones listed in the help text.
constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitUnusable = 2;

// The program whose directory %PathExe% stands for.
constexpr const char* kProgramName = "brevola";
// Where the build tree puts it, relative to this tool's directory.
constexpr const char* kBuildExeDir = BREVOLA_BUILD_EXE_DIR;

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// ------------------------------------------------- section structure --

// The sections of the settings file in file order, each with its key names
// and marked when a section of its name comes earlier.
struct IniSection {
    // Both references point into the IniSectionKeys list the Sections object was built from, so
    // that list must outlive it.
    const std::string& name;
    const std::vector<std::string>& keys;
    bool duplicate;  // a later section of a name already seen
};

// Indexes the sections by lower-case name. The first section of a name owns the index, which
// matches Find's promise of the section Brevola reads.
class Sections {
public:
    explicit Sections(const std::vector<IniSectionKeys>& listed)
    {
        m_sections.reserve(listed.size());
        m_first.reserve(listed.size());
        for (const IniSectionKeys& l : listed) {
            // emplace fails when the lower-case name is already in the map, so the earlier index
            // stays and this section is marked duplicate: "[Adressen]" followed by "[adressen]"
            // marks the second one.
            const bool duplicate = !m_first.emplace(LowerAscii(l.name), m_sections.size()).second;
            m_sections.push_back(IniSection{l.name, l.keys, duplicate});
        }
    }

    const std::vector<IniSection>& All() const { return m_sections; }

    // The section of that name that Brevola reads; nullptr when none.
    const IniSection* Find(std::string_view name) const
    {
        // The name is lower-cased here as well, so the lookup ignores ASCII letter case.
        auto it = m_first.find(LowerAscii(name));
        return it == m_first.end() ? nullptr : &m_sections[it->second];
    }

private:
    std::vector<IniSection> m_sections;                    // refers into the listing it was made of
    std::unordered_map<std::string, std::size_t> m_first;  // lower-case name -> index
};

// The keys of "Init" and "Exit" that run, as written.
using RunKeys = std::unordered_map<std::string, std::unordered_set<std::string>>;

// A path as compared with others: '/' separators, no trailing '/'.
std::string ComparablePath(std::string_view path)
{
    std::string p = ToSystemPath(path);
    // The size check keeps a lone "/" as the root, while "a/b//" becomes "a/b".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// Files and directories that the "Init" list creates before any program
// link can start (program links wait for the list), with the key of the
// line that creates each.
using CreatedPaths = std::unordered_map<std::string, std::string>;

// Keys are read as 1, 2, 3 and so on until the first missing or empty value. A line that is no
// file command is skipped without ending the list. Only MkDir paths and Copy destinations count,
// and emplace keeps the first key that names a path.
CreatedPaths PathsCreatedByInit(const Settings& settings, const ExpansionContext& ctx)
{
    CreatedPaths created;
    for (int n = 1;; ++n) {
        const std::string key = std::to_string(n);
        const std::string line = settings.ReadSetting("Init", key, "");
        if (line.empty())
            break;
        const std::optional<FileCommand> command =
            ParseFileCommand(ExpandPlaceholders(line, ctx.exeDir, ctx.tempDir, ctx.env));
        if (!command)
            continue;
        if (command->kind == FileCommand::Kind::MkDir)
            created.emplace(ComparablePath(command->path), key);
        else if (command->kind == FileCommand::Kind::Copy)
            created.emplace(ComparablePath(command->destination), key);
    }
    return created;
}

// The path is normalised the same way the map keys were, so "dir/" finds an entry stored as "dir".
const std::string* CreatedBy(const CreatedPaths& created, const std::string& path)
{
    auto it = created.find(ComparablePath(path));
    return it == created.end() ? nullptr : &it->second;
}

// ------------------------------------------------------------ checks --

// atoi accepts leading white space, one sign and digits; a value that is
// not exactly that reads as something other than what it says.
bool IsDecimalNumber(std::string_view s)
{
    // " -12" passes, while "+", "12a" and the empty string fail. Only blanks and tabs are skipped
    // as leading white space.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

bool IsDirectory(const std::string& path)
{
    // stat follows symbolic links, so a link to a directory counts as a directory.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the file system says about the paths the checks ask for, asked once
// for each path: a large file names the same programs and directories
// again and again.
class FileFacts {
public:
    // pathVar is the $PATH value that OnPath searches, as the expansion context gave it.
    explicit FileFacts(std::optional<std::string> pathVar)
        : m_pathVar(std::move(pathVar))
    {
    }

    bool Exists(const std::string& path) { return Ask(m_exists, path, PathExists); }
    // The "::" picks the free function above rather than this member, which would otherwise call
    // itself.
    bool IsDirectory(const std::string& path) { return Ask(m_directories, path, ::IsDirectory); }
    bool IsExecutable(const std::string& path)
    {
        return Ask(m_executables, path, IsExecutableFile);
    }
    // A name without '/' that names a program on $PATH.
    bool OnPath(const std::string& name)
    {
        return Ask(m_onPath, name, [this](const std::string& n) {
            return FindProgramOnPath(n, m_pathVar).has_value();
        });
    }

private:
    // Each question has its own map because one path can be asked about in several ways. A false
    // answer is cached too, so query runs at most once for each path.
    template <typename Query>
    static bool Ask(std::unordered_map<std::string, bool>& known, const std::string& path,
                    Query query)
    {
        auto it = known.find(path);
        if (it == known.end())
            it = known.emplace(path, query(path)).first;
        return it->second;
    }

    std::optional<std::string> m_pathVar;
    std::unordered_map<std::string, bool> m_exists;
    std::unordered_map<std::string, bool> m_directories;
    std::unordered_map<std::string, bool> m_executables;
    std::unordered_map<std::string, bool> m_onPath;
};

// An undefined link gives a single warning and nothing else. Otherwise the start decision is
// computed with a cached executable test, and Flags, Programm, the working directory and
// User/Password are each reported. In the Programm chain the first branch that matches wins, so
// direct and logon starts are reported before any existence test.
void CheckProgramSection(Report& report, const Settings& settings, const ExpansionContext& ctx,
                         const CreatedPaths& created, FileFacts& files, const std::string& section)
{
    ProgramDefinition def;
    if (!ReadProgramDefinition(settings, ctx, section, def)) {
        report.Add(Level::Warning, section, "",
                   "neither Programm nor Parameter is set: the link does nothing");
        return;
    }
    // The lambda lets the start decision share the cache, so repeated programs hit the file system
    // once.
    LinkDecision d = DecideProgramStart(
        def, ctx, [&files](const std::string& path) { return files.IsExecutable(path); });

    // An empty Flags is allowed. Any other text that is not a plain decimal is an error, and the
    // message shows the number it is read as.
    if (!def.Flags.empty() && !IsDecimalNumber(def.Flags))
        report.Add(Level::Error, section, "Flags",
                   Quoted(def.Flags) + " is not a decimal number; it reads as " +
                       std::to_string(FlagsValue(def.Flags)));

    const std::string program = d.program;
    const bool hasSlash = program.find('/') != std::string::npos;
    const std::string* createdBy = nullptr;
    if (program.empty()) {
        report.Add(Level::Error, section, "Programm",
                   "empty: only Parameter is set, so nothing can be started");
    } else if (d.way == StartWay::Direct || d.way == StartWay::Logon) {
        // A direct or logon start names its program without any check that the program exists.
        report.Add(Level::Info, section, "Programm",
                   "started directly: " + d.program +
                       (d.way == StartWay::Logon ? " (as user " + d.user + ")" : ""));
    } else if (HasUriScheme(def.Programm) && !files.Exists(program)) {
        // An address with a URI scheme counts as an address only when no file of that name exists.
        report.Add(Level::Info, section, "Programm",
                   "address opened with its default application: " + program);
    } else if (!hasSlash && !files.Exists(program) && !files.OnPath(program)) {
        // A bare name counts as found when it exists relative to the current directory or on
        // $PATH.
        report.Add(Level::Error, section, "Programm",
                   "not found: " + Quoted(program) + " is no program on $PATH");
    } else if (hasSlash && !files.Exists(program) &&
               (createdBy = CreatedBy(created, program)) != nullptr) {
        // createdBy was set inside the condition above. A path the "Init" list creates is only
        // information, because program links wait for that list.
        report.Add(Level::Info, section, "Programm",
                   "created by line " + *createdBy + " of the \"Init\" list: " + program);
    } else if (hasSlash && !files.Exists(program)) {
        report.Add(Level::Error, section, "Programm", "not found: " + program);
    } else if (d.way == StartWay::Runas) {
        report.Add(Level::Info, section, "Programm", "started elevated: " + program);
    } else {
        report.Add(Level::Info, section, "Programm",
                   "opened with its default application: " + program);
    }

    // The working directory is converted to the system form before the directory test and the
    // "Init" lookup.
    if (!def.Arbeitsverzeichnis.empty()) {
        const std::string dir = ToSystemPath(def.Arbeitsverzeichnis);
        if (!files.IsDirectory(dir)) {
            if (const std::string* line = CreatedBy(created, dir))
                report.Add(Level::Info, section, "Arbeitsverzeichnis",
                           "created by line " + *line + " of the \"Init\" list: " + dir);
            else
                report.Add(Level::Error, section, "Arbeitsverzeichnis",
                           "no such directory: " + dir);
        }
    }

    // User only matters for a direct start, so it is ignored for shell and elevated starts.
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

// Runs the numbered keys from 1 up to the first missing or empty value, records each one in
// runKeys for CheckValues, and reports lines that are no file command without stopping the list.
// Keys in the file that did not run are then warned about. With keys 1, 2 and 4, n stops at 3 and
// key 4 "never runs". With "3=" present, key 3 is where the list ends.
void CheckCommandList(Report& report, const Settings& settings, const ExpansionContext& ctx,
                      const Sections& sections, const std::string& section, RunKeys& runKeys)
{
    // The set is created even when the section is absent, so CheckValues always finds an entry for
    // both lists.
    std::unordered_set<std::string>& run = runKeys[section];
    int n = 1;
    for (;; ++n) {
        const std::string key = std::to_string(n);
        std::string line = settings.ReadSetting(section, key, "");
        if (line.empty())
            break;
        run.insert(key);
        std::string expanded = ExpandPlaceholders(line, ctx.exeDir, ctx.tempDir, ctx.env);
        if (ParseFileCommand(expanded))
            continue;
        // A line that starts with "Copy " but did not parse gets the more specific message.
        if (StartsWithNoCase(expanded, "Copy "))
            report.Add(Level::Error, section, key,
                       Quoted(line) + ": \"Copy \" needs source#destination");
        else
            report.Add(Level::Error, section, key,
                       Quoted(line) +
                           ": no command (\"Copy \", \"Delete \", \"MkDir \" or \"RmDir \" "
                           "followed by exactly one blank)");
    }
    // When the file has no section of this name, the lines came from elsewhere or do not exist,
    // and there are no file keys to compare.
    const IniSection* s = sections.Find(section);
    if (s == nullptr)
        return;
    // end is the first key that was missing or empty.
    const std::string end = std::to_string(n);
    for (const std::string& key : s->keys) {
        // The keys that ran are decimal numbers, which have no letter case.
        if (run.count(key) != 0)
            continue;
        if (key == end)
            report.Add(Level::Warning, section, key, "empty: the list ends here");
        else
            report.Add(Level::Warning, section, key,
                       "never runs: the list ends at the missing or empty key " + end);
    }
}

void CheckExtensionList(Report& report, const Settings& settings)
{
    // An empty value here means the list came from the profile file, which is why the report
    // labels it that way.
    const std::string fromSettings = settings.ReadSetting("Ext", "Ext", "");
    std::vector<std::string> list;
    LoadExtensionList(list, true, settings);
    if (list.empty()) {
        report.Add(Level::Info, "Ext", "Ext", "empty: no document is opened outside the pane");
        return;
    }
    std::string shown;
    for (const std::string& e : list)
        shown += (shown.empty() ? "" : " ") + Quoted(e);
    report.Add(Level::Info, "Ext", "Ext",
               std::string(fromSettings.empty() ? "from the profile file: " : "") + shown);
    // Duplicates are compared in lower case, so "HTM" and "htm" count as one.
    std::unordered_set<std::string> seen;
    for (const std::string& e : list) {
        // The search for '.', '/' or '\' starts at position 1, so a leading dot as in ".htm" is
        // allowed, while "tar.gz" or "a/b" gets a warning. The white-space test comes first, and
        // the duplicate test runs in either case.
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

// An empty value is skipped. Any other value must be a plain decimal, and the message shows what
// AtoiClamped reads it as.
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

// {"a"} gives "a" in quotes, {"a","b"} gives "a" or "b", and {"a","b","c"} gives "a", "b" or "c",
// each name quoted.
std::string OneOf(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += Quoted(names[i]);
    }
    return text;
}

// Names Brevola never reads that look like a slip of the pen for one it
// reads. Other unknown names are left alone: they may be notes of the
// file's author.
void CheckNames(Report& report, const Sections& sections)
{
    // Duplicate sections were already warned about in CheckSettings and are never read, so their
    // names are not checked.
    for (const IniSection& s : sections.All()) {
        if (s.duplicate)
            continue;
        const KnownSection* known = FindKnownSection(s.name);
        if (known == nullptr) {
            const std::vector<std::string> meant = SuggestSection(s.name);
            if (meant.empty())
                continue;
            std::string text =
                "Brevola reads no section of this name; did you mean " + OneOf(meant) + "?";
            // The note about the profile file is added only for a single suggestion that names a
            // section read from the profile alone.
            if (meant.size() == 1) {
                const KnownSection* m = FindKnownSection(meant.front());
                if (m != nullptr && !ReadFromSettingsFile(*m))
                    text += " (a section of the profile file)";
            }
            report.Add(Level::Warning, s.name, "", text);
            continue;
        }
        // A section read only from the profile has no effect here, so its keys are not checked.
        if (!ReadFromSettingsFile(*known)) {
            report.Add(Level::Info, s.name, "",
                       "read from the profile file only: it has no effect in the settings file");
            continue;
        }
        // An unknown key is reported only when a close known key can be suggested.
        for (const std::string& key : s.keys) {
            if (IsKnownKey(*known, key))
                continue;
            const std::vector<std::string> meant = SuggestKey(*known, key);
            if (!meant.empty())
                report.Add(Level::Warning, s.name, key,
                           "Brevola never reads this key; did you mean " + OneOf(meant) + "?");
        }
    }
}

// What the INI rules make of a value that was meant to carry a comment,
// and values longer than Brevola reads.
void CheckValue(Report& report, const std::string& section, const std::string& key,
                const std::string& value)
{
    // A Password value is never copied into a report line.
    const bool secret = EqualsNoCase(key, "Password");
    // A ';' at the start, or after a blank or a tab, is reported. A ';' glued to text, as in
    // "a;b", is not.
    const bool startsWithSemicolon = !value.empty() && value.front() == ';';
    if (startsWithSemicolon || value.find(" ;") != std::string::npos ||
        value.find("\t;") != std::string::npos) {
        std::string text =
            "\";\" starts a comment only at the beginning of a line; here it is "
            "part of the value";
        if (!secret)
            text += " " + Quoted(value);
        if (startsWithSemicolon)
            text += ", which is therefore not empty";
        report.Add(Level::Warning, section, key, text);
    }
    // The length is counted in UTF-8 characters, not bytes, before it is compared with the limit
    // Brevola reads.
    const std::size_t length = CountUtf8Characters(value);
    if (length > Settings::kMaxValue) {
        std::string text = "the value has " + std::to_string(length) +
                           " characters; Brevola reads only the first " +
                           std::to_string(Settings::kMaxValue) + " and drops the rest";
        if (EqualsNoCase(section, "Ext"))
            text += ", so the entries after that are lost";
        report.Add(Level::Warning, section, key, text);
    }
}

void CheckValues(Report& report, const std::string& settingsFile, const std::string& content,
                 const Sections& sections, const RunKeys& runKeys)
{
    // A scan of the raw text picks the keys that might have a problem. When it finds none, no
    // value is read at all.
    const SuspectKeys suspects = FindSuspectKeys(content, Settings::kMaxValue);
    if (!suspects.all && suspects.names.empty())
        return;
    for (const IniSection& s : sections.All()) {
        if (s.duplicate)
            continue;
        const KnownSection* known = FindKnownSection(s.name);
        if (known == nullptr || !ReadFromSettingsFile(*known))
            continue;
        // runKeys holds only "Init" and "Exit", so for any other section run is end().
        const auto run = runKeys.find(std::string(known->name));
        for (const std::string& key : s.keys) {
            if (!suspects.Contains(key) || !IsKnownKey(*known, key))
                continue;
            // In a list section a line that never runs cannot matter, so only keys that ran are
            // checked.
            if (known->listFrom >= 0 && (run == runKeys.end() || run->second.count(key) == 0))
                continue;  // a list line that never runs
            // The value is read from the settings file itself, so keys taken from the profile are
            // not checked here.
            if (std::optional<std::string> value = IniReadValue(settingsFile, s.name, key))
                CheckValue(report, s.name, key, *value);
        }
    }
}

// The order of the calls is the order of the findings in the report. The "Init" paths must exist
// before the program checks that consult them, and both lists must fill runKeys before CheckValues
// reads it. One FileFacts serves every program section.
int CheckSettings(Report& report, const Settings& settings, const ExpansionContext& ctx,
                  const std::string& content, const std::vector<IniSectionKeys>& listed)
{
    const Sections sections(listed);
    for (const IniSection& s : sections.All()) {
        if (s.duplicate)
            report.Add(Level::Warning, s.name, "",
                       "a section of this name comes earlier: this one is never read");
    }
    // These paths are computed once and shared by every program section.
    const CreatedPaths created = PathsCreatedByInit(settings, ctx);
    FileFacts files(ctx.env("PATH"));
    for (const IniSection& s : sections.All()) {
        if (!s.duplicate && StartsWithNoCase(s.name, "prog:"))
            CheckProgramSection(report, settings, ctx, created, files, s.name);
    }
    RunKeys runKeys;
    CheckCommandList(report, settings, ctx, sections, "Init", runKeys);
    CheckCommandList(report, settings, ctx, sections, "Exit", runKeys);
    CheckExtensionList(report, settings);
    CheckGeneralValues(report, settings);
    CheckNames(report, sections);
    CheckValues(report, settings.m_strSettingsFile, content, sections, runKeys);
    // Warnings and information alone still give status 0.
    return report.Errors() > 0 ? kExitErrors : kExitOk;
}

// --------------------------------------------------------- addresses --

void PrintDecision(const std::string& address, const LinkDecision& d, bool json)
{
    // The program fields are written only for a program action and the user only for a logon
    // start, while file is written only for an open action. Text and JSON carry the same fields.
    const bool program = d.action == LinkAction::Program;
    if (json) {
        // The JSON line is built whole and then written in one piece.
        std::ostringstream o;
        o << "{\"address\":" << JsonString(address)
          << ",\"action\":" << JsonString(ActionName(d.action));
        if (program) {
            o << ",\"way\":" << JsonString(WayName(d.way))
              << ",\"program\":" << JsonString(d.program)
              << ",\"parameters\":" << JsonString(d.parameters)
              << ",\"directory\":" << JsonString(d.directory);
            if (d.way == StartWay::Logon)
                o << ",\"user\":" << JsonString(d.user);
        }
        if (d.action == LinkAction::Open)
            o << ",\"file\":" << JsonString(d.file);
        o << "}\n";
        std::cout << o.str();
        return;
    }
    std::cout << address << ": " << ActionName(d.action);
    if (program) {
        std::cout << " (" << WayName(d.way) << ") program=" << Quoted(d.program)
                  << " parameters=" << Quoted(d.parameters) << " directory=" << Quoted(d.directory);
        if (d.way == StartWay::Logon)
            std::cout << " user=" << Quoted(d.user);
    }
    if (d.action == LinkAction::Open)
        std::cout << " file=" << Quoted(d.file);
    std::cout << '\n';
}

// ------------------------------------------------------ command line --

// The lines of --help on where the default of --exe-dir is looked for.
std::string ExeDirPlaces()
{
    // With no build directory configured, the help names only the place beside this tool.
    const std::string build = kBuildExeDir;
    if (build.empty())
        return "                   belongs to, which lies beside it (installed or built)\n";
    return "                   belongs to: beside this tool (installed, both in bin/),\n"
           "                   else " +
           build +
           "/ relative to it (the build tree), else this\n"
           "                   tool's own directory\n";
}

// The value limit in the text comes from Settings::kMaxValue, so the help follows the code.
void PrintHelp()
{
    std::cout << "Usage: brevola-check [OPTION]... SETTINGS [ADDRESS]...\n"
                 "\n"
                 "Checks the Brevola settings file SETTINGS before it ships, or tells what a\n"
                 "click on each ADDRESS would do. Nothing is started, opened or written.\n"
                 "\n"
                 "Without ADDRESS every program definition [prog:NAME], the \"Init\" and \"Exit\"\n"
                 "lists, the extension list [Ext] and the [Allgemein] values are checked, and\n"
                 "so are the names and values: a section or key that Brevola never reads but\n"
                 "whose name is close to one it reads, a value with \" ;\" (there are no\n"
                 "comments after a value) and a value longer than the "
              << Settings::kMaxValue
              << " characters\n"
                 "Brevola reads. Each finding is one line \"error: [section] key: text\" (or\n"
                 "\"warning:\", \"info:\").\n"
                 "With addresses each ADDRESS gives one line with the action Brevola would\n"
                 "take: load, close, none, program (with its way: direct, logon, shell,\n"
                 "runas) or open.\n"
                 "\n"
                 "Options:\n"
                 "  --json           write one JSON object a line instead of text\n"
                 "  --profile FILE   read keys that SETTINGS lacks from the profile file FILE,\n"
                 "                   as Brevola does; without it no profile file is read\n"
                 "  --exe-dir DIR    the directory %PathExe% stands for, that of the brevola\n"
                 "                   program. Default: the directory of the brevola this tool\n"
              << ExeDirPlaces()
              << "  --list-keys      print every section and key Brevola reads, with the file\n"
                 "                   it reads it from, and exit\n"
                 "  --help           show this text and exit\n"
                 "  --version        show the version and exit\n"
                 "\n"
                 "Exit status: 0 no errors (warnings allowed), 1 errors found, 2 SETTINGS\n"
                 "cannot be read or the call is wrong. Passwords are never printed.\n";
}

void PrintKnownKeys()
{
    for (const KnownSection& s : KnownSections()) {
        for (const KnownKey& k : s.keys)
            std::cout << s.name << '\t' << k.name << '\t' << SourceName(k.source) << '\n';
        // A list section is shown by its first numbers: listFrom 1 prints "1, 2, 3, ...".
        if (s.listFrom >= 0)
            std::cout << s.name << '\t' << s.listFrom << ", " << s.listFrom + 1 << ", "
                      << s.listFrom + 2 << ", ...\t" << SourceName(s.listSource) << '\n';
    }
}

// Returns status 2 so that callers can return its result directly.
int Usage(const std::string& problem)
{
    std::cerr << "brevola-check: " << problem << "\n"
              << "usage: brevola-check [--json] [--profile FILE] [--exe-dir DIR] SETTINGS "
                 "[ADDRESS ...]\n"
                 "Try 'brevola-check --help' for more information.\n";
    return kExitUnusable;
}

// The trailing '/' is kept: "/usr/bin/x" gives "/usr/bin/", and a path with no '/' gives an empty
// string.
std::string DirectoryOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The absolute form of an existing directory, ending in '/', as brevola
// sees its own directory (symbolic links resolved); nullopt when dir is
// no directory.
std::optional<std::string> CanonicalDirectory(const std::string& dir)
{
    // realpath resolves symbolic links and relative parts into a buffer of PATH_MAX bytes.
    char buffer[PATH_MAX];
    if (::realpath(dir.c_str(), buffer) == nullptr || !IsDirectory(buffer))
        return std::nullopt;
    std::string result = buffer;
    // Only the root can already end in '/', so every other result gets one added.
    if (result.back() != '/')
        result += '/';
    return result;
}

// The directory of the brevola this tool belongs to: beside it when both
// are installed, in its build-tree place otherwise, and the tool's own
// directory when neither holds brevola.
std::string DefaultExeDir()
{
    // The candidates are this tool's directory, then the build-tree directory relative to it. The
    // first candidate that holds an executable brevola wins, in canonical form. When neither holds
    // one, the tool's directory is returned as it stands, not canonical.
    const std::string toolDir = DirectoryOf(CurrentExecutablePath());
    const std::string build = kBuildExeDir;
    for (const std::string& dir : {toolDir, toolDir + build + "/"}) {
        // The second candidate is tried only when a build directory is set. Without one it would
        // be the tool's directory again.
        if ((dir == toolDir || !build.empty()) && IsExecutableFile(dir + kProgramName))
            if (std::optional<std::string> canonical = CanonicalDirectory(dir))
                return *canonical;
    }
    return toolDir;
}

}  // namespace

int main(int argc, char** argv)
{
    // From here on, cout no longer writes through stdio, which is why both stdout and cout are
    // flushed at the end.
    std::ios::sync_with_stdio(false);
    bool json = false;
    std::optional<std::string> profile;
    std::optional<std::string> exeDir;
    std::vector<std::string> positional;
    // Once "--" has been seen, every later argument is positional, even one that starts with '-'.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            PrintHelp();
            return kExitOk;
        } else if (options && arg == "--version") {
            std::cout << "brevola-check (Brevola) " << BREVOLA_VERSION << '\n';
            return kExitOk;
        } else if (options && arg == "--list-keys") {
            PrintKnownKeys();
            return kExitOk;
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--profile") {
            if (i + 1 >= argc)
                return Usage("--profile needs a file");
            profile = argv[++i];
        } else if (options && arg.rfind("--profile=", 0) == 0) {
            // "--profile=" and "--exe-dir=" are both 10 characters long, so substr(10) keeps what
            // follows the '='.
            profile = arg.substr(10);
        } else if (options && arg == "--exe-dir") {
            if (i + 1 >= argc)
                return Usage("--exe-dir needs a directory");
            exeDir = argv[++i];
        } else if (options && arg.rfind("--exe-dir=", 0) == 0) {
            exeDir = arg.substr(10);
        } else if (options && arg.size() > 1 && arg[0] == '-' && positional.empty()) {
            return Usage("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty())
        return Usage("no settings file given");

    std::string exeDirectory;
    if (exeDir) {
        // A given --exe-dir must be an existing directory. Otherwise the call is wrong and the
        // status is 2.
        std::optional<std::string> canonical = CanonicalDirectory(*exeDir);
        if (!canonical)
            return Usage("--exe-dir: no such directory: " + *exeDir);
        exeDirectory = *canonical;
    } else {
        exeDirectory = DefaultExeDir();
    }

    const std::string settingsFile = positional.front();
    std::string problem;
    // A file that cannot be read and text whose sections cannot be listed both end with status 2,
    // and problem is printed when it says something.
    const std::optional<std::string> content = ReadRegularFile(settingsFile, problem);
    std::optional<std::vector<IniSectionKeys>> listed;
    if (content)
        listed = IniListSectionsOf(*content);
    if (!listed) {
        std::cerr << "brevola-check: cannot read the settings file " << settingsFile
                  << (problem.empty() ? "" : ": " + problem) << "\n";
        return kExitUnusable;
    }

    Settings settings;
    settings.m_strSettingsFile = settingsFile;
    // An empty profile name stands for no --profile, in which case the help says no profile file
    // is read.
    settings.m_pszProfileName = profile.value_or(std::string());
    // The check reads both files many times: it sees one version of each,
    // parsed once.
    const IniReadHold holdSettings(settings.m_strSettingsFile);
    const IniReadHold holdProfile(settings.m_pszProfileName);
    // The temporary directory and the process environment come from the system, so %PathExe% is
    // the only placeholder this tool fixes itself.
    ExpansionContext ctx{exeDirectory, TemporaryDirectory(), ProcessEnvironment()};

    // With addresses, only decisions are printed: no checks run, and the status is always 0.
    if (positional.size() > 1) {
        for (std::size_t i = 1; i < positional.size(); ++i)
            PrintDecision(positional[i], DecideLink(positional[i], settings, ctx), json);
        return kExitOk;
    }
    Report report(json);
    // *content and *listed are set here, because the branch above returned when either was
    // missing.
    const int code = CheckSettings(report, settings, ctx, *content, *listed);
    // The report is out; the parsed copies of a large file need not be
    // taken apart one string at a time before the process ends.
    if (std::fflush(stdout) != 0 || !std::cout.flush()) {
        // A failed write of the report means status 2, since the findings may not have reached the
        // reader.
        std::perror("brevola-check: standard output");
        return kExitUnusable;
    }
    // _Exit skips destructors and exit handlers, which is why both streams were flushed first.
    std::_Exit(code);
}
