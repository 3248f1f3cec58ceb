/*
 * Tests the splitter ratio, the left pane's share of both widths in percent. It is formatted with
 * two decimals and saved as Teiler in the Explorer section of the settings file, then read back
 * like atof in the C locale and turned into a left width. Saving needs a nonzero total, and
 * unreadable or non-finite text falls back to 50. The GermanNumbers fixture switches LC_NUMERIC to
 * a decimal-comma locale to show that the stored text still uses a point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "UiTestSupport.h"
#include "ui/SplitterRatio.h"

namespace brevola {
namespace {

using test::IniFiles;

TEST(SplitterRatio, FormatsTwoDecimals)
{
    // 300 / (300 + 500) * 100 = 37.5.
    EXPECT_EQ(FormatSplitterRatio(300, 500), "37.50");
    EXPECT_EQ(FormatSplitterRatio(400, 400), "50.00");
    EXPECT_EQ(FormatSplitterRatio(1, 2), "33.33");
    EXPECT_EQ(FormatSplitterRatio(2, 1), "66.67");
    EXPECT_EQ(FormatSplitterRatio(0, 800), "0.00");
    EXPECT_EQ(FormatSplitterRatio(800, 0), "100.00");
    // With both widths zero there is no total, so no text.
    EXPECT_EQ(FormatSplitterRatio(0, 0), std::nullopt);
}

TEST(SplitterRatio, ReadsLikeAtofInTheCLocale)
{
    // Parsing stops at the first character that cannot continue a number, so "37,5" reads 37 and
    // "abc" reads 0. Hex and exponents are accepted, and results that are not finite become 50.
    const std::pair<const char*, double> rows[] = {
        {"50", 50.0},
        {"37.50", 37.5},
        {"  12.5", 12.5},
        {"+20", 20.0},
        {"-5", -5.0},
        {"150", 150.0},
        {"33abc", 33.0},
        {"abc", 0.0},
        {"", 0.0},
        {"37,5", 37.0},
        {".5", 0.5},
        {"1e1", 10.0},
        {"0x10", 16.0},
        // Not finite: both panes stay visible.
        {"inf", 50.0},
        {"-INFINITY", 50.0},
        {"nan", 50.0},
        {"1e999", 50.0},
    };
    for (const auto& [text, value] : rows)
        EXPECT_DOUBLE_EQ(ParseSplitterRatio(text), value) << text;
}

TEST(SplitterRatio, LeftWidthRoundsHalfUp)
{
    // The width is ratio * total / 100 + 0.5, truncated toward zero; 0.375 * 800 = 300, plus 0.5,
    // truncates to 300.
    EXPECT_EQ(LeftWidthFromRatio(37.5, 800), 300);  // 300.5 truncated
    EXPECT_EQ(LeftWidthFromRatio(50, 801), 401);    // 400.5 + 0.5
    EXPECT_EQ(LeftWidthFromRatio(50, 800), 400);
    EXPECT_EQ(LeftWidthFromRatio(50, 0), 0);
    EXPECT_EQ(LeftWidthFromRatio(0, 800), 0);
    EXPECT_EQ(LeftWidthFromRatio(150, 800), 1200);  // not corrected
    EXPECT_EQ(LeftWidthFromRatio(-10, 800), -79);   // -79.5 truncates toward zero
    EXPECT_EQ(LeftWidthFromRatio(-50, 800), -399);
    // A result beyond int range is clamped to INT_MAX.
    EXPECT_EQ(LeftWidthFromRatio(1e300, 800), INT_MAX);
}

TEST(SplitterRatio, ApplyReadsTeilerWithDefault50)
{
    IniFiles files(false);
    // With no file the ratio is 50: 50% of 500 + 301 = 801 is 400.5, plus 0.5 gives 401.
    EXPECT_EQ(ApplySplitterRatio(files.settings, 500, 301), 401);  // no file
    files.WriteProfile("[Explorer]\nTeiler=37.50\n");
    EXPECT_EQ(ApplySplitterRatio(files.settings, 400, 400), 300);
    files.WriteProfile("[Explorer]\nTeiler=Hälfte\n");
    // "Hälfte" parses to 0, so the left pane gets no width.
    EXPECT_EQ(ApplySplitterRatio(files.settings, 400, 400), 0);
    files.WriteProfile("[Explorer]\nTeiler=nan\n");
    // nan falls back to 50, half of 800.
    EXPECT_EQ(ApplySplitterRatio(files.settings, 400, 400), 400);
}

TEST(SplitterRatio, SaveAndRestoreRoundTrip)
{
    IniFiles files(false);
    SaveSplitterRatio(files.settings, 300, 500);
    EXPECT_EQ(files.Profile(), "[Explorer]\nTeiler=37.50\n");
    EXPECT_EQ(ApplySplitterRatio(files.settings, 400, 400), 300);
}

TEST(SplitterRatio, BothWidthsZeroKeepsTheStoredRatio)
{
    IniFiles files(false);
    files.WriteProfile("[Explorer]\nTeiler=25.00\n");
    // Both widths zero give no ratio text, so nothing is written and the stored 25 stays: 25% of
    // 800 is 200.
    SaveSplitterRatio(files.settings, 0, 0);
    EXPECT_EQ(files.Profile(), "[Explorer]\nTeiler=25.00\n");
    EXPECT_EQ(ApplySplitterRatio(files.settings, 400, 400), 200);
}

// A locale with a decimal comma, generated into a temporary directory when
// the system has none installed.
class GermanNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null locale argument only queries the current setting; it is kept for TearDown.
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = current ? current : "C";
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
            return;
        // When no installed German locale exists, localedef builds one into the temporary
        // directory, and LOCPATH points setlocale at it.
        const std::string cmd =
            "localedef -i de_DE -f UTF-8 '" + m_dir.dir() + "de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            ::setenv("LOCPATH", m_dir.path().c_str(), 1);
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
                return;
        }
        // Without a comma locale the test cannot show anything, so it is skipped.
        GTEST_SKIP() << "no German locale available";
    }
    void TearDown() override
    {
        // Restores the saved numeric locale and drops LOCPATH, so later tests run as before.
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        ::unsetenv("LOCPATH");
    }

private:
    // Owns the directory for the generated locale for the life of the fixture.
    test::TempDir m_dir;
    std::string m_saved;
};

TEST_F(GermanNumbers, RatioTextKeepsTheDecimalPoint)
{
    // The process locale really uses a comma now.
    char buffer[16];
    // Confirms the process really formats with a comma, so a point in the helpers' output cannot
    // come from the locale.
    std::snprintf(buffer, sizeof buffer, "%0.2f", 37.5);
    ASSERT_STREQ(buffer, "37,50");

    EXPECT_EQ(FormatSplitterRatio(300, 500), "37.50");
    EXPECT_DOUBLE_EQ(ParseSplitterRatio("37.50"), 37.5);

    IniFiles files(false);
    SaveSplitterRatio(files.settings, 300, 500);
    EXPECT_EQ(files.Profile(), "[Explorer]\nTeiler=37.50\n");
    EXPECT_EQ(ApplySplitterRatio(files.settings, 400, 400), 300);
}

}  // namespace
}  // namespace brevola
