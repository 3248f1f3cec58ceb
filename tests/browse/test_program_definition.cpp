// Reading program definitions from the settings file with the profile file
// as fallback for absent keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "BrowseTestSupport.h"
#include "browse/ProgramDefinition.h"

namespace brevola {
namespace {

class ProgramDefinitionTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        m_ctx.exeDir = "/opt/brevola/";
        m_ctx.tempDir = "/var/tmp/";
        m_ctx.env = [](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME")
                return std::string("/home/anna");
            return std::nullopt;
        };
    }

    // nullopt settings text: no settings file in use.
    bool Read(const std::optional<std::string>& settingsText, const std::string& profileText,
              const std::string& section, ProgramDefinition& def)
    {
        const Settings settings = WriteSettingsFiles(settingsText, profileText);
        return ReadProgramDefinition(settings, m_ctx, section, def);
    }

    ExpansionContext m_ctx;
};

TEST_F(ProgramDefinitionTest, ReadsAllSixKeysAndExpandsThree)
{
    ProgramDefinition def;
    ASSERT_TRUE(
        Read("[prog:Editor]\n"
             "Programm=%PathExe%tools\\edit.sh\n"
             "Parameter=%HOME%/a.txt %PathTemp%\n"
             "Arbeitsverzeichnis=%HOME%\n"
             "Flags=%HOME%\n"
             "User=%HOME%\n"
             "Password=%HOME%\n",
             "", "prog:Editor", def));
    EXPECT_EQ(def.Programm, "/opt/brevola/tools\\edit.sh");
    EXPECT_EQ(def.Parameter, "/home/anna/a.txt /var/tmp/");
    EXPECT_EQ(def.Arbeitsverzeichnis, "/home/anna");
    EXPECT_EQ(def.Flags, "%HOME%");
    EXPECT_EQ(def.User, "%HOME%");
    EXPECT_EQ(def.Password, "%HOME%");
}

TEST_F(ProgramDefinitionTest, EmptySettingsValueWinsAbsentKeyFallsBack)
{
    ProgramDefinition def;
    ASSERT_TRUE(Read("[prog:E]\nProgramm=a.sh\nParameter=\nFlags=\n",
                     "[prog:E]\nProgramm=p.sh\nParameter=p\nArbeitsverzeichnis=/srv\nFlags=1\n"
                     "User=bob\nPassword=pw\n",
                     "prog:E", def));
    EXPECT_EQ(def.Programm, "a.sh");
    EXPECT_EQ(def.Parameter, "");
    EXPECT_EQ(def.Arbeitsverzeichnis, "/srv");
    EXPECT_EQ(def.Flags, "");
    EXPECT_EQ(def.User, "bob");
    EXPECT_EQ(def.Password, "pw");
}

TEST_F(ProgramDefinitionTest, MarkerTextInTheSettingsFileCountsAsAbsent)
{
    ProgramDefinition def;
    ASSERT_TRUE(Read("[prog:E]\nProgramm=##**@@\n", "[prog:E]\nProgramm=p.sh\n", "prog:E", def));
    EXPECT_EQ(def.Programm, "p.sh");
}

TEST_F(ProgramDefinitionTest, PresentWithProgrammOrParameter)
{
    ProgramDefinition def;
    EXPECT_TRUE(Read("[prog:E]\nParameter=x\n", "", "prog:E", def));
    EXPECT_TRUE(Read("[prog:E]\nProgramm=x\n", "", "prog:E", def));
    EXPECT_TRUE(Read("[prog:E]\n", "[prog:E]\nProgramm=x\n", "prog:E", def));
    EXPECT_TRUE(Read("", "[prog:E]\nParameter=x\n", "prog:E", def));
}

TEST_F(ProgramDefinitionTest, AbsentWithoutProgrammAndParameterKeepsWhatWasRead)
{
    ProgramDefinition def;
    EXPECT_FALSE(Read("[prog:E]\nProgramm=\nArbeitsverzeichnis=%HOME%\nUser=bob\n",
                      "[prog:E]\nProgramm=x\n", "prog:E", def));
    EXPECT_EQ(def.Arbeitsverzeichnis, "%HOME%");  // not expanded
    EXPECT_EQ(def.User, "bob");
    EXPECT_FALSE(Read("[prog:Other]\nProgramm=x\n", "", "prog:E", def));
}

TEST_F(ProgramDefinitionTest, NoSettingsFileMeansNoDefinition)
{
    ProgramDefinition def;
    EXPECT_FALSE(
        Read(std::nullopt, "[prog:E]\nProgramm=x\nParameter=y\nUser=bob\n", "prog:E", def));
    EXPECT_EQ(def.Programm, "");
    EXPECT_EQ(def.User, "");
}

TEST_F(ProgramDefinitionTest, SectionNamesIgnoreAsciiCaseOnly)
{
    ProgramDefinition def;
    EXPECT_TRUE(Read("[PROG:editor]\nProgramm=x\n", "", "prog:Editor", def));
    EXPECT_FALSE(Read("[prog:\xC3\x84nderung]\nProgramm=x\n", "", "prog:\xC3\xA4nderung", def));
}

TEST(FlagsValue, ReadsLikeAtol)
{
    const std::pair<const char*, long> rows[] = {
        {"", 0},
        {"1", 1},
        {" 1", 1},
        {"\t7", 7},
        {"+1", 1},
        {"-1", -1},
        {"0x1", 0},
        {"12abc", 12},
        {"abc", 0},
        {"- 1", 0},
        {"--1", 0},
        {"3 4", 3},
        {"99999999999", 2147483647L},
        {"-99999999999", -2147483647L - 1},
    };
    for (const auto& [text, value] : rows)
        EXPECT_EQ(FlagsValue(text), value) << text;
    EXPECT_TRUE(FlagsValue("-1") & 1);
    EXPECT_FALSE(FlagsValue("0x1") & 1);
}

}  // namespace
}  // namespace brevola
