// brevola-check run as a real process: findings, decisions, JSON output
// and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BrowseTestSupport.h"

namespace brevola {
namespace {

struct Result {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class BrevolaCheckTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        std::ofstream(m_dir + "/run.sh") << "#!/bin/sh\n";
        ::chmod((m_dir + "/run.sh").c_str(), 0755);
        std::ofstream(m_dir + "/handbuch.pdf") << "%PDF";
    }
    void WriteSettings(const std::string& text) { std::ofstream(m_settings) << text; }

    Result Run(const std::vector<std::string>& args)
    {
        std::string cmd = ShellQuote(BREVOLA_TEST_BINARY_DIR "/tools/brevola-check");
        for (const std::string& a : args) cmd += " " + ShellQuote(a);
        cmd += " 2>" + ShellQuote(m_dir + "/stderr.txt");
        Result r;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        if (pipe == nullptr) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
        int status = ::pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(m_dir + "/stderr.txt");
        r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return r;
    }

    const std::string m_settings = SettingsPath();
    const std::string m_profile = ProfilePath();
};

TEST_F(BrevolaCheckTest, CleanSettingsExitZero)
{
    WriteSettings("[Allgemein]\nDarstellung=0\nVollbild=1\n"
                  "[prog:Run]\nProgramm=" + m_dir + "/run.sh\nParameter=-x\nArbeitsverzeichnis=" +
                  m_dir + "\nFlags=0\n"
                  "[prog:Doc]\nProgramm=" + m_dir + "\\handbuch.pdf\n"
                  "[prog:Web]\nProgramm=https://example.invalid/\n"
                  "[Init]\n1=MkDir %TEMP%\\x\n2=copy a # b\n"
                  "[Exit]\n1=RMDIR x\n"
                  "[Ext]\nExt=pdf|.DOC\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, "error")) << r.out;
    EXPECT_FALSE(Contains(r.out, "warning")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\".pdf\" \".DOC\"")) << r.out;
}

TEST_F(BrevolaCheckTest, FindingsNameSectionAndKey)
{
    WriteSettings("[Allgemein]\nRandlos=ja\nMitAdressenZeile=1\n"
                  "[prog:Weg]\nProgramm=" + m_dir + "/fehlt.sh\nArbeitsverzeichnis=" + m_dir +
                  "/nirgends\nFlags=0x1\n"
                  "[prog:Konto]\nProgramm=" + m_dir + "/run.sh\nUser=bob\n"
                  "[prog:Leer]\nFlags=1\n"
                  "[Init]\n1=Cpy a#b\n2=Copy ab\n3=MkDir x\n5=Delete y\n"
                  "[Exit]\n1=Delete\tx\n"
                  "[Ext]\nExt=. pdf|.tar.gz|pdf\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 1);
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
    for (const std::string& e : expected) EXPECT_TRUE(Contains(r.out, e)) << e << "\n" << r.out;
    EXPECT_FALSE(Contains(r.out, "MitAdressenZeile")) << r.out;
    for (const std::string& line : Lines(r.out))
        EXPECT_TRUE(line.rfind("error: [", 0) == 0 || line.rfind("warning: [", 0) == 0 ||
                    line.rfind("info: [", 0) == 0)
            << line;
}

TEST_F(BrevolaCheckTest, WarningsAloneExitZero)
{
    WriteSettings("[Init]\n1=MkDir a\n3=MkDir b\n[Ext]\nExt=.pdf|.PDF\n");
    const Result r = Run({m_settings});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "warning: [Init] 3:")) << r.out;
    EXPECT_TRUE(Contains(r.out, "listed twice")) << r.out;
}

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

TEST_F(BrevolaCheckTest, JsonDecisionsPerAddress)
{
    WriteSettings("[prog:B\xC3\xBCro Run]\nProgramm=" + m_dir + "/run.sh\nParameter=a \"b\"\n"
                  "[prog:Konto]\nProgramm=" + m_dir + "/run.sh\nUser=bob\nPassword=Sesam123\n"
                  "[prog:Hoch]\nProgramm=" + m_dir + "/run.sh\nFlags=1\nUser=bob\nPassword=Sesam123\n"
                  "[Ext]\nExt=.pdf|.sh\n");
    std::ofstream(m_profile) << "[prog:Profil]\nProgramm=" << m_dir << "/handbuch.pdf\n";
    const Result r = Run({"--json", "--profile", m_profile, m_settings, "prog:B%C3%BCro%20Run",
                          "PROG:Konto", "prog:Hoch", "prog:Profil", "App:OK", "app:nein",
                          "prog:Nix", "https://example.invalid/", "file://" + m_dir +
                          "/handbuch.pdf#x", m_dir + "/run.sh#1##2"});
    EXPECT_EQ(r.status, 0);
    const std::string d = m_dir;
    const std::vector<std::string> expected = {
        "{\"address\":\"prog:B%C3%BCro%20Run\",\"action\":\"program\",\"way\":\"direct\","
        "\"program\":\"" + d + "/run.sh\",\"parameters\":\"a \\\"b\\\"\",\"directory\":\"\"}",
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
        "{\"address\":\"" + d + "/run.sh#1##2\",\"action\":\"program\",\"way\":\"direct\","
        "\"program\":\"" + d + "/run.sh\",\"parameters\":\"1  2 \",\"directory\":\"" + d + "/\"}",
    };
    EXPECT_EQ(Lines(r.out), expected);
    EXPECT_FALSE(Contains(r.out, "Sesam123"));
}

TEST_F(BrevolaCheckTest, JsonStringsAreEscaped)
{
    WriteSettings("");
    const Result r = Run({"--json", m_settings, std::string("a\"b\\c\x01\td\xC3\xBC\xFF\xC3")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"address\":\"a\\\"b\\\\c\\u0001\\td\xC3\xBC\xEF\xBF\xBD\xEF\xBF\xBD\","
                     "\"action\":\"load\"}\n");
}

TEST_F(BrevolaCheckTest, JsonFindings)
{
    WriteSettings("[prog:Weg]\nProgramm=/nirgends/x.sh\n");
    const Result r = Run({"--json", m_settings});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "{\"level\":\"error\",\"section\":\"prog:Weg\",\"key\":\"Programm\","
                                "\"message\":\"not found: /nirgends/x.sh\"}\n"))
        << r.out;
}

TEST_F(BrevolaCheckTest, PasswordsNeverPrinted)
{
    WriteSettings("[prog:A]\nProgramm=" + m_dir + "/run.sh\nUser=bob\nPassword=Sesam123\n"
                  "[prog:B]\nProgramm=" + m_dir + "/handbuch.pdf\nUser=bob\nPassword=Sesam123\n"
                  "[prog:C]\nPassword=Sesam123\n"
                  "[prog:D]\nProgramm=/fehlt\nPassword=Sesam123\nFlags=x\n");
    std::ofstream(m_profile) << "[prog:C]\nProgramm=" << m_dir << "/run.sh\nUser=eve\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{m_settings}, std::vector<std::string>{"--json", m_settings},
          std::vector<std::string>{"--profile", m_profile, m_settings},
          std::vector<std::string>{"--profile", m_profile, m_settings, "prog:A", "prog:B",
                                   "prog:C", "prog:D"},
          std::vector<std::string>{"--json", "--profile", m_profile, m_settings, "prog:A",
                                   "prog:C"}}) {
        const Result r = Run(args);
        EXPECT_FALSE(Contains(r.out, "Sesam123")) << r.out;
        EXPECT_FALSE(Contains(r.err, "Sesam123")) << r.err;
    }
}

TEST_F(BrevolaCheckTest, ProfileFillsAbsentKeys)
{
    WriteSettings("[prog:P]\nParameter=x\n");
    std::ofstream(m_profile) << "[prog:P]\nProgramm=" << m_dir << "/run.sh\nParameter=y\n";
    EXPECT_EQ(Run({m_settings}).status, 1);  // without the profile: no Programm
    const Result r = Run({"--profile", m_profile, m_settings, "prog:P"});
    EXPECT_EQ(r.out, "prog:P: program (direct) program=\"" + m_dir +
                         "/run.sh\" parameters=\"x\" directory=\"\"\n");
    EXPECT_EQ(Run({"--profile", m_profile, m_settings}).status, 0);
}

}  // namespace
}  // namespace brevola
