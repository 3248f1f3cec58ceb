/*
 * Checks how the frame mode reads its two switches from the ini files and how the reset gesture
 * turns borderless mode off again. IniFiles sets up a profile and, unless constructed with false,
 * a settings file. ReadBorderlessSwitch takes Randlos from the settings file when it is present
 * and non-empty, else from the profile, while ReadAddressBarSwitch reads MitAdressenZeile from the
 * settings file alone. HandleResetGesture acts only when both of its flags are true and the
 * effective Randlos is on; it then writes Randlos=0 into the profile, shows a message through the
 * host and asks the host to close.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/FrameMode.h"

namespace brevola {
namespace {

using test::IniFiles;

// Without a settings file the address bar counts as shown, whereas a settings file that lacks the
// key gives false, as the next test shows.
TEST(FrameMode, NoSettingsFileAndEmptyProfile)
{
    // false means no settings file is created, so both readers must cope with its absence.
    IniFiles files(false);
    files.WriteProfile("");
    EXPECT_EQ(ReadBorderlessSwitch(files.settings), 0);
    EXPECT_TRUE(ReadAddressBarSwitch(files.settings));
}

TEST(FrameMode, AddressBarSwitchReadsTheSettingsFileOnly)
{
    struct Row {
        const char* settings;
        bool shown;
    };
    // Any value that parses to a nonzero number is on, and a leading word parses to 0; only the
    // missing-key and empty-value rows break the atoi pattern, and they differ from each other.
    const Row rows[] = {
        {"[Allgemein]\n", false},  // key missing: default "0"
        {"", false},               // empty file
        {"[Allgemein]\nMitAdressenZeile=1\n", true},
        {"[Allgemein]\nMitAdressenZeile=0\n", false},
        {"[Allgemein]\nMitAdressenZeile=2\n", true},
        {"[Allgemein]\nMitAdressenZeile=ja\n", false},  // atoi: 0
        {"[Allgemein]\nMitAdressenZeile=\n", true},     // empty value counts as on
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        // A fresh pair of files per row keeps one row's contents from leaking into the next.
        IniFiles files;
        files.WriteSettings(row.settings);
        // The profile file is never asked.
        files.WriteProfile("[Allgemein]\nMitAdressenZeile=1\n");
        // The profile holds 1, so any row expected false would turn true if the profile were
        // consulted.
        EXPECT_EQ(ReadAddressBarSwitch(files.settings), row.shown);
    }
}

TEST(FrameMode, BorderlessSwitchSettingsFileWinsElseProfile)
{
    struct Row {
        const char* settings;
        const char* profile;
        int value;
    };
    // The settings value wins whenever it is present and non-empty, even 0 or a word that parses
    // to 0; a missing key or empty value passes to the profile, so empty settings with profile
    // Randlos=3 gives 3.
    const Row rows[] = {
        {"[Allgemein]\nRandlos=1\n", "[Allgemein]\nRandlos=0\n", 1},
        {"[Allgemein]\nRandlos=0\n", "[Allgemein]\nRandlos=1\n", 0},
        {"[Allgemein]\n", "[Allgemein]\nRandlos=1\n", 1},
        {"[Allgemein]\nRandlos=\n", "[Allgemein]\nRandlos=3\n", 3},  // empty falls back
        {"[Allgemein]\n", "", 0},
        {"[Allgemein]\nRandlos=x\n", "[Allgemein]\nRandlos=1\n", 0},  // atoi of a word
    };
    for (const Row& row : rows) {
        // Both texts are joined with '|' so a failing row shows which pair was read.
        SCOPED_TRACE(std::string(row.settings) + "|" + row.profile);
        IniFiles files;
        files.WriteSettings(row.settings);
        files.WriteProfile(row.profile);
        EXPECT_EQ(ReadBorderlessSwitch(files.settings), row.value);
    }
}

// The first half tries each flag alone with the switch on; the second half turns the switch off
// and tries both flags.
TEST(ResetGesture, NeedsLeftCtrlDoubleClickAndSwitchOn)
{
    IniFiles files(false);
    files.WriteProfile("[Allgemein]\nRandlos=1\n");
    test::RecordingFrameHost host;
    // Each single-flag call returns false, records nothing on the host and leaves the profile as
    // written.
    EXPECT_FALSE(HandleResetGesture(files.settings, host, true, false));
    EXPECT_FALSE(HandleResetGesture(files.settings, host, false, true));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(files.Profile(), "[Allgemein]\nRandlos=1\n");

    files.WriteProfile("[Allgemein]\nRandlos=0\n");
    // With profile Randlos=0 and no settings file the switch is off, so both flags together still
    // do nothing, and IsResetGesture agrees with HandleResetGesture's return.
    EXPECT_FALSE(IsResetGesture(files.settings, true, true));
    EXPECT_FALSE(HandleResetGesture(files.settings, host, true, true));
    EXPECT_TRUE(host.calls.empty());
}

TEST(ResetGesture, ClearsProfileSwitchTellsAndCloses)
{
    IniFiles files(false);
    files.WriteProfile("[Allgemein]\nRandlos=1\n");
    test::RecordingFrameHost host;
    EXPECT_TRUE(IsResetGesture(files.settings, true, true));
    EXPECT_TRUE(HandleResetGesture(files.settings, host, true, true));
    // The expected list fixes the order: the message first, then the close request.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{
                  "ShowMessage Bein nächsten Aufruf wird das Programms wieder normal gestartet.",
                  "RequestClose"}));
    // Randlos turns from 1 to 0 in the profile, so the next read, and with it the next start,
    // gives the normal frame.
    EXPECT_EQ(files.Profile(), "[Allgemein]\nRandlos=0\n");
    EXPECT_EQ(ReadBorderlessSwitch(files.settings), 0);
}

// With Randlos=1 in the settings file the gesture still succeeds and calls the host twice, but
// only the profile is written, so the settings file keeps the switch on.
TEST(ResetGesture, SettingsFileSwitchStaysBorderless)
{
    IniFiles files;
    files.WriteSettings("[Allgemein]\nRandlos=1\n");
    files.WriteProfile("[Allgemein]\nRandlos=0\n");
    test::RecordingFrameHost host;
    EXPECT_TRUE(HandleResetGesture(files.settings, host, true, true));
    // The profile already held 0 and still does; the settings value is untouched, as the read
    // below proves.
    EXPECT_EQ(files.Profile(), "[Allgemein]\nRandlos=0\n");
    EXPECT_EQ(host.calls.size(), 2u);
    // The next start is borderless again.
    EXPECT_EQ(ReadBorderlessSwitch(files.settings), 1);
}

}  // namespace
}  // namespace brevola
