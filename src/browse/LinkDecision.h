#pragma once
// What a navigation to an address leads to, decided without doing it.
// Used by the dispatcher (which hands a start to the launcher as it
// stands) and by brevola-check (which only reports).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Settings.h"
#include "browse/ProgramDefinition.h"

namespace brevola {

enum class LinkAction {
    Load,     // not ours: the page loads
    Close,    // "app:ok": the main window closes
    None,     // our link, but nothing to do (other "app:" text, "prog:" without definition)
    Program,  // start a program
    Open,     // open a document with its default application
};

enum class StartWay {
    Direct,  // as the current user
    Logon,   // under the definition's account
    Shell,   // through the desktop (documents with their application)
    Runas,   // through the desktop, elevated
};

// Everything the launcher needs, and nothing it has to find out again:
// whether the target is a native program or something for the desktop,
// the form in which its paths reach the file system ('/' only; an address
// keeps its text), and where it was found. The launcher carries out
// Program and Open as they stand.
struct LinkDecision {
    LinkAction action = LinkAction::Load;
    // Program: how and what. Direct and Logon name a native program,
    // Shell a document, an address or a name that is no program (opened
    // with its default application), Runas a program started elevated.
    StartWay way = StartWay::Direct;
    std::string program;
    std::string parameters;
    std::string directory;
    std::string user;
    std::string password;  // carried for the start only; never print or show it
    // Program of a definition: the section it was read from, as named by
    // the address. Such a start waits for the "Init" list, which may still
    // be putting the program in place. Empty for a listed program.
    std::string section;
    // Open: the document.
    std::string file;
};

// "load", "close", "none", "program", "open".
const char* ActionName(LinkAction action);
// "direct", "logon", "shell", "runas".
const char* WayName(StartWay way);

// Percent-decodes %XX sequences (either case of hex digits). A '%' without
// two hex digits after it, and "%00", stay as they are.
std::string PercentDecode(const std::string& text);

// The entries of the extension list, each beginning with '.', in stored
// order, duplicates kept. With fromSettingsFile the settings file's "Ext"
// value is used when it is not empty; otherwise the profile file's.
void LoadExtensionList(std::vector<std::string>& list, bool fromSettingsFile,
                       const Settings& settings);
// The entries of one stored value (".pdf|doc||" gives .pdf and .doc).
void ParseExtensionList(std::vector<std::string>& list, const std::string& value);

// The section name that a "prog:" address names: the prefix as reported
// (its letter case does not matter, section names ignore ASCII case),
// followed by the percent-decoded rest, so "prog:B%C3%BCro%20Editor" names
// the section [prog:Büro Editor]. The log and the status bar keep the
// address exactly as reported.
std::string ProgramSectionName(const std::string& url);

// Splits an address that is no program link into its file part and its
// '#' arguments. A "file:" address yields its local path (percent-decoded)
// and percent-decoded arguments; other addresses are cut as they are.
void SplitLinkAddress(const std::string& url, std::string& filePart,
                      std::vector<std::string>& arguments);

// The whole decision for one address, every kind of address alike ("app:",
// "prog:", listed documents and programs, everything that loads). Reads
// the settings file, the profile file and the file system anew on every
// call.
//
// "app:" followed by "ok" (any case, percent-decoded) closes; any other
// "app:" text does nothing. "prog:" starts the definition of the section
// the address names (DecideProgramStart, with section set), or does
// nothing without one. An address that is no program link is handled only
// when the extension of its file part is on the extension list. When that
// file is a native program (a regular file with execute permission) it is
// started directly with its '#' arguments, each followed by one blank, in
// the directory of the file part as written; any other listed document is
// opened with its default application. Native programs on Linux usually
// carry no extension: such a file never matches the list (entries are
// never empty), so only programs whose extension is listed (".sh", ".exe",
// ...) can be started from a link. A file part that does not exist is
// looked up by its name in the executable's directory, the current
// directory and $PATH (taken from ctx.env); with searchWebAddresses false
// an "http:" or "https:" address is never looked up (it loads), so a page
// that is not trusted cannot name a local file by a web address.
LinkDecision DecideLink(const std::string& url, const Settings& settings,
                        const ExpansionContext& ctx, bool searchWebAddresses = true);

// An "http:" or "https:" address (scheme in any case).
bool IsWebAddress(std::string_view url);

// The decision for a program definition that is present: bit 0 of Flags
// takes the elevated desktop way; a Programm that is no native program
// (after '\\' became '/'; a name without '/' is looked up on $PATH and
// then started by its full path) takes the desktop way; a native program
// is started directly, under the definition's account when User is set.
LinkDecision DecideProgramStart(const ProgramDefinition& def, const ExpansionContext& ctx);
// The same, asking isExecutable whether a path with '/' is an executable
// file (a checker of many definitions asks once per path).
LinkDecision DecideProgramStart(const ProgramDefinition& def, const ExpansionContext& ctx,
                                const std::function<bool(const std::string&)>& isExecutable);

}  // namespace brevola
