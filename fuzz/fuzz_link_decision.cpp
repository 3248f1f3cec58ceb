// The link decision on any address, against a fixed settings file and a
// directory of documents and programs: it never crashes, decides the same
// every time, and its answer fits the kind of address.
#include "FuzzSupport.h"

#include "app/Settings.h"
#include "browse/LinkDecision.h"
#include "platform/AsciiCase.h"
#include "platform/Paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace brevola;

// Built once and shared by every input: a scratch directory holding executables, a non-executable
// file and documents, plus a settings file, a profile file and a private environment, so no
// decision ever depends on the host's own files or variables.
struct Fixture {
    fuzz::ScratchDir dir;
    Settings settings;
    ExpansionContext ctx;
    std::map<std::string, std::string> env;

    Fixture()
    {
        std::filesystem::create_directories(dir.path() / "bin");
        std::filesystem::create_directories(dir.path() / "tmp");
        std::filesystem::create_directories(dir.path() / "docs");
        // tool.sh and bin/run.exe get mode 0755 below; docs/plain.sh keeps the default mode, so a
        // listed ".sh" name alone cannot pass the IsExecutableFile check further down.
        fuzz::WriteWholeFile(dir.file("tool.sh"), "#!/bin/sh\nexit 0\n");
        fuzz::WriteWholeFile(dir.file("bin/run.exe"), "#!/bin/sh\nexit 0\n");
        fuzz::WriteWholeFile(dir.file("docs/a b.pdf"), "%PDF-1.4\n");
        fuzz::WriteWholeFile(dir.file("docs/readme.TXT"), "text\n");
        fuzz::WriteWholeFile(dir.file("docs/plain.sh"), "not executable\n");
        ::chmod(dir.file("tool.sh").c_str(), 0755);
        ::chmod(dir.file("bin/run.exe").c_str(), 0755);
        settings.m_strSettingsFile = dir.file("settings.ini");
        settings.m_pszProfileName = dir.file("profile.ini");
        // The settings give an extension list with empty entries and mixed case, and program
        // sections that use %PathExe%, %PathTemp% and %HOME%, quoted parameters, flags, a user
        // with a password, a non-ASCII section name and backslash paths.
        fuzz::WriteWholeFile(settings.m_strSettingsFile,
                             "[Ext]\n"
                             "Ext=.pdf|sh|.TXT|exe||\n"
                             "[prog:Editor]\n"
                             "Programm=%PathExe%tool.sh\n"
                             "Parameter=-n \"%PathTemp%x y\" %HOME%\n"
                             "Arbeitsverzeichnis=%PathExe%docs\n"
                             "[prog:Runas]\n"
                             "Programm=/bin/true\n"
                             "Flags=1\n"
                             "[prog:Logon]\n"
                             "Programm=run.exe\n"
                             "User=someone\n"
                             "Password=secret\n"
                             "[prog:B\xc3\xbcro Editor]\n"
                             "Programm=%HOME%\\bin\\run.exe\n"
                             "[prog:Shell]\n"
                             "Programm=%PathExe%docs\\a b.pdf\n");
        fuzz::WriteWholeFile(settings.m_pszProfileName,
                             "[Ext]\nExt=.doc\n[prog:Profile]\nProgramm=tool.sh\n");
        // PATH holds only the scratch bin directory and HOME the scratch root, so bare names and
        // %HOME% resolve inside the fixture.
        env["PATH"] = dir.file("bin");
        env["HOME"] = dir.path().string();
        // %PathExe% points at the scratch root and %PathTemp% at its tmp/ directory.
        ctx.exeDir = dir.dir();
        ctx.tempDir = dir.dir() + "tmp/";
        // The lambda captures this, so a Fixture must not be copied or moved; the static instance
        // lives for the whole run.
        ctx.env = [this](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            if (it == env.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// Equality over the nine decision fields the determinism check compares.
bool SameDecision(const LinkDecision& a, const LinkDecision& b)
{
    return a.action == b.action && a.way == b.way && a.program == b.program &&
           a.parameters == b.parameters && a.directory == b.directory && a.user == b.user &&
           a.password == b.password && a.section == b.section && a.file == b.file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    // The bytes are taken as they are, embedded NULs included.
    const std::string url(reinterpret_cast<const char*>(data), size);

    const LinkDecision d = DecideLink(url, fixture.settings, fixture.ctx);
    // Deciding twice on the same address with the same settings must give the same result.
    FUZZ_CHECK(SameDecision(d, DecideLink(url, fixture.settings, fixture.ctx)));
    FUZZ_CHECK(ActionName(d.action) != nullptr && WayName(d.way) != nullptr);

    // An "app:" address may only close or do nothing; a "prog:" address may only start a program
    // or do nothing.
    if (StartsWithNoCase(url, "app:")) {
        FUZZ_CHECK(d.action == LinkAction::Close || d.action == LinkAction::None);
    } else if (StartsWithNoCase(url, "prog:")) {
        FUZZ_CHECK(d.action == LinkAction::Program || d.action == LinkAction::None);
    } else {
        // Any other address loads, opens, or starts a program directly; it is never a run-as or
        // logon start.
        FUZZ_CHECK(d.action == LinkAction::Load || d.action == LinkAction::Open ||
                   (d.action == LinkAction::Program && d.way == StartWay::Direct));
        if (d.action == LinkAction::Open)
            FUZZ_CHECK(PathExists(d.file));
        if (d.action == LinkAction::Program)
            FUZZ_CHECK(IsExecutableFile(d.program));
    }
    // Only a program start may carry a program, parameters or a password, and a password only
    // comes with a logon start.
    if (d.action != LinkAction::Program)
        FUZZ_CHECK(d.program.empty() && d.parameters.empty() && d.password.empty());
    if (!d.password.empty())
        FUZZ_CHECK(d.way == StartWay::Logon);

    // The parts the decision is made of.
    const std::string decoded = PercentDecode(url);
    // Decoding never lengthens the text: "%41" is three bytes in and at most one out.
    FUZZ_CHECK(decoded.size() <= url.size());
    // A NUL may appear in the result only when the input already held one, so "%00" must not
    // decode to NUL.
    if (url.find('\0') == std::string::npos)
        FUZZ_CHECK(decoded.find('\0') == std::string::npos);
    const std::string section = ProgramSectionName(url);
    // The section name keeps the address's first five bytes, e.g. "prog:" of "prog:Editor".
    FUZZ_CHECK(section.substr(0, 5) == url.substr(0, 5));

    std::vector<std::string> extensions;
    ParseExtensionList(extensions, url);
    // Whatever the input, each entry the parser keeps is non-empty, starts with '.' and holds no
    // '|'.
    for (const std::string& entry : extensions)
        FUZZ_CHECK(entry.size() >= 1 && entry[0] == '.' && entry.find('|') == std::string::npos);

    std::string filePart;
    std::vector<std::string> arguments;
    SplitLinkAddress(url, filePart, arguments);
    // Outside "file:" addresses the file part is a prefix of the address, and each argument needs
    // a '#' of its own.
    if (!StartsWithNoCase(url, "file:")) {
        FUZZ_CHECK(url.substr(0, filePart.size()) == filePart);
        const auto hashes = static_cast<std::size_t>(std::count(url.begin(), url.end(), '#'));
        FUZZ_CHECK(arguments.size() <= hashes);
    }
    return 0;
}
