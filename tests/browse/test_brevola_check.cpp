// brevola-check run as a real process: findings, decisions, JSON output,
// exit codes, its help and the directory %PathExe% stands for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "BrowseTestSupport.h"
#include "support/Shell.h"

namespace brevola {
namespace {

// Outcome of one run of the tool; status stays -1 when popen fails or the process did not end with
// a normal exit, so a crash never looks like exit code 0, 1 or 2.
struct Result {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

using test::ShellQuote;

// Splits text at each newline without keeping a trailing empty piece: "a\nb\n" gives {"a","b"},
// "a\n\nb" gives {"a","","b"}, and empty text gives an empty vector, which lets a whole output be
// compared with a list of expected lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        // The last piece has no newline after it, so it runs to the end of the text.
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts matches that do not overlap, since the search resumes after each match: "aaa" holds "aa"
// once. Tests use it to require that a finding is printed exactly once.
std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + part.size()))
        ++n;
    return n;
}

// The version in the project's CMakeLists.txt.
std::string ProjectVersion()
{
    // The path comes from a compile-time macro; if the file cannot be opened the text is empty, no
    // match is found and the empty result makes the caller's ASSERT fail.
    std::ifstream in(BREVOLA_SOURCE_DIR "/CMakeLists.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    // Captures only the digits and dots after "VERSION", so anything that follows them in the
    // project() call is left out of the result.
    if (!std::regex_search(text, m, std::regex(R"(project\s*\(\s*Brevola\s+VERSION\s+([0-9.]+))")))
        return std::string();
    return m[1];
}

// A shell script that does nothing, with execute permission.
void WriteStub(const std::string& path)
{
    // The stub only has to exist and be executable, standing in for programs the tool looks for on
    // PATH or beside itself.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), 0755);
}

// Runs the real binary once per call against files in m_dir, the per-test directory, with the
// settings and profile paths taken from the base fixture.
class BrevolaCheckTest : public test::BrowseFilesTest {
protected:
    // Every test can name run.sh as an existing executable program and handbuch.pdf as an existing
    // document; the PDF holds only a few bytes because nothing opens it.
    void SetUp() override
    {
        std::ofstream(m_dir + "/run.sh") << "#!/bin/sh\n";
        ::chmod((m_dir + "/run.sh").c_str(), 0755);
        std::ofstream(m_dir + "/handbuch.pdf") << "%PDF";
    }
    // Opening the stream truncates the file, so each call replaces the whole settings text, which
    // the tests that loop over several cases rely on.
    void WriteSettings(const std::string& text) { std::ofstream(m_settings) << text; }

    // Runs the tool (by default the built one) with args; env holds
    // NAME=value settings for its environment.
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& tool = kTool)
    {
        // Starting through env adds the NAME=value settings to the inherited environment; with
        // none it just runs the tool. Each word goes through ShellQuote so that spaces, quotes,
        // '#' and '%' reach the tool as one unchanged argument.
        std::string cmd = "env";
        for (const std::string& e : env)
            cmd += " " + ShellQuote(e);
        cmd += " " + ShellQuote(tool);
        for (const std::string& a : args)
            cmd += " " + ShellQuote(a);
        // popen captures only standard output, so standard error goes to a file in the test
        // directory, overwritten by each run.
        cmd += " 2>" + ShellQuote(m_dir + "/stderr.txt");
        Result r;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        if (pipe == nullptr)
            return r;
        char buf[4096];
        std::size_t n;
        // Reads until end of file, so the whole output is collected before the process is waited
        // for.
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            r.out.append(buf, n);
        int status = ::pclose(pipe);
        // Only a normal exit gives a status; a process ended by a signal leaves -1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after pclose, so the tool has finished writing standard error.
        std::ifstream err(m_dir + "/stderr.txt");
        r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return r;
    }

    // The built tool; it is also the default for Run and the file the layout test copies
    // elsewhere.
    static constexpr const char* kTool = BREVOLA_TEST_BINARY_DIR "/tools/brevola-check";
    // Computed once per fixture; WriteSettings writes to this path, while the profile tests write
    // to m_profile directly.
    const std::string m_settings = SettingsPath();
    const std::string m_profile = ProfilePath();
};

// Settings in which every key is valid must give no error or warning and exit 0: the document is
// joined to the directory with a backslash, the Init and Exit commands use mixed letter case and
// "#" with spaces around it, and Ext mixes an entry without a dot with an upper-case one.
TEST_F(BrevolaCheckTest, CleanSettingsExitZero)
{
    WriteSettings(
        "[Allgemein]\nDarstellung=0\nVollbild=1\n"
        "[prog:Run]\nProgramm=" +
        m_dir + "/run.sh\nParameter=-x\nArbeitsverzeichnis=" + m_dir +
        "\nFlags=0\n"
        "[prog:Doc]\nProgramm=" +
        m_dir +
        "\\handbuch.pdf\n"
        "[prog:Web]\nProgramm=https://example.invalid/\n"
        "[Init]\n1=MkDir %TEMP%\\x\n2=copy a # b\n"
        "[Exit]\n1=RMDIR x\n"
        "[Ext]\nExt=pdf|.DOC\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "error")) << r.out;
    EXPECT_FALSE(Contains(r.out, "warning")) << r.out;
    // The Ext list is echoed with each entry quoted: "pdf" comes out as ".pdf" while ".DOC" keeps
    // its case.
    EXPECT_TRUE(Contains(r.out, "\".pdf\" \".DOC\"")) << r.out;
}

// One settings file holding many faults; each finding names its section and key, and any error
// makes the exit status 1.
TEST_F(BrevolaCheckTest, FindingsNameSectionAndKey)
{
    WriteSettings(
        "[Allgemein]\nRandlos=ja\nMitAdressenZeile=1\n"
        "[prog:Weg]\nProgramm=" +
        m_dir + "/fehlt.sh\nArbeitsverzeichnis=" + m_dir +
        "/nirgends\nFlags=0x1\n"
        "[prog:Konto]\nProgramm=" +
        m_dir +
        "/run.sh\nUser=bob\n"
        "[prog:Leer]\nFlags=1\n"
        "[Init]\n1=Cpy a#b\n2=Copy ab\n3=MkDir x\n5=Delete y\n"
        "[Exit]\n1=Delete\tx\n"
        "[Ext]\nExt=. pdf|.tar.gz|pdf\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 1);
    // Matched as substrings, so some entries give only the start of a message. "0x1" is rejected
    // as Flags, and since Init has keys 1, 2, 3 and 5, the list stops at the missing 4.
    const std::vector<std::string> expected = {
        "error: [prog:Weg] Flags:",
        "error: [prog:Weg] Programm: not found: " + m_dir + "/fehlt.sh",
        "error: [prog:Weg] Arbeitsverzeichnis: no such directory: " + m_dir + "/nirgends",
        "warning: [prog:Konto] User: set without Password",
        "warning: [prog:Leer]: neither Programm nor Parameter",
        "error: [Init] 1: \"Cpy a#b\"",
        "error: [Init] 2: \"Copy ab\": \"Copy \" needs source#destination",
        "warning: [Init] 5: never runs: the list ends at the missing or empty key 4",
        "error: [Exit] 1:",
        "warning: [Ext] Ext: entry \". pdf\"",
        "warning: [Ext] Ext: entry \".tar.gz\" can never match",
        "error: [Allgemein] Randlos: \"ja\" is not a decimal number",
    };
    for (const std::string& e : expected)
        EXPECT_TRUE(Contains(r.out, e)) << e << "\n" << r.out;
    // MitAdressenZeile=1 is valid, so that key must not be named at all.
    EXPECT_FALSE(Contains(r.out, "MitAdressenZeile")) << r.out;
    // Every line of plain output must be a finding that begins with its level and a bracketed
    // section.
    for (const std::string& line : Lines(r.out))
        EXPECT_TRUE(line.rfind("error: [", 0) == 0 || line.rfind("warning: [", 0) == 0 ||
                    line.rfind("info: [", 0) == 0)
            << line;
}

// A gap in Init and an extension listed twice in another letter case are warnings only, which
// leave the exit status at 0.
TEST_F(BrevolaCheckTest, WarningsAloneExitZero)
{
    WriteSettings("[Init]\n1=MkDir a\n3=MkDir b\n[Ext]\nExt=.pdf|.PDF\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "warning: [Init] 3:")) << r.out;
    EXPECT_TRUE(Contains(r.out, "listed twice")) << r.out;
}

// Exit status 2 marks calls that cannot be checked: no settings file, an option without its value,
// an unknown option, a missing file (named on standard error) or a directory. An empty but
// readable file is not such a call.
TEST_F(BrevolaCheckTest, UnusableCallsExitTwo)
{
    WriteSettings("");
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"--json"}).status, 2);
    EXPECT_EQ(Run({"--profile"}).status, 2);
    EXPECT_EQ(Run({"--bogus", m_settings}).status, 2);
    const Result missing = Run({m_dir + "/fehlt.ini"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Contains(missing.err, "fehlt.ini")) << missing.err;
    EXPECT_EQ(Run({m_dir}).status, 2);
    EXPECT_EQ(Run({m_settings}).status, 0);  // an empty settings file is readable
}

// Each address after the settings file gets one JSON decision. The expected lines show that the
// prog: prefix is matched in any letter case and percent escapes are decoded to find the section,
// the way depends on User and Flags, a section found only in the profile is used, unknown sections
// give "none", a file URL loses its fragment, and a plain path followed by "#1##2" yields the
// parameters "1  2 " and the program's directory with a slash at its end.
TEST_F(BrevolaCheckTest, JsonDecisionsPerAddress)
{
    WriteSettings("[prog:B\xC3\xBCro Run]\nProgramm=" + m_dir +
                  "/run.sh\nParameter=a \"b\"\n"
                  "[prog:Konto]\nProgramm=" +
                  m_dir +
                  "/run.sh\nUser=bob\nPassword=Sesam123\n"
                  "[prog:Hoch]\nProgramm=" +
                  m_dir +
                  "/run.sh\nFlags=1\nUser=bob\nPassword=Sesam123\n"
                  "[Ext]\nExt=.pdf|.sh\n");
    // The profile holds a section the settings lack; its PDF program gives the "shell" way.
    std::ofstream(m_profile) << "[prog:Profil]\nProgramm=" << m_dir << "/handbuch.pdf\n";
    const Result r = Run({"--json", "--profile", m_profile, m_settings, "prog:B%C3%BCro%20Run",
                          "PROG:Konto", "prog:Hoch", "prog:Profil", "App:OK", "app:nein",
                          "prog:Nix", "https://example.invalid/",
                          "file://" + m_dir + "/handbuch.pdf#x", m_dir + "/run.sh#1##2"});
    EXPECT_EQ(r.status, 0);
    const std::string d = m_dir;
    const std::vector<std::string> expected = {
        "{\"address\":\"prog:B%C3%BCro%20Run\",\"action\":\"program\",\"way\":\"direct\","
        "\"program\":\"" +
            d + "/run.sh\",\"parameters\":\"a \\\"b\\\"\",\"directory\":\"\"}",
        "{\"address\":\"PROG:Konto\",\"action\":\"program\",\"way\":\"logon\",\"program\":\"" + d +
            "/run.sh\",\"parameters\":\"\",\"directory\":\"\",\"user\":\"bob\"}",
        "{\"address\":\"prog:Hoch\",\"action\":\"program\",\"way\":\"runas\",\"program\":\"" + d +
            "/run.sh\",\"parameters\":\"\",\"directory\":\"\"}",
        "{\"address\":\"prog:Profil\",\"action\":\"program\",\"way\":\"shell\",\"program\":\"" + d +
            "/handbuch.pdf\",\"parameters\":\"\",\"directory\":\"\"}",
        "{\"address\":\"App:OK\",\"action\":\"close\"}",
        "{\"address\":\"app:nein\",\"action\":\"none\"}",
        "{\"address\":\"prog:Nix\",\"action\":\"none\"}",
        "{\"address\":\"https://example.invalid/\",\"action\":\"load\"}",
        "{\"address\":\"file://" + d + "/handbuch.pdf#x\",\"action\":\"open\",\"file\":\"" + d +
            "/handbuch.pdf\"}",
        "{\"address\":\"" + d +
            "/run.sh#1##2\",\"action\":\"program\",\"way\":\"direct\","
            "\"program\":\"" +
            d + "/run.sh\",\"parameters\":\"1  2 \",\"directory\":\"" + d + "/\"}",
    };
    // Exact equality: one line per address in the order given and nothing else, so no finding is
    // printed for these settings.
    EXPECT_EQ(Lines(r.out), expected);
    // The password stands in the settings but no decision may carry it; only the logon way reports
    // the user.
    EXPECT_FALSE(Contains(r.out, "Sesam123"));
}

TEST_F(BrevolaCheckTest, JsonStringsAreEscaped)
{
    WriteSettings("");
    const Result r = Run({"--json", m_settings, std::string("a\"b\\c\x01\td\xC3\xBC\xFF\xC3")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"address\":\"a\\\"b\\\\c\\u0001\\td\xC3\xBC\xEF\xBF\xBD\xEF\xBF\xBD\","
              "\"action\":\"load\"}\n");
}

// In JSON each finding is an object with level, section, key and message on its own line; the
// error still makes the status 1.
TEST_F(BrevolaCheckTest, JsonFindings)
{
    WriteSettings("[prog:Weg]\nProgramm=/nirgends/x.sh\n");
    const Result r = Run({"--json", m_settings});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out,
                         "{\"level\":\"error\",\"section\":\"prog:Weg\",\"key\":\"Programm\","
                         "\"message\":\"not found: /nirgends/x.sh\"}\n"))
        << r.out;
}

// The password must stay out of both output streams in every mode: plain findings, JSON, with a
// profile, and in decisions. prog:C gets its program and another user from the profile, and prog:D
// has a missing program and bad Flags beside its password.
TEST_F(BrevolaCheckTest, PasswordsNeverPrinted)
{
    WriteSettings("[prog:A]\nProgramm=" + m_dir +
                  "/run.sh\nUser=bob\nPassword=Sesam123\n"
                  "[prog:B]\nProgramm=" +
                  m_dir +
                  "/handbuch.pdf\nUser=bob\nPassword=Sesam123\n"
                  "[prog:C]\nPassword=Sesam123\n"
                  "[prog:D]\nProgramm=/fehlt\nPassword=Sesam123\nFlags=x\n");
    std::ofstream(m_profile) << "[prog:C]\nProgramm=" << m_dir << "/run.sh\nUser=eve\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{m_settings}, std::vector<std::string>{"--json", m_settings},
          std::vector<std::string>{"--profile", m_profile, m_settings},
          std::vector<std::string>{"--profile", m_profile, m_settings, "prog:A", "prog:B", "prog:C",
                                   "prog:D"},
          std::vector<std::string>{"--json", "--profile", m_profile, m_settings, "prog:A",
                                   "prog:C"}}) {
        // Each argument list starts a fresh run against the same files.
        const Result r = Run(args);
        EXPECT_FALSE(Contains(r.out, "Sesam123")) << r.out;
        EXPECT_FALSE(Contains(r.err, "Sesam123")) << r.err;
    }
}

// Keys a settings section lacks are filled from the profile's section of the same name, while a
// key the settings give wins: Parameter stays "x", not "y".
TEST_F(BrevolaCheckTest, ProfileFillsAbsentKeys)
{
    WriteSettings("[prog:P]\nParameter=x\n");
    std::ofstream(m_profile) << "[prog:P]\nProgramm=" << m_dir << "/run.sh\nParameter=y\n";
    // Without the profile, prog:P has no Programm, which is an error, hence status 1.
    EXPECT_EQ(Run({m_settings}).status, 1);  // without the profile: no Programm
    const Result r = Run({"--profile", m_profile, m_settings, "prog:P"});
    // The plain form of a decision: address, action, the way in parentheses, then quoted program,
    // parameters and directory.
    EXPECT_EQ(r.out, "prog:P: program (direct) program=\"" + m_dir +
                         "/run.sh\" parameters=\"x\" directory=\"\"\n");
    EXPECT_EQ(Run({"--profile", m_profile, m_settings}).status, 0);
}

// --help wins over other arguments and over --json, exits 0 and prints only to standard output.
TEST_F(BrevolaCheckTest, HelpAndVersionGoToStandardOutput)
{
    WriteSettings("");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--json", "--help"},
          std::vector<std::string>{"--help", m_settings}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << args.size();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: brevola-check ", 0), 0u) << r.out;
    }
    const std::string help = Run({"--help"}).out;
    // The help text must mention each option, the %PathExe% placeholder, both operands and the
    // exit status.
    for (const char* part : {"--json", "--profile FILE", "--exe-dir DIR", "--list-keys", "--help",
                             "--version", "%PathExe%", "SETTINGS", "ADDRESS", "Exit status"})
        EXPECT_TRUE(Contains(help, part)) << part << "\n" << help;

    // The expected version is read from the build file, so the test follows it without edits.
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty());
    const Result v = Run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "brevola-check (Brevola) " + version + "\n");
    EXPECT_EQ(v.err, "");

    // After "--" they are names of settings files.
    EXPECT_EQ(Run({"--", "--help"}).status, 2);
    // A misspelt option is a usage error that names the option and points to --help.
    const Result wrong = Run({"--hilfe", m_settings});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(Contains(wrong.err, "unknown option --hilfe")) << wrong.err;
    EXPECT_TRUE(Contains(wrong.err, "--help")) << wrong.err;
}

// The demo's own settings name everything relative to the program
// (%PathExe%demo\...): they check clean wherever %PathExe% is brevola's
// directory, which the tool finds in each layout it can be run from.
TEST_F(BrevolaCheckTest, DemoSettingsCheckCleanInTheProgramsDirectory)
{
    namespace fs = std::filesystem;
    // The demo settings from the source tree, read unchanged in each layout.
    const std::string demoIni = BREVOLA_SOURCE_DIR "/examples/demo/demo.ini";
    // Expected paths are built from the canonical directory, so they match what the tool prints
    // even when m_dir lies behind a symbolic link.
    const std::string root = fs::canonical(m_dir).string();
    // xmessage for the message links, and a %PathTemp% of the test's own.
    fs::create_directories(root + "/path");
    WriteStub(root + "/path/xmessage");
    fs::create_directories(root + "/tmp");
    // PATH starts with the stub's directory so the xmessage the demo names is found, and TMPDIR
    // makes %PathTemp% point inside the test directory, as the expected notiz.txt path shows.
    const std::vector<std::string> env = {"PATH=" + root + "/path:/usr/bin:/bin",
                                          "TMPDIR=" + root + "/tmp"};
    // The binary is copied, not linked, so its own location is the new directory; copy_file throws
    // if the target already exists, so each directory gets the tool only once.
    auto placeTool = [](const std::string& dir) {
        fs::create_directories(dir);
        fs::copy_file(kTool, dir + "/brevola-check");
        return dir + "/brevola-check";
    };
    // A link to the demo directory lets %PathExe%demo\... resolve under exeDir without copying the
    // demo files.
    auto placeDemo = [](const std::string& exeDir) {
        fs::create_directories(exeDir);
        fs::create_directory_symlink(BREVOLA_SOURCE_DIR "/examples/demo", exeDir + "/demo");
    };

    // One way of running the tool and the %PathExe% it must arrive at.
    struct Layout {
        std::string what;
        std::string tool;
        std::vector<std::string> options;
        std::string exeDir;  // what %PathExe% must be
    };
    std::vector<Layout> layouts;
    placeDemo(root + "/given");
    // The option takes its value either as the next argument or after "=", and a trailing slash in
    // the value gives the same %PathExe%.
    layouts.push_back({"--exe-dir", kTool, {"--exe-dir", root + "/given"}, root + "/given"});
    layouts.push_back({"--exe-dir=", kTool, {"--exe-dir=" + root + "/given/"}, root + "/given"});
    // Installed: both programs in bin/.
    const std::string installed = placeTool(root + "/usr/bin");
    WriteStub(root + "/usr/bin/brevola");
    placeDemo(root + "/usr/bin");
    layouts.push_back({"installed", installed, {}, root + "/usr/bin"});
    // The build tree: brevola at its top, the tools one level below.
    const std::string built = placeTool(root + "/build/tools");
    WriteStub(root + "/build/brevola");
    placeDemo(root + "/build");
    layouts.push_back({"build tree", built, {}, root + "/build"});
    // No brevola to be found: the tool's own directory.
    const std::string alone = placeTool(root + "/alone");
    placeDemo(root + "/alone");
    layouts.push_back({"alone", alone, {}, root + "/alone"});

    // Each layout must check clean with exit 0, and its output must show the demo's hallo.sh found
    // under that layout's directory and notiz.txt made by the Init list.
    for (const Layout& l : layouts) {
        std::vector<std::string> args = l.options;
        args.push_back(demoIni);
        const Result r = Run(args, env, l.tool);
        EXPECT_EQ(r.status, 0) << l.what << "\n" << r.out << r.err;
        EXPECT_FALSE(Contains(r.out, "error")) << l.what << "\n" << r.out;
        EXPECT_FALSE(Contains(r.out, "warning")) << l.what << "\n" << r.out;
        EXPECT_TRUE(Contains(r.out, "[prog:B\xC3\xBCro Nachricht] Programm: started directly: " +
                                        l.exeDir + "/demo/hallo.sh\n"))
            << l.what << "\n"
            << r.out;
        // Made by the "Init" list before any link can start it.
        EXPECT_TRUE(Contains(r.out,
                             "info: [prog:Notiz] Programm: created by line 2 of the "
                             "\"Init\" list: " +
                                 root + "/tmp/brevola-demo/notiz.txt"))
            << l.what << "\n"
            << r.out;
    }

    // A build tree without brevola: the tool's own directory, where the
    // demo is not.
    const std::string lonely = placeTool(root + "/nobrevola/tools");
    // No brevola is in the parent here, so %PathExe% is tools/ itself; the demo's scripts are not
    // there, prog:Kaputt's program is reported missing and the status is 1.
    placeDemo(root + "/nobrevola");
    const Result r = Run({demoIni}, env, lonely);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "error: [prog:Kaputt] Programm: not found: " + root +
                                    "/nobrevola/tools/demo/kaputt.sh"))
        << r.out;
}

TEST_F(BrevolaCheckTest, ExeDirOptionReachesDecisionsAndMustExist)
{
    namespace fs = std::filesystem;
    // %PathExe% expands to the canonical directory with a trailing slash, so "%PathExe%run.sh"
    // becomes root + "/run.sh" and a Parameter of just %PathExe% becomes root + "/".
    const std::string root = fs::canonical(m_dir).string();
    WriteSettings("[prog:Run]\nProgramm=%PathExe%run.sh\nParameter=%PathExe%\n");
    const Result r = Run({"--exe-dir", m_dir, m_settings, "prog:Run"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "prog:Run: program (direct) program=\"" + root + "/run.sh\" parameters=\"" +
                         root + "/\" directory=\"\"\n");
    // A directory that does not exist, a regular file, and the option left without a value at the
    // end are each usage errors: status 2, a message naming --exe-dir, and nothing on standard
    // output.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--exe-dir", m_dir + "/fehlt", m_settings},
          std::vector<std::string>{"--exe-dir", m_dir + "/run.sh", m_settings},
          std::vector<std::string>{m_settings, "--exe-dir"}}) {
        const Result bad = Run(args);
        EXPECT_EQ(bad.status, 2) << args[1];
        EXPECT_TRUE(Contains(bad.err, "--exe-dir")) << bad.err;
        EXPECT_EQ(bad.out, "");
    }
}

// Names close to ones that are read draw a warning with a suggestion; all findings here are
// warnings, so the status is 0.
TEST_F(BrevolaCheckTest, MisspeltNamesNameTheLikelyOne)
{
    WriteSettings(
        "[Allgemien]\nDarstellung=0\n"
        "[Allgemein]\nDarstelung=0\nvollbild=1\nMitAdresenZeile=1\nRANDLSO=0\n"
        "Kommentar=frei\n"
        "[Ext]\nEx=.pdf\n"
        "[prog:Run]\nProgramm=" +
        m_dir +
        "/run.sh\nParamter=-x\nUsr=bob\n"
        "arbeitsverzeichnis=" +
        m_dir +
        "\nPasswort=x\n"
        "[prg:Edit]\nProgramm=" +
        m_dir +
        "/run.sh\n"
        "[prog;Edit]\n"
        "[Exot]\n1=MkDir a\n"
        "[INTI]\n"
        "[Expolrer]\nX=1\n"
        "[Explorer]\nX=1\n"
        "[Meine Notizen]\nProgram=x\n"
        "[Progress]\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 0) << r.out;
    // Section messages follow right after the bracket, key messages after the key name.
    const std::string meant = ": Brevola reads no section of this name; did you mean ";
    const std::string key = ": Brevola never reads this key; did you mean ";
    // [Exot] is as close to two names and lists both, and a profile-only section gets a note
    // whether it is misspelt or spelt right.
    const std::vector<std::string> expected = {
        "warning: [Allgemien]" + meant + "\"Allgemein\"?\n",
        "warning: [Allgemein] Darstelung" + key + "\"Darstellung\"?\n",
        "warning: [Allgemein] MitAdresenZeile" + key + "\"MitAdressenZeile\"?\n",
        "warning: [Allgemein] RANDLSO" + key + "\"Randlos\"?\n",
        "warning: [Ext] Ex" + key + "\"Ext\"?\n",
        "warning: [prog:Run] Paramter" + key + "\"Parameter\"?\n",
        "warning: [prog:Run] Usr" + key + "\"User\"?\n",
        "warning: [prog:Run] Passwort" + key + "\"Password\"?\n",
        "warning: [prg:Edit]" + meant + "\"prog:Edit\"?\n",
        "warning: [prog;Edit]" + meant + "\"prog:Edit\"?\n",
        "warning: [Exot]" + meant + "\"Ext\" or \"Exit\"?\n",
        "warning: [INTI]" + meant + "\"Init\"?\n",
        "warning: [Expolrer]" + meant + "\"Explorer\"? (a section of the profile file)\n",
        "info: [Explorer]: read from the profile file only: it has no effect in the settings "
        "file\n",
    };
    // Each suggestion must appear exactly once, not repeated for every key of its section.
    for (const std::string& e : expected)
        EXPECT_EQ(CountOf(r.out, e), 1u) << e << "\n" << r.out;
    // Names that are right in another letter case, and names far from any
    // Brevola reads, are left alone.
    for (const char* alone : {"vollbild", "arbeitsverzeichnis", "Kommentar", "Meine Notizen",
                              "Progress", "[Allgemein] Darstellung"})
        EXPECT_FALSE(Contains(r.out, alone)) << alone << "\n" << r.out;

    // In JSON the same finding carries section and key in their own fields, and the quotes inside
    // the message are escaped.
    const Result json = Run({"--json", m_settings});
    EXPECT_TRUE(Contains(json.out,
                         "{\"level\":\"warning\",\"section\":\"Allgemein\",\"key\":"
                         "\"Darstelung\",\"message\":\"Brevola never reads this key; "
                         "did you mean \\\"Darstellung\\\"?\"}\n"))
        << json.out;
}

TEST_F(BrevolaCheckTest, SemicolonsInValuesAreNoComments)
{
    WriteSettings(
        "[Allgemein]\nDarstellung=1 ; two panes\n"
        "[Ext]\nExt=.pdf|.txt|sh  ; documents\n"
        "[prog:Konto]\nProgramm=" +
        m_dir +
        "/run.sh\nUser=  ; another account\n"
        "Password=Sesam123\t; secret\nParameter=a;b\n"
        "[Init]\n1=MkDir x ; make it\n2=MkDir y;z\n"
        "[Exit]\n1=RmDir x\n3=RmDir y ; never runs\n"
        "[Notizen]\nProgramm=a ; b\n"
        "[prog:Konto]\nParameter=spaeter ; nie gelesen\n");
    const Result r = Run({m_settings});
    // Shared text of the warning; the Password warning leaves out the value so the secret is not
    // printed.
    const std::string note =
        ": \";\" starts a comment only at the beginning of a line; here it is part of the value";
    // The values that draw the note; "y;z" and "a;b" are not among them.
    const std::vector<std::string> expected = {
        "warning: [Allgemein] Darstellung" + note + " \"1 ; two panes\"\n",
        "warning: [Ext] Ext" + note + " \".pdf|.txt|sh  ; documents\"\n",
        "warning: [prog:Konto] User" + note +
            " \"; another account\", which is therefore not "
            "empty\n",
        "warning: [prog:Konto] Password" + note + "\n",
        "warning: [Init] 1" + note + " \"MkDir x ; make it\"\n",
    };
    for (const std::string& e : expected)
        EXPECT_EQ(CountOf(r.out, e), 1u) << e << "\n" << r.out;
    // The total equals the five expected, so no other line gets the note, including the Exit entry
    // that never runs, the second [prog:Konto] that is never read and the unknown [Notizen].
    EXPECT_EQ(CountOf(r.out, note), expected.size()) << r.out;
    EXPECT_FALSE(Contains(r.out, "Sesam123")) << r.out;

    const Result json = Run({"--json", m_settings});
    EXPECT_EQ(CountOf(json.out,
                      "{\"level\":\"warning\",\"section\":\"Ext\",\"key\":\"Ext\","
                      "\"message\":\"\\\";\\\" starts a comment only"),
              1u)
        << json.out;
    EXPECT_FALSE(Contains(json.out, "Sesam123")) << json.out;
}

TEST_F(BrevolaCheckTest, ValuesLongerThanBrevolaReads)
{
    // Brevola reads 1023 characters of a value; UTF-8 characters count as
    // one each.
    struct Case {
        std::string key;
        std::string value;
        std::size_t characters;
        bool cut;
    };
    // Each entry is seven characters (".e1000|" onward) and entries are added until the text
    // reaches 1100, which happens after 158 entries at 1106 characters, so every case also carries
    // an Ext value over the limit.
    std::string extensions;
    for (int i = 0; extensions.size() < 1100; ++i)
        extensions += ".e" + std::to_string(1000 + i) + "|";
    // A two-byte UTF-8 character: 1023 of them are 2046 bytes but only 1023 characters, which must
    // not warn, while 1024 must.
    const std::string umlaut = "\xC3\xA4";
    std::string umlauts1023, umlauts1024;
    for (int i = 0; i < 1023; ++i)
        umlauts1023 += umlaut;
    umlauts1024 = umlauts1023 + umlaut;
    // Each case names the key, the value, its expected character count and whether it is over the
    // limit; the password case is 8 plus 2000, so 2008 characters.
    const std::vector<Case> cases = {
        {"Parameter", std::string(1023, 'x'), 1023, false},
        {"Parameter", std::string(1024, 'x'), 1024, true},
        {"Arbeitsverzeichnis", umlauts1023, 1023, false},
        {"Arbeitsverzeichnis", umlauts1024, 1024, true},
        {"Password", "Sesam123" + std::string(2000, 'p'), 2008, true},
    };
    for (const Case& c : cases) {
        WriteSettings("[prog:Lang]\nProgramm=" + m_dir + "/run.sh\n" + c.key + "=" + c.value +
                      "\n[Ext]\nExt=" + extensions + "\n");
        const Result r = Run({m_settings});
        const std::string prefix = "warning: [prog:Lang] " + c.key + ": the value has ";
        // Only values over 1023 characters get the warning, and exactly once.
        EXPECT_EQ(CountOf(r.out, prefix), c.cut ? 1u : 0u) << c.key << " " << c.characters << "\n"
                                                           << r.out;
        if (c.cut) {
            EXPECT_TRUE(Contains(r.out, prefix + std::to_string(c.characters) +
                                            " characters; Brevola reads only the first 1023 "
                                            "and drops the rest\n"))
                << r.out;
        }
        // For Ext the warning adds that the entries past the limit are lost.
        EXPECT_TRUE(Contains(r.out, "warning: [Ext] Ext: the value has " +
                                        std::to_string(extensions.size()) +
                                        " characters; Brevola reads only the first 1023 and "
                                        "drops the rest, so the entries after that are lost\n"))
            << r.out;
        EXPECT_FALSE(Contains(r.out, "Sesam123")) << r.out;
    }
    // The Arbeitsverzeichnis case once more, without the long Ext value beside it.
    WriteSettings("[prog:Lang]\nProgramm=" + m_dir + "/run.sh\nArbeitsverzeichnis=" + umlauts1024 +
                  "\n");
    EXPECT_TRUE(Contains(Run({m_settings}).out,
                         "warning: [prog:Lang] Arbeitsverzeichnis: the value has 1024 characters; "
                         "Brevola reads only the first 1023 and drops the rest\n"));
}

TEST_F(BrevolaCheckTest, LaterSectionsOfANameAreNamedOnce)
{
    // Many sections, every third repeating an earlier name in another
    // letter case: each repetition is named once, no first one is.
    std::string text;
    int duplicates = 0;
    // For i divisible by 3 the section repeats i - 1, which never is and so is a prog:P section
    // already written: i = 3 repeats P2, i = 3000 repeats P2999. That gives 1000 repetitions and
    // 2000 first sections.
    for (int i = 1; i <= 3000; ++i) {
        if (i % 3 == 0) {
            // The repetitions name a missing program, but since they are never read this must not
            // become an error; the expected status is 0.
            text += "[PROG:p" + std::to_string(i - 1) + "]\nProgramm=/nirgends\n";
            ++duplicates;
        } else {
            text += "[prog:P" + std::to_string(i) + "]\nProgramm=" + m_dir + "/run.sh\n";
        }
    }
    text += "[Init]\n1=MkDir a\n[init]\n2=MkDir b\n";
    WriteSettings(text);
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
    const std::string later = ": a section of this name comes earlier: this one is never read\n";
    // 1000 repeated prog sections plus the later [init].
    EXPECT_EQ(CountOf(r.out, later), static_cast<std::size_t>(duplicates + 1));
    EXPECT_TRUE(Contains(r.out, "warning: [PROG:p2999]" + later));
    EXPECT_TRUE(Contains(r.out, "warning: [init]" + later));
    EXPECT_FALSE(Contains(r.out, "[prog:P2]" + later));
    // Only the 2000 first sections have their programs checked.
    EXPECT_EQ(CountOf(r.out, "Programm: started directly: "), 2000u);
    EXPECT_FALSE(Contains(r.out, "[Init] 2")) << "the later [init] is never read";
}

// Paths that an earlier Init line creates do not count as missing, while other paths under
// %PathTemp% still do.
TEST_F(BrevolaCheckTest, PathsTheInitListCreatesAreNoErrors)
{
    WriteSettings("[Init]\n1=MkDir %PathTemp%arbeit\n2=Copy " + m_dir +
                  "/handbuch.pdf # %PathTemp%arbeit\\kopie.pdf\n"
                  "[prog:Kopie]\nProgramm=%PathTemp%arbeit\\kopie.pdf\n"
                  "Arbeitsverzeichnis=%PathTemp%arbeit\\\n"
                  "[prog:Fehlt]\nProgramm=%PathTemp%arbeit\\anderes.pdf\n"
                  "Arbeitsverzeichnis=%PathTemp%anderswo\n");
    // TMPDIR sets %PathTemp%; the expected paths show it ends in a slash and backslashes in values
    // become slashes: "%PathTemp%arbeit\kopie.pdf" is m_dir + "/arbeit/kopie.pdf".
    const Result r = Run({m_settings}, {"TMPDIR=" + m_dir});
    EXPECT_EQ(r.status, 1);
    // A trailing backslash stays as a trailing slash, and each info names the Init line that makes
    // the path.
    const std::vector<std::string> expected = {
        "info: [prog:Kopie] Programm: created by line 2 of the \"Init\" list: " + m_dir +
            "/arbeit/kopie.pdf\n",
        "info: [prog:Kopie] Arbeitsverzeichnis: created by line 1 of the \"Init\" list: " + m_dir +
            "/arbeit/\n",
        "error: [prog:Fehlt] Programm: not found: " + m_dir + "/arbeit/anderes.pdf\n",
        "error: [prog:Fehlt] Arbeitsverzeichnis: no such directory: " + m_dir + "/anderswo\n",
    };
    for (const std::string& e : expected)
        EXPECT_TRUE(Contains(r.out, e)) << e << "\n" << r.out;
}

TEST_F(BrevolaCheckTest, ListKeysNamesWhereEachKeyIsRead)
{
    // --list-keys needs no settings file; each line gives section, key and where the key is read,
    // separated by tabs.
    const Result r = Run({"--list-keys"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> expected = {
        "Allgemein\tDarstellung\tsettings, then profile",
        "Allgemein\tVollbild\tsettings, then profile",
        "Allgemein\tRandlos\tsettings, then profile",
        "Allgemein\tMitAdressenZeile\tsettings",
        "Allgemein\tVertrauteHerkunft\tsettings, then profile",
        "Allgemein\tLeerlauf\tsettings, then profile",
        "Ext\tExt\tsettings, then profile",
        "prog:NAME\tProgramm\tsettings, then profile",
        "prog:NAME\tParameter\tsettings, then profile",
        "prog:NAME\tArbeitsverzeichnis\tsettings, then profile",
        "prog:NAME\tFlags\tsettings, then profile",
        "prog:NAME\tUser\tsettings, then profile",
        "prog:NAME\tPassword\tsettings, then profile",
        "Init\t1, 2, 3, ...\tsettings",
        "Exit\t1, 2, 3, ...\tsettings",
        "Explorer\tX\tprofile",
        "Explorer\tY\tprofile",
        "Explorer\tCX\tprofile",
        "Explorer\tCY\tprofile",
        "Explorer\tMaximize\tprofile (written only)",
        "Explorer\tTeiler\tprofile",
        "Adressen\tCount\tprofile",
        "Adressen\t0, 1, 2, ...\tprofile",
    };
    // Exact comparison pins both the set of keys and their order.
    EXPECT_EQ(Lines(r.out), expected);
}

}  // namespace
}  // namespace brevola
