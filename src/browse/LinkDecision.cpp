/*
 * Turns a clicked link address into a LinkDecision. "app:" addresses close the window or do
 * nothing, and "prog:" addresses read a program definition and choose a start way. Any other
 * address is split at '#' into a file and arguments, then located on disk and checked against the
 * extension list. Such a file is then either started as a program or opened as a document.
 * Percent-decoding, file-address conversion and the names of actions and ways serve this path.
 */
#include "browse/LinkDecision.h"

#include <optional>

#include "app/Util.h"
#include "platform/Paths.h"

namespace brevola {

namespace {

// Returns the value of one hex digit in either case, and -1 for anything else; PercentDecode then
// leaves that sequence as written.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of a "file:" address without its '#' part: "file:///p",
// "file://localhost/p" and "file:/p" give /p (percent-decoded); an address
// that names another host, or no absolute path, gives nothing.
std::optional<std::string> FileUriPath(const std::string& uri)
{
    std::string_view rest(uri);
    // Precondition: uri begins with "file:" in any case, as SplitLinkAddress calls this only after
    // that prefix test.
    rest.remove_prefix(5);  // "file:"
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    return PercentDecode(std::string(rest));
}

// A relative path without '/' would be looked up on $PATH when started;
// "./" keeps it the file that was tested.
std::string ProgramPathForStart(const std::string& path)
{
    if (path.find('/') == std::string::npos)
        return "./" + path;
    return path;
}

}  // namespace

const char* ActionName(LinkAction action)
{
    switch (action) {
    case LinkAction::Load:
        return "load";
    case LinkAction::Close:
        return "close";
    case LinkAction::None:
        return "none";
    case LinkAction::Program:
        return "program";
    case LinkAction::Open:
        return "open";
    }
    return "load";
}

const char* WayName(StartWay way)
{
    switch (way) {
    case StartWay::Direct:
        return "direct";
    case StartWay::Logon:
        return "logon";
    case StartWay::Shell:
        return "shell";
    case StartWay::Runas:
        return "runas";
    }
    return "direct";
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two more characters after it. "%41" becomes "A" and skips its digits, while
        // "%zz" and a trailing "%4" are copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            int value = hi * 16 + lo;
            // A NUL byte would cut the text short where it reaches the
            // system, so "%00" stays as written.
            if (hi >= 0 && lo >= 0 && value != 0) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void ParseExtensionList(std::vector<std::string>& list, const std::string& value)
{
    // The fields between '|' characters, in order (one pass instead of a
    // GetField call per field, which would rescan the text each time).
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = value.find('|', start);
        std::size_t end = bar == std::string::npos ? value.size() : bar;
        if (end > start) {
            // Empty fields are skipped, and each entry gets a leading dot to match CUtil's
            // extension. "exe|.bat||txt" appends ".exe", ".bat" and ".txt" to whatever list
            // already holds.
            std::string field = value.substr(start, end - start);
            if (field.front() != '.')
                field.insert(field.begin(), '.');
            list.push_back(std::move(field));
        }
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

void LoadExtensionList(std::vector<std::string>& list, bool fromSettingsFile,
                       const Settings& settings)
{
    // fromSettingsFile chooses ReadTextSetting (settings file with profile fallback) over the
    // profile file alone.
    ParseExtensionList(list, fromSettingsFile ? settings.ReadTextSetting("Ext", "Ext")
                                              : settings.GetProfileString("Ext", "Ext"));
}

std::string ProgramSectionName(const std::string& url)
{
    // Only the part after the five-character scheme is decoded, so "prog:a%20b" names the section
    // "prog:a b".
    if (url.size() < 5)
        return url;
    return url.substr(0, 5) + PercentDecode(url.substr(5));
}

void SplitLinkAddress(const std::string& url, std::string& filePart,
                      std::vector<std::string>& arguments)
{
    arguments.clear();
    GetField(filePart, url, 1, '#');
    std::optional<std::string> localPath;
    if (StartsWithNoCase(url, "file:"))
        localPath = FileUriPath(filePart);
    if (localPath)
        filePart = *localPath;

    std::string field;
    for (int n = 2; GetField(field, url, n, '#'); ++n)
        arguments.push_back(localPath ? PercentDecode(field) : field);
}

LinkDecision DecideProgramStart(const ProgramDefinition& def, const ExpansionContext& ctx)
{
    return DecideProgramStart(def, ctx, &IsExecutableFile);
}

LinkDecision DecideProgramStart(const ProgramDefinition& def, const ExpansionContext& ctx,
                                const std::function<bool(const std::string&)>& isExecutable)
{
    LinkDecision d;
    d.action = LinkAction::Program;
    // An address ("https:", "mailto:") keeps its backslashes; a path reaches
    // the file system with '/' only.
    d.program = HasUriScheme(def.Programm) ? def.Programm : ToSystemPath(def.Programm);
    d.parameters = def.Parameter;
    d.directory = ToSystemPath(def.Arbeitsverzeichnis);

    // The lowest bit of Flags selects Runas before any lookup, so the program is not searched and
    // user and password are not copied.
    if (FlagsValue(def.Flags) & 1) {
        d.way = StartWay::Runas;
        return d;
    }
    std::optional<std::string> native;
    // A name containing '/' is tested where it is; a bare name is searched on the context's PATH.
    // Anything not found, addresses included, goes to the desktop as Shell.
    if (d.program.find('/') != std::string::npos) {
        if (isExecutable(d.program))
            native = d.program;
    } else {
        native = FindProgramOnPath(d.program, ctx.env("PATH"));
    }
    if (!native) {
        d.way = StartWay::Shell;
        return d;
    }
    d.program = *native;
    d.user = def.User;
    d.password = def.Password;
    d.way = d.user.empty() ? StartWay::Direct : StartWay::Logon;
    return d;
}

bool IsWebAddress(std::string_view url)
{
    return StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:");
}

LinkDecision DecideLink(const std::string& url, const Settings& settings,
                        const ExpansionContext& ctx, bool searchWebAddresses)
{
    LinkDecision d;
    // "app:ok" in any case, even percent-encoded, closes the window; every other "app:" address
    // does nothing.
    if (StartsWithNoCase(url, "app:")) {
        d.action =
            EqualsNoCase(PercentDecode(url.substr(4)), "ok") ? LinkAction::Close : LinkAction::None;
        return d;
    }
    if (StartsWithNoCase(url, "prog:")) {
        const std::string section = ProgramSectionName(url);
        ProgramDefinition def;
        // A section that cannot be read gives None; a section that can be read records its name in
        // the decision.
        if (!ReadProgramDefinition(settings, ctx, section, def)) {
            d.action = LinkAction::None;
            return d;
        }
        d = DecideProgramStart(def, ctx);
        d.section = section;
        return d;
    }

    std::string filePart;
    std::vector<std::string> arguments;
    SplitLinkAddress(url, filePart, arguments);
    CUtil parts;
    parts.Split(filePart);

    std::string path = ToSystemPath(filePart);
    // For a missing file, a web address stops here with the default-constructed decision unless
    // searchWebAddresses is set. Other names are searched by name and extension only, using the
    // executable's directory and PATH.
    if (!PathExists(path)) {
        if (!searchWebAddresses && IsWebAddress(url))
            return d;
        std::optional<std::string> found =
            SearchPath(parts.m_strFName + parts.m_strExt, ctx.exeDir, ctx.env("PATH"));
        if (!found)
            return d;
        path = *found;
    }

    std::vector<std::string> extensions;
    // Only listed extensions are acted on, compared without case. A file without an extension
    // never matches, since every entry starts with '.'.
    LoadExtensionList(extensions, true, settings);
    bool listed = false;
    for (const std::string& entry : extensions) {
        if (EqualsNoCase(entry, parts.m_strExt)) {
            listed = true;
            break;
        }
    }
    if (!listed)
        return d;

    // An executable starts Direct with each argument followed by a blank ("a", "b" give "a b ").
    // Its directory is the one written in the link, not where a search found the file.
    if (IsExecutableFile(path)) {
        d.action = LinkAction::Program;
        d.way = StartWay::Direct;
        d.program = ProgramPathForStart(path);
        for (const std::string& argument : arguments) {
            d.parameters += argument;
            d.parameters += ' ';
        }
        d.directory = ToSystemPath(parts.m_strDrive + parts.m_strDir);
        return d;
    }
    // Any other listed file is opened with its default application.
    d.action = LinkAction::Open;
    d.file = path;
    return d;
}

}  // namespace brevola
