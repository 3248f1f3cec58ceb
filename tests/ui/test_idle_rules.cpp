/*
 * Checks the idle reset: how the Leerlauf setting is parsed and looked up, which panes need a
 * reset, and the clock that times it. ParseIdleSeconds turns text into seconds clamped to 0..86400
 * plus a problem text, empty when the value is acceptable; ReadIdleSetting reads the settings file
 * first and the profile next, and ReportIdleSettingProblem prints a non-empty problem as one line
 * on standard error. IdleClock counts in microseconds and runs only after input, and
 * TimerMilliseconds turns what is left into a timer period.
 */
#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "ui/IdleRules.h"

namespace brevola {
namespace {

using test::IniFiles;

TEST(IdleRules, ValuesOfTheSetting)
{
    struct Row {
        const char* text;
        int seconds;
        const char* problem;  // nullptr: none
    };
    // Only plain decimal digits are accepted, and leading zeros are fine ('0120' gives 120); a '-'
    // followed by digits is reported as negative, anything else non-numeric as not a number, and
    // both turn the reset off, while values above 86400 are clamped with a note instead.
    const Row rows[] = {
        {"", 0, nullptr},
        {"0", 0, nullptr},
        {"000", 0, nullptr},
        {"1", 1, nullptr},
        {"90", 90, nullptr},
        {"0120", 120, nullptr},
        {"86400", 86400, nullptr},
        {"86401", 86400, "\"86401\" is more than 86400 seconds; 86400 seconds are used"},
        {"99999999999999999999999", 86400,
         "\"99999999999999999999999\" is more than 86400 seconds; 86400 seconds are used"},
        {"-5", 0, "\"-5\" is negative; the idle reset is off"},
        {"-0", 0, "\"-0\" is negative; the idle reset is off"},
        {"abc", 0, "\"abc\" is not a number of seconds; the idle reset is off"},
        {"10s", 0, "\"10s\" is not a number of seconds; the idle reset is off"},
        {"+10", 0, "\"+10\" is not a number of seconds; the idle reset is off"},
        {"0x10", 0, "\"0x10\" is not a number of seconds; the idle reset is off"},
        {"1.5", 0, "\"1.5\" is not a number of seconds; the idle reset is off"},
        {"1 0", 0, "\"1 0\" is not a number of seconds; the idle reset is off"},
        {"-", 0, "\"-\" is not a number of seconds; the idle reset is off"},
        {"60 ; Sekunden", 0, "\"60 ; Sekunden\" is not a number of seconds; the idle reset is off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const IdleSetting setting = ParseIdleSeconds(row.text);
        EXPECT_EQ(setting.seconds, row.seconds);
        // A nullptr row means the problem must be the empty string.
        EXPECT_EQ(setting.problem, row.problem != nullptr ? row.problem : "");
    }
}

TEST(IdleRules, LongValueIsQuotedShortWithoutCuttingACharacter)
{
    // 39 ASCII bytes, then "ä" (two bytes) across the 40-byte mark.
    const std::string value = std::string(39, 'x') + "\xC3\xA4" + std::string(100, 'y');
    const IdleSetting setting = ParseIdleSeconds(value);
    EXPECT_EQ(setting.seconds, 0);
    // The quote keeps only the 39 'x' bytes before '...', since keeping 40 bytes would split the
    // two-byte 'ä'; the whole character is dropped rather than half of it.
    EXPECT_EQ(setting.problem, "\"" + std::string(39, 'x') +
                                   "...\" is not a number of seconds; the idle reset "
                                   "is off");
}

TEST(IdleRules, SettingsFileFirstThenProfile)
{
    struct Row {
        bool withSettingsFile;
        const char* settings;
        const char* profile;
        int seconds;
        bool problem;
    };
    // Section and key names match without case; a missing or empty value falls back to the
    // profile; a bad value in the file that wins turns the reset off with a problem instead of
    // falling back; a value in double quotes reads as its content.
    const Row rows[] = {
        {true, "[Allgemein]\nLeerlauf=30\n", "[Allgemein]\nLeerlauf=60\n", 30, false},
        {true, "[Allgemein]\nleerlauf=0\n", "[Allgemein]\nLeerlauf=60\n", 0, false},
        {true, "[Allgemein]\n", "[Allgemein]\nLeerlauf=60\n", 60, false},
        {true, "[Allgemein]\nLeerlauf=\n", "[Allgemein]\nLeerlauf=45\n", 45, false},
        {true, "[Allgemein]\n", "", 0, false},
        {false, "", "[ALLGEMEIN]\nLEERLAUF=15\n", 15, false},
        {false, "", "", 0, false},
        {true, "[Allgemein]\nLeerlauf=nie\n", "[Allgemein]\nLeerlauf=60\n", 0, true},
        {true, "[Allgemein]\n", "[Allgemein]\nLeerlauf=-1\n", 0, true},
        {true, "[Allgemein]\nLeerlauf=\"20\"\n", "", 20, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.settings) + "|" + row.profile);
        IniFiles files(row.withSettingsFile);
        if (row.withSettingsFile)
            files.WriteSettings(row.settings);
        files.WriteProfile(row.profile);
        const IdleSetting setting = ReadIdleSetting(files.settings);
        EXPECT_EQ(setting.seconds, row.seconds);
        // The streamed problem text appears only when this check fails.
        EXPECT_EQ(!setting.problem.empty(), row.problem) << setting.problem;
    }
}

TEST(IdleRules, ProblemIsOneLineOnStandardError)
{
    IniFiles files;
    files.WriteSettings("[Allgemein]\nLeerlauf=bald\n");
    files.WriteProfile("");
    testing::internal::CaptureStderr();
    ReportIdleSettingProblem(ReadIdleSetting(files.settings));
    // The line carries the program prefix, the section and the key before the problem text, and
    // ends in one newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brevola: [Allgemein] Leerlauf: \"bald\" is not a number of seconds; the idle "
              "reset is off\n");

    files.WriteSettings("[Allgemein]\nLeerlauf=120\n");
    testing::internal::CaptureStderr();
    ReportIdleSettingProblem(ReadIdleSetting(files.settings));
    // A valid value prints nothing at all.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(IdleRules, WhichPanesAreReset)
{
    const std::string home = "file:///kiosk/start.htm";
    struct Row {
        const char* what;
        PaneHistoryState pane;
        bool reset;
    };
    // An empty first field means no home page was ever loaded, and such a pane is never reset
    // whatever else is set; otherwise a pane rests only when it shows exactly its home address
    // with all three flags false, so a fragment, a flag or another address makes it due.
    const Row rows[] = {
        {"resting at home", {home, home, false, false, false}, false},
        {"never loaded a page", {"", "", false, false, false}, false},
        {"never loaded, something shown", {"", "about:blank", true, false, false}, false},
        {"elsewhere", {home, "file:///kiosk/b.htm", true, false, false}, true},
        {"back at home, forward left", {home, home, false, true, false}, true},
        {"home again after a link", {home, home, true, false, false}, true},
        {"home, loading elsewhere", {home, home, false, false, true}, true},
        {"home with a fragment", {home, home + "#teil", false, false, false}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PaneNeedsReset(row.pane), row.reset);
    }
}

TEST(IdleRules, ClockIsArmedByInputOnly)
{
    // 3 seconds gives a period of 3000000, since every time passed in is in microseconds.
    IdleClock clock(3);
    ASSERT_TRUE(clock.Enabled());
    // Nobody touched the window: never due.
    EXPECT_FALSE(clock.Armed());
    // -1 means no timer should run.
    EXPECT_EQ(clock.Remaining(1000000000), -1);

    clock.OnInput(5000000);
    EXPECT_TRUE(clock.Armed());
    EXPECT_EQ(clock.Remaining(5000000), 3000000);
    EXPECT_EQ(clock.Remaining(6500000), 1500000);
    // Later input moves the time on.
    clock.OnInput(7000000);
    EXPECT_EQ(clock.Remaining(8000000), 2000000);
    // Remaining is the last input time plus the period minus now: 7000000 + 3000000 - 9999999 = 1,
    // and it stays at 0 once due.
    EXPECT_EQ(clock.Remaining(9999999), 1);
    EXPECT_EQ(clock.Remaining(10000000), 0);
    EXPECT_EQ(clock.Remaining(50000000), 0);
    // A clock that went backwards: a whole period again.
    EXPECT_EQ(clock.Remaining(6000000), 3000000);

    // After a reset it waits for new input.
    clock.OnReset();
    EXPECT_FALSE(clock.Armed());
    EXPECT_EQ(clock.Remaining(60000000), -1);
    clock.OnInput(61000000);
    // 61000000 + 3000000 - 62000000 = 2000000.
    EXPECT_EQ(clock.Remaining(62000000), 2000000);
}

TEST(IdleRules, ClockOffTakesNoInput)
{
    // Zero and negative seconds both disable the clock, and input then never arms it.
    for (int seconds : {0, -4}) {
        IdleClock clock(seconds);
        EXPECT_FALSE(clock.Enabled());
        clock.OnInput(1000);
        EXPECT_FALSE(clock.Armed());
        EXPECT_EQ(clock.Remaining(100000000), -1);
    }
}

TEST(IdleRules, LongestPeriodHasNoOverflow)
{
    IdleClock clock(kMaxIdleSeconds);
    const std::int64_t start = 4000000000000;  // more than 2^32 microseconds
    clock.OnInput(start);
    // 86400 seconds are 86400000000 microseconds, more than 32 bits hold, so the expected value is
    // computed as std::int64_t.
    EXPECT_EQ(clock.Remaining(start), std::int64_t{kMaxIdleSeconds} * 1000000);
    EXPECT_EQ(TimerMilliseconds(clock.Remaining(start)), 86400000u);
}

TEST(IdleRules, TimerMillisecondsRoundUp)
{
    // Microseconds are rounded up to whole milliseconds (1001 gives 2), never below 1 even for 0
    // or negative input, and capped at 86400000, as 2^50 shows.
    EXPECT_EQ(TimerMilliseconds(-5), 1u);
    EXPECT_EQ(TimerMilliseconds(0), 1u);
    EXPECT_EQ(TimerMilliseconds(1), 1u);
    EXPECT_EQ(TimerMilliseconds(1000), 1u);
    EXPECT_EQ(TimerMilliseconds(1001), 2u);
    EXPECT_EQ(TimerMilliseconds(2500000), 2500u);
    EXPECT_EQ(TimerMilliseconds(std::int64_t{1} << 50), 86400000u);
}

TEST(IdleRules, RecordText)
{
    // The exact record text is pinned here.
    EXPECT_STREQ(kIdleResetRecord, "*** Leerlauf: Startseiten wiederhergestellt ***");
}

}  // namespace
}  // namespace brevola
