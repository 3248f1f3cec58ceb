// What a navigation to an address leads to: program links, program
// definitions, '#' arguments, file: addresses, the search path and the
// extension list, each against real files in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BrowseTestSupport.h"
#include "browse/LinkDecision.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

// Tests DecideLink, which turns an address, a settings text and a profile text into a
// LinkDecision: close, none, load, open a file, or start a program by one of the StartWay values.
// LinkDecisionTest builds a fixed tree of files under m_dir in SetUp. It writes the settings and
// profile anew for every Decide call and gives DecideLink an ExpansionContext with a fixed
// executable directory, temp directory and environment. Expected values use $T for m_dir, and T
// substitutes it in inputs and expected paths alike before comparing. The remaining tests pin
// related helpers: ParseExtensionList, PercentDecode, ProgramSectionName, SplitLinkAddress and
// IsWebAddress.
void WriteFile(const std::string& path, const std::string& text, bool executable = false)
{
    // Parent directories are created first, so nested paths such as exe/index.html need no
    // separate setup; binary mode writes the text byte for byte.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Only files written with executable set get mode 0755; tools/plain.exe stays non-executable,
    // which decides the Shell way and the Open action in its rows.
    if (executable)
        ::chmod(path.c_str(), 0755);
}

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement that contains the pattern is not
    // replaced again: Replace("$T/a$T", "$T", "/x") gives "/x/a/x".
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// Layout of the test directory $T:
//   exe/             the executable's directory (%PathExe%)
//   exe/index.html   found by the search for web pages named index.html
//   exe/both.sh      also in path/: the executable's directory wins
//   path/            the only $PATH entry
//   path/findme.sh   executable, found only through the search
//   path/both.sh
//   docs/report.PDF, docs/My Report.pdf, docs/x.doc, docs/noext, docs/dir.pdf/
//   tools/calc.sh    executable
//   tools/plain.exe  not executable
class LinkDecisionTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        WriteFile(m_dir + "/exe/index.html", "<html></html>");
        WriteFile(m_dir + "/exe/both.sh", "#!/bin/sh\n", true);
        WriteFile(m_dir + "/path/findme.sh", "#!/bin/sh\n", true);
        WriteFile(m_dir + "/path/both.sh", "#!/bin/sh\n", true);
        WriteFile(m_dir + "/docs/report.PDF", "%PDF");
        WriteFile(m_dir + "/docs/My Report.pdf", "%PDF");
        WriteFile(m_dir + "/docs/x.doc", "doc");
        WriteFile(m_dir + "/docs/noext", "text");
        // docs/dir.pdf is created as a directory so that one row can check that a directory with a
        // listed extension opens.
        fs::create_directories(m_dir + "/docs/dir.pdf");
        WriteFile(m_dir + "/tools/calc.sh", "#!/bin/sh\n", true);
        WriteFile(m_dir + "/tools/plain.exe", "MZ");
    }

    // Text with $T replaced by the test directory.
    std::string T(const std::string& text) const { return Replace(text, "$T", m_dir); }

    LinkDecision Decide(const std::string& address, const std::optional<std::string>& settingsText,
                        const std::string& profileText, bool searchWebAddresses = true)
    {
        // Both texts are rewritten on every call with $T substituted, so each decision reads the
        // settings as they are now. A nullopt settings text leaves no settings file in use, while
        // an empty string is an empty one.
        const Settings settings = WriteSettingsFiles(
            settingsText ? std::optional<std::string>(T(*settingsText)) : std::nullopt,
            T(profileText));
        ExpansionContext ctx;
        // The trailing slash lets %PathExe%both.sh expand to $T/exe/both.sh without a separator in
        // the definition.
        ctx.exeDir = m_dir + "/exe/";
        ctx.tempDir = "/tmp/";
        const std::string pathVar = m_dir + "/path";
        // Only PATH and BREVOLA_TEST_VALUE resolve and every other name is unknown; PATH has the
        // single entry $T/path, so only files placed there are found by the search.
        ctx.env = [pathVar](const std::string& name) -> std::optional<std::string> {
            if (name == "PATH")
                return pathVar;
            if (name == "BREVOLA_TEST_VALUE")
                return std::string("wert");
            return std::nullopt;
        };
        // searchWebAddresses defaults to true, so table rows search http and https paths; only the
        // dedicated test turns it off.
        return DecideLink(T(address), settings, ctx, searchWebAddresses);
    }
};

// The expected decision; $T in its paths stands for the test directory.
using Expected = LinkDecision;

// Only the action is set; the table compares the remaining fields just for Program and Open
// decisions.
Expected Act(LinkAction action)
{
    Expected e;
    e.action = action;
    return e;
}

Expected Prog(StartWay way, std::string program, std::string parameters = "",
              std::string directory = "", std::string user = "", std::string password = "")
{
    Expected e;
    e.action = LinkAction::Program;
    e.way = way;
    e.program = std::move(program);
    e.parameters = std::move(parameters);
    e.directory = std::move(directory);
    e.user = std::move(user);
    e.password = std::move(password);
    return e;
}

Expected OpenFile(std::string file)
{
    Expected e;
    e.action = LinkAction::Open;
    e.file = std::move(file);
    return e;
}

struct Row {
    const char* name;
    const char* address;
    std::optional<std::string> settings;  // nullopt: no settings file in use
    const char* profile;
    Expected expected;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// %PathExe% expands to $T/exe/ and the backslashes turn into slashes, giving
// $T/exe/../tools/calc.sh with the .. kept as written.
constexpr const char* kEditor =
    "[prog:Editor]\nProgramm=%PathExe%..\\tools\\calc.sh\nParameter=readme.txt\n";

// Flags is read as a leading decimal number after blanks, so 0x1 reads 0 and " 3abc" reads 3; bit
// 0 set chooses Runas, and User is then ignored. For a listed program each '#' field is followed
// by one space, so #x# gives "x  " and ##y gives " y ", and the directory is the file's own
// directory with a trailing slash. User and Password are not expanded, unlike Programm, Parameter
// and Arbeitsverzeichnis.
const Row kRows[] = {
    // app: links
    {"app ok lower", "app:ok", "", "", Act(LinkAction::Close)},
    {"app ok upper prefix", "APP:ok", "", "", Act(LinkAction::Close)},
    {"app ok mixed", "App:OK", "", "", Act(LinkAction::Close)},
    {"app ok encoded", "app:%6Fk", "", "", Act(LinkAction::Close)},
    {"app ok without settings", "app:ok", std::nullopt, "", Act(LinkAction::Close)},
    {"app other text", "app:close", "", "", Act(LinkAction::None)},
    {"app ok with slash", "app:ok/", "", "", Act(LinkAction::None)},
    {"app empty", "app:", "", "", Act(LinkAction::None)},
    {"ap is no prefix", "ap:ok", "", "", Act(LinkAction::Load)},
    {"progx is no prefix", "progx:Editor", kEditor, "", Act(LinkAction::Load)},

    // prog: links and program definitions
    {"prog direct", "prog:Editor", kEditor, "",
     Prog(StartWay::Direct, "$T/exe/../tools/calc.sh", "readme.txt")},
    {"prog upper prefix", "PROG:Editor", kEditor, "",
     Prog(StartWay::Direct, "$T/exe/../tools/calc.sh", "readme.txt")},
    {"prog section name in other case", "prog:EDITOR", kEditor, "",
     Prog(StartWay::Direct, "$T/exe/../tools/calc.sh", "readme.txt")},
    {"prog percent-encoded name", "prog:B%C3%BCro%20Editor",
     "[prog:B\xC3\xBCro Editor]\nProgramm=$T/tools/calc.sh\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh")},
    {"prog without section", "prog:Rechner", kEditor, "", Act(LinkAction::None)},
    {"prog section without Programm and Parameter", "prog:Leer",
     "[prog:Leer]\nArbeitsverzeichnis=/tmp\nFlags=1\n", "", Act(LinkAction::None)},
    {"prog without settings file", "prog:Editor", std::nullopt,
     "[prog:Editor]\nProgramm=$T/tools/calc.sh\n", Act(LinkAction::None)},
    {"prog flag bit 0 takes runas, user ignored", "prog:E",
     "[prog:E]\nProgramm=$T/tools/calc.sh\nFlags=1\nUser=bob\nPassword=pw\n", "",
     Prog(StartWay::Runas, "$T/tools/calc.sh")},
    {"prog flags -1 has bit 0", "prog:E", "[prog:E]\nProgramm=$T/tools/calc.sh\nFlags=-1\n", "",
     Prog(StartWay::Runas, "$T/tools/calc.sh")},
    {"prog flags 0x1 reads 0", "prog:E", "[prog:E]\nProgramm=$T/tools/calc.sh\nFlags=0x1\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh")},
    {"prog flags 2 has no bit 0", "prog:E", "[prog:E]\nProgramm=$T/tools/calc.sh\nFlags=2\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh")},
    {"prog flags with blanks and text", "prog:E",
     "[prog:E]\nProgramm=$T/tools/calc.sh\nFlags=\" 3abc\"\n", "",
     Prog(StartWay::Runas, "$T/tools/calc.sh")},
    {"prog document takes the shell", "prog:Doc", "[prog:Doc]\nProgramm=C:\\docs\\manual.pdf\n", "",
     Prog(StartWay::Shell, "C:/docs/manual.pdf")},
    {"prog non-executable file takes the shell", "prog:P",
     "[prog:P]\nProgramm=$T/tools/plain.exe\nUser=bob\n", "",
     Prog(StartWay::Shell, "$T/tools/plain.exe")},
    {"prog web address keeps backslashes", "prog:W",
     "[prog:W]\nProgramm=https://example.invalid/a\\b\n", "",
     Prog(StartWay::Shell, "https://example.invalid/a\\b")},
    {"prog only Parameter takes the shell", "prog:X", "[prog:X]\nParameter=x\n", "",
     Prog(StartWay::Shell, "", "x")},
    {"prog name looked up on PATH", "prog:F", "[prog:F]\nProgramm=findme.sh\nParameter=-v\n", "",
     Prog(StartWay::Direct, "$T/path/findme.sh", "-v")},
    {"prog name not on PATH takes the shell", "prog:N", "[prog:N]\nProgramm=nowhere.sh\n", "",
     Prog(StartWay::Shell, "nowhere.sh")},
    {"prog user takes the logon way", "prog:L",
     "[prog:L]\nProgramm=$T/tools/"
     "calc.sh\nUser=bob\nPassword=geheim\nArbeitsverzeichnis=$T\\docs\n",
     "", Prog(StartWay::Logon, "$T/tools/calc.sh", "", "$T/docs", "bob", "geheim")},
    {"prog empty settings value wins over profile", "prog:E",
     "[prog:E]\nProgramm=$T/tools/calc.sh\nParameter=\n",
     "[prog:E]\nParameter=aus-profil\nArbeitsverzeichnis=/tmp\n",
     Prog(StartWay::Direct, "$T/tools/calc.sh", "", "/tmp")},
    {"prog absent keys come from the profile", "prog:E", "[prog:E]\nProgramm=$T/tools/calc.sh\n",
     "[prog:E]\nParameter=aus-profil\nUser=anna\nPassword=pw\n",
     Prog(StartWay::Logon, "$T/tools/calc.sh", "aus-profil", "", "anna", "pw")},
    {"prog definition only in the profile", "prog:E", "[Allgemein]\n",
     "[prog:E]\nProgramm=$T/tools/calc.sh\n", Prog(StartWay::Direct, "$T/tools/calc.sh")},
    {"prog placeholders in three keys", "prog:E",
     "[prog:E]\nProgramm=%PathExe%both.sh\nParameter=%BREVOLA_TEST_VALUE% %PathTemp%\n"
     "Arbeitsverzeichnis=%PathExe%\nUser=%BREVOLA_TEST_VALUE%\nPassword=%BREVOLA_TEST_VALUE%\n",
     "",
     Prog(StartWay::Logon, "$T/exe/both.sh", "wert /tmp/", "$T/exe/", "%BREVOLA_TEST_VALUE%",
          "%BREVOLA_TEST_VALUE%")},

    // listed documents and programs
    {"listed document opens", "$T/docs/report.PDF", "[Ext]\nExt=.pdf\n", "",
     OpenFile("$T/docs/report.PDF")},
    {"backslashes reach the file system as slashes", "$T/docs\\report.PDF", "[Ext]\nExt=pdf\n", "",
     OpenFile("$T/docs/report.PDF")},
    {"document arguments are not passed", "$T/docs/report.PDF#a#b", "[Ext]\nExt=.pdf\n", "",
     OpenFile("$T/docs/report.PDF")},
    {"unlisted document loads", "$T/docs/report.PDF", "[Ext]\nExt=.doc\n", "",
     Act(LinkAction::Load)},
    {"stored list with empty entries", "$T/docs/x.doc", "[Ext]\nExt=pdf||.DOC|\n", "",
     OpenFile("$T/docs/x.doc")},
    {"entry with blank never matches", "$T/docs/report.PDF", "[Ext]\nExt=\". pdf\"\n", "",
     Act(LinkAction::Load)},
    {"file without extension loads", "$T/docs/noext", "[Ext]\nExt=.pdf|.|.doc\n", "",
     Act(LinkAction::Load)},
    {"directory with listed extension opens", "$T/docs/dir.pdf", "[Ext]\nExt=.pdf\n", "",
     OpenFile("$T/docs/dir.pdf")},
    {"empty settings list uses the profile list", "$T/docs/x.doc", "[Ext]\nExt=\n",
     "[Ext]\nExt=.doc\n", OpenFile("$T/docs/x.doc")},
    {"settings list hides the profile list", "$T/docs/x.doc", "[Ext]\nExt=.pdf\n",
     "[Ext]\nExt=.doc\n", Act(LinkAction::Load)},
    {"no settings file uses the profile list", "$T/docs/x.doc", std::nullopt, "[Ext]\nExt=doc\n",
     OpenFile("$T/docs/x.doc")},
    {"no list at all loads", "$T/docs/x.doc", "", "", Act(LinkAction::Load)},
    {"listed program starts with arguments", "$T/tools/calc.sh#-a#b", "[Ext]\nExt=.pdf|.sh\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh", "-a b ", "$T/tools/")},
    {"listed program without arguments", "$T/tools/calc.sh", "[Ext]\nExt=.SH\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh", "", "$T/tools/")},
    {"trailing # adds an empty argument", "$T/tools/calc.sh#x#", "[Ext]\nExt=.sh\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh", "x  ", "$T/tools/")},
    {"empty first argument", "$T/tools/calc.sh##y", "[Ext]\nExt=.sh\n", "",
     Prog(StartWay::Direct, "$T/tools/calc.sh", " y ", "$T/tools/")},
    {"unlisted program loads", "$T/tools/calc.sh#x", "[Ext]\nExt=.pdf\n", "",
     Act(LinkAction::Load)},
    {"listed .exe that is no native program opens", "$T/tools/plain.exe#a", "[Ext]\nExt=.exe\n", "",
     OpenFile("$T/tools/plain.exe")},

    // the search path
    {"missing file found on PATH", "findme.sh#x", "[Ext]\nExt=.sh\n", "",
     Prog(StartWay::Direct, "$T/path/findme.sh", "x ", "")},
    {"executable directory comes before PATH", "nothere/both.sh", "[Ext]\nExt=.sh\n", "",
     Prog(StartWay::Direct, "$T/exe/both.sh", "", "nothere/")},
    {"web page found locally opens", "http://example.invalid/site/index.html#top",
     "[Ext]\nExt=.html\n", "", OpenFile("$T/exe/index.html")},
    {"web page found locally but unlisted loads", "http://example.invalid/index.html",
     "[Ext]\nExt=.pdf\n", "", Act(LinkAction::Load)},
    {"web page not found loads", "https://example.invalid/other.html", "[Ext]\nExt=.html\n", "",
     Act(LinkAction::Load)},
    {"web address without file loads", "https://example.invalid/", "[Ext]\nExt=.html\n", "",
     Act(LinkAction::Load)},
    {"web fragment is not decoded", "https://example.invalid/calc.sh#a%20b", "[Ext]\nExt=.sh\n", "",
     Act(LinkAction::Load)},

    // file: addresses
    {"file uri is decoded", "file://$T/docs/My%20Report.pdf", "[Ext]\nExt=.pdf\n", "",
     OpenFile("$T/docs/My Report.pdf")},
    {"file uri with localhost", "file://localhost$T/docs/report.PDF", "[Ext]\nExt=.pdf\n", "",
     OpenFile("$T/docs/report.PDF")},
    {"file uri upper-case scheme", "FILE://$T/docs/report.PDF", "[Ext]\nExt=.pdf\n", "",
     OpenFile("$T/docs/report.PDF")},
    {"file uri program arguments are decoded", "file://$T/tools/calc.sh#a%20b#%23c",
     "[Ext]\nExt=.sh\n", "", Prog(StartWay::Direct, "$T/tools/calc.sh", "a b #c ", "$T/tools/")},
    {"file uri of another host is not local", "file://otherhost$T/docs/report.PDF",
     "[Ext]\nExt=.pdf\n", "", Act(LinkAction::Load)},
    {"file uri missing file loads", "file://$T/docs/missing.pdf", "[Ext]\nExt=.pdf\n", "",
     Act(LinkAction::Load)},
    {"file uri missing file found on PATH", "file:///nowhere/findme.sh#1", "[Ext]\nExt=.sh\n", "",
     Prog(StartWay::Direct, "$T/path/findme.sh", "1 ", "/nowhere/")},
};

// Combining the fixture with WithParamInterface gives each row the files from SetUp and the Decide
// helper.
class LinkDecisionTable : public LinkDecisionTest, public ::testing::WithParamInterface<Row> {};

TEST_P(LinkDecisionTable, Decides)
{
    const Row& row = GetParam();
    const LinkDecision d = Decide(row.address, row.settings, row.profile);
    const Expected& e = row.expected;
    // Actions and ways are compared by name so that a failure prints readable text instead of enum
    // numbers.
    EXPECT_EQ(ActionName(d.action), std::string(ActionName(e.action)));
    if (e.action == LinkAction::Program) {
        EXPECT_EQ(WayName(d.way), std::string(WayName(e.way)));
        // Paths pass through T because $T stands for m_dir in the expected fields; user and
        // password are compared as written.
        EXPECT_EQ(d.program, T(e.program));
        EXPECT_EQ(d.parameters, T(e.parameters));
        EXPECT_EQ(d.directory, T(e.directory));
        EXPECT_EQ(d.user, e.user);
        EXPECT_EQ(d.password, e.password);
    }
    if (e.action == LinkAction::Open) {
        EXPECT_EQ(d.file, T(e.file));
    }
}

std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in parameter names, so every other
    // character becomes '_': "app ok lower" becomes app_ok_lower.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Addresses, LinkDecisionTable, ::testing::ValuesIn(kRows), RowName);

TEST_F(LinkDecisionTest, RelativeFileWithoutSlashIsStartedFromTheCurrentDirectory)
{
    const fs::path old = fs::current_path();
    // The current directory is process-wide, so it is restored right after Decide and before any
    // expectation.
    fs::current_path(m_dir + "/tools");
    // The .sh list makes calc.sh a listed program, and #a gives the parameter "a ".
    const LinkDecision d = Decide("calc.sh#a", "[Ext]\nExt=.sh\n", "");
    fs::current_path(old);
    EXPECT_EQ(d.action, LinkAction::Program);
    // A relative name without a slash comes back as ./calc.sh, naming the file in the current
    // directory; the directory stays empty because the address has no directory part.
    EXPECT_EQ(d.program, "./calc.sh");
    EXPECT_EQ(d.parameters, "a ");
    EXPECT_EQ(d.directory, "");
}

TEST_F(LinkDecisionTest, CurrentDirectoryComesBeforePath)
{
    // The same name also exists in $T/path, so finding the cwd copy shows that the current
    // directory is searched first.
    WriteFile(m_dir + "/cwd/findme.sh", "#!/bin/sh\n", true);
    const fs::path old = fs::current_path();
    fs::current_path(m_dir + "/cwd");
    const LinkDecision d = Decide("https://example.invalid/findme.sh#a", "[Ext]\nExt=.sh\n", "");
    fs::current_path(old);
    EXPECT_EQ(d.action, LinkAction::Program);
    EXPECT_EQ(d.program, m_dir + "/cwd/findme.sh");
    EXPECT_EQ(d.parameters, "a ");
    // The directory is everything in the address up to its last slash, even for a web address.
    EXPECT_EQ(d.directory, "https://example.invalid/");
}

// A start read from a definition names the section it was read from (its
// start waits for the "Init" list); a listed program names none.
TEST_F(LinkDecisionTest, ProgramsOfDefinitionsNameTheirSection)
{
    // Three definitions cover a percent-encoded name, a Runas start through Flags=1 and a document
    // started through the shell; [Ext] also lists .sh for the row without a section.
    const std::string settings =
        "[Ext]\nExt=.sh\n[prog:B\xC3\xBCro Editor]\nProgramm=$T/tools/calc.sh\n"
        "[prog:Hoch]\nProgramm=$T/tools/calc.sh\nFlags=1\n"
        "[prog:Doc]\nProgramm=$T/docs/x.doc\n";
    // The recorded section is the address's own prefix and decoded name in its own case, not the
    // header's spelling: PROG:b%C3%BCro editor keeps PROG and the lower case.
    const std::pair<const char*, const char*> rows[] = {
        {"prog:B%C3%BCro%20Editor", "prog:B\xC3\xBCro Editor"},
        {"PROG:b%C3%BCro editor", "PROG:b\xC3\xBCro editor"},
        {"prog:Hoch", "prog:Hoch"},
        {"prog:Doc", "prog:Doc"},
        {"$T/tools/calc.sh#a", ""},
    };
    for (const auto& [address, section] : rows) {
        const LinkDecision d = Decide(address, settings, "");
        EXPECT_EQ(d.action, LinkAction::Program) << address;
        EXPECT_EQ(d.section, section) << address;
    }
    // An address naming no section decides no program and records no section.
    EXPECT_EQ(Decide("prog:Nix", settings, "").section, "");
}

TEST_F(LinkDecisionTest, SettingsChangesApplyToTheNextAddress)
{
    // The two calls differ only in the settings text, so the change of action shows the list is
    // read again for each address.
    EXPECT_EQ(Decide("$T/docs/x.doc", "[Ext]\nExt=.pdf\n", "").action, LinkAction::Load);
    EXPECT_EQ(Decide("$T/docs/x.doc", "[Ext]\nExt=.pdf|.docx|.doc\n", "").action, LinkAction::Open);
}

struct ListRow {
    const char* stored;
    std::vector<std::string> entries;
};

TEST(ExtensionList, ParsesTheStoredForm)
{
    // Entries without a leading dot get one and empty entries are dropped, while blanks,
    // duplicates and a lone dot are kept as they are.
    const ListRow rows[] = {
        {"", {}},
        {"|", {}},
        {".pdf|.doc|xls", {".pdf", ".doc", ".xls"}},
        {"pdf||.DOC|", {".pdf", ".DOC"}},
        {"|pdf", {".pdf"}},
        {" pdf", {". pdf"}},
        {".pdf|pdf|.pdf", {".pdf", ".pdf", ".pdf"}},
        {".", {"."}},
    };
    for (const ListRow& row : rows) {
        std::vector<std::string> list;
        // Each row starts with a fresh empty list because ParseExtensionList appends.
        ParseExtensionList(list, row.stored);
        EXPECT_EQ(list, row.entries) << row.stored;
    }
}

TEST(ExtensionList, AppendsToTheGivenList)
{
    std::vector<std::string> list{".x"};
    // The list is appended to, not cleared, so entries from several calls accumulate.
    ParseExtensionList(list, "y");
    EXPECT_EQ(list, (std::vector<std::string>{".x", ".y"}));
}

TEST(PercentDecoding, Table)
{
    // Only % followed by two hex digits is decoded, in either case; a short or invalid sequence
    // stays literal and %00 is left alone. Decoding is a single pass, so %2541 gives %41.
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},         {"abc", "abc"}, {"%41%62", "Ab"}, {"%c3%BC", "\xC3\xBC"},
        {"a%20b", "a b"}, {"%", "%"},     {"%4", "%4"},     {"a%2", "a%2"},
        {"%zz", "%zz"},   {"%4g", "%4g"}, {"%00x", "%00x"}, {"%2541", "%41"},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(PercentDecode(in), out) << in;
}

TEST(ProgramSectionNames, KeepThePrefixAndDecodeTheRest)
{
    // The prefix keeps its case and only the part after it is decoded; an empty name leaves just
    // the prefix.
    EXPECT_EQ(ProgramSectionName("prog:Editor"), "prog:Editor");
    EXPECT_EQ(ProgramSectionName("PROG:B%C3%BCro%20Editor"), "PROG:B\xC3\xBCro Editor");
    EXPECT_EQ(ProgramSectionName("prog:"), "prog:");
}

TEST(LinkAddressSplit, FieldsAtHashes)
{
    std::string file;
    std::vector<std::string> args;
    // Fields after the file are split at each '#'; a trailing '#' adds one empty field, and no '#'
    // gives none.
    SplitLinkAddress("tools/calc.exe#-a#b", file, args);
    EXPECT_EQ(file, "tools/calc.exe");
    EXPECT_EQ(args, (std::vector<std::string>{"-a", "b"}));

    // args is replaced on each call, not appended to, since this call yields only the two new
    // fields.
    SplitLinkAddress("x.exe##y", file, args);
    EXPECT_EQ(file, "x.exe");
    EXPECT_EQ(args, (std::vector<std::string>{"", "y"}));

    SplitLinkAddress("x.exe#", file, args);
    EXPECT_EQ(args, (std::vector<std::string>{""}));

    SplitLinkAddress("x.exe", file, args);
    EXPECT_TRUE(args.empty());

    // A file: address loses its scheme and empty host and is decoded in the path and in every
    // field; a web address keeps its encoding in both.
    SplitLinkAddress("file:///a%20b/c.sh#%41#b%20c", file, args);
    EXPECT_EQ(file, "/a b/c.sh");
    EXPECT_EQ(args, (std::vector<std::string>{"A", "b c"}));

    SplitLinkAddress("http://h/a%20b.html#x%20y", file, args);
    EXPECT_EQ(file, "http://h/a%20b.html");
    EXPECT_EQ(args, (std::vector<std::string>{"x%20y"}));
}

TEST_F(LinkDecisionTest, WebAddressesAreSearchedOnlyWhenAllowed)
{
    // Without the search for web addresses (a page that is not trusted), an
    // "http:" or "https:" address never names a local file; other
    // addresses are decided as before.
    struct Case {
        const char* address;
        const char* ext;
        Expected searched;    // with the search (trusted)
        Expected unsearched;  // without it
    };
    // With the search off, http and https addresses in any letter case load whatever is on disk,
    // while ftp, bare names and file: addresses decide the same in both modes.
    const Case cases[] = {
        {"http://example.invalid/site/index.html#top", ".html", OpenFile("$T/exe/index.html"),
         Act(LinkAction::Load)},
        {"HTTPS://example.invalid/x/findme.sh#a", ".sh",
         Prog(StartWay::Direct, "$T/path/findme.sh", "a ", "HTTPS://example.invalid/x/"),
         Act(LinkAction::Load)},
        {"Http://example.invalid/both.sh", ".sh",
         Prog(StartWay::Direct, "$T/exe/both.sh", "", "Http://example.invalid/"),
         Act(LinkAction::Load)},
        {"ftp://example.invalid/index.html", ".html", OpenFile("$T/exe/index.html"),
         OpenFile("$T/exe/index.html")},
        {"findme.sh#a", ".sh", Prog(StartWay::Direct, "$T/path/findme.sh", "a "),
         Prog(StartWay::Direct, "$T/path/findme.sh", "a ")},
        {"file://$T/docs/report.PDF", ".pdf", OpenFile("$T/docs/report.PDF"),
         OpenFile("$T/docs/report.PDF")},
        {"https://example.invalid/missing.html", ".html", Act(LinkAction::Load),
         Act(LinkAction::Load)},
    };
    for (const Case& c : cases) {
        const std::string settings = std::string("[Ext]\nExt=") + c.ext + "\n";
        // Each case runs in both modes, and SCOPED_TRACE labels any failure with the address and
        // the mode.
        for (bool search : {true, false}) {
            SCOPED_TRACE(std::string(c.address) + (search ? " searched" : " unsearched"));
            const LinkDecision d = Decide(c.address, settings, "", search);
            const Expected& e = search ? c.searched : c.unsearched;
            EXPECT_STREQ(ActionName(d.action), ActionName(e.action));
            EXPECT_EQ(d.program, T(e.program));
            // The parameters skip T because no expected parameters contain $T.
            EXPECT_EQ(d.parameters, e.parameters);
            EXPECT_EQ(d.directory, T(e.directory));
            EXPECT_EQ(d.file, T(e.file));
        }
    }
}

TEST(WebAddresses, Recognised)
{
    // The scheme is matched without regard to case and needs its colon right after http or https;
    // the slashes are not required, so hTTpS:x counts and https//a does not.
    for (const char* a : {"http://a/", "https://a/", "HTTP://a", "hTTpS:x"})
        EXPECT_TRUE(IsWebAddress(a)) << a;
    for (const char* a :
         {"", "http", "https//a", "ftp://a/", "file:///a", "httpx://a", "data:,x", "prog:http://a"})
        EXPECT_FALSE(IsWebAddress(a)) << a;
}

}  // namespace
}  // namespace brevola
