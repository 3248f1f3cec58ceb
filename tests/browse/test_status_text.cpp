// The status bar text for links: program links show their definition,
// never the account or its password.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "BrowseTestSupport.h"
#include "browse/StatusText.h"

namespace brevola {
namespace {

const char* const kSettings =
    "[prog:Editor]\n"
    "Programm=C:\\tools\\edit.exe\n"
    "Parameter=a.txt\n"
    "Flags=1\n"
    "[prog:Konto]\n"
    "Programm=%PathExe%run.sh\n"
    "Arbeitsverzeichnis=/srv\n"
    "User=geheimerNutzer\n"
    "Password=geheimesWort\n"
    "[prog:Quote]\n"
    "Parameter=say \"hi\"\n"
    "[prog:B\xC3\xBCro Editor]\n"
    "Programm=office\n"
    "[prog:Leer]\n"
    "Programm=\n"
    "Flags=1\n";

struct Row {
    const char* text;
    const char* shown;
};

const Row kRows[] = {
    {"prog:Editor", "prog:Editor Programm=\"C:\\tools\\edit.exe\" Parameter=\"a.txt\" Flags=\"1\""},
    {"PROG:Editor", "PROG:Editor Programm=\"C:\\tools\\edit.exe\" Parameter=\"a.txt\" Flags=\"1\""},
    {"prog:Konto", "prog:Konto Programm=\"/opt/b/run.sh\" Arbeitsverzeichnis=\"/srv\""},
    {"prog:Quote", "prog:Quote Parameter=\"say \"hi\"\""},
    // The name shows as its section is looked up: percent-decoded.
    {"prog:B%C3%BCro%20Editor", "prog:B\xC3\xBCro Editor Programm=\"office\""},
    {"prog:B%C3%BCro Editor", "prog:B\xC3\xBCro Editor Programm=\"office\""},
    {"PROG:b%c3%bcro%20editor", "PROG:b\xC3\xBCro editor Programm=\"office\""},
    {"prog:Gr%C3%BC%C3%9Fe%20ohne",
     "prog:Gr\xC3\xBC\xC3\x9F"
     "e ohne"},
    // Bytes that are no UTF-8 text stay as reported.
    {"prog:Bad%FF%20Name", "prog:Bad%FF%20Name"},
    {"prog:%C3", "prog:%C3"},
    {"prog:Rechner", "prog:Rechner"},
    {"prog:Leer", "prog:Leer"},
    {"prog:", "prog:"},
    {"app:ok", "app:ok"},
    {"https://example.invalid/prog:Editor", "https://example.invalid/prog:Editor"},
    {"Fertig", "Fertig"},
    {"", ""},
};

class StatusTextTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        m_settings.m_strSettingsFile = SettingsPath();
        m_settings.m_pszProfileName = ProfilePath();
        std::ofstream(m_settings.m_strSettingsFile) << kSettings;
        m_ctx.exeDir = "/opt/b/";
        m_ctx.tempDir = "/tmp/";
        m_ctx.env = [](const std::string&) { return std::optional<std::string>(); };
    }
    Settings m_settings;
    ExpansionContext m_ctx;
};

TEST_F(StatusTextTest, Table)
{
    for (const Row& row : kRows)
        EXPECT_EQ(BuildLinkStatusText(m_settings, m_ctx, row.text), row.shown) << row.text;
}

TEST_F(StatusTextTest, AccountAndPasswordNeverShown)
{
    // Also when they come from the profile file.
    std::ofstream(m_settings.m_pszProfileName)
        << "[prog:Editor]\nUser=profilNutzer\nPassword=profilWort\n";
    for (const char* text : {"prog:Konto", "prog:Editor"}) {
        const std::string shown = BuildLinkStatusText(m_settings, m_ctx, text);
        EXPECT_EQ(shown.find("geheim"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("profil"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("User"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Password"), std::string::npos) << shown;
    }
}

TEST_F(StatusTextTest, WithoutSettingsFileTextsPassUnchanged)
{
    m_settings.m_strSettingsFile.clear();
    std::ofstream(m_settings.m_pszProfileName) << "[prog:Editor]\nProgramm=x\n";
    EXPECT_EQ(BuildLinkStatusText(m_settings, m_ctx, "prog:Editor"), "prog:Editor");
}

TEST_F(StatusTextTest, ReadsTheFileAnewEachTime)
{
    EXPECT_EQ(BuildLinkStatusText(m_settings, m_ctx, "prog:Neu"), "prog:Neu");
    std::ofstream(m_settings.m_strSettingsFile, std::ios::app) << "[prog:Neu]\nParameter=-n\n";
    EXPECT_EQ(BuildLinkStatusText(m_settings, m_ctx, "prog:Neu"), "prog:Neu Parameter=\"-n\"");
}

}  // namespace
}  // namespace brevola
