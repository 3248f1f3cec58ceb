/*
 * Checks the rules behind the options sheet: the case-insensitive sorted list, the bar-joined
 * extension list, the Allgemein and Dateierweiterungen pages, and the sheet's OK, Apply and
 * Cancel. OptionsSheet reads the profile through Settings; the general page counts as shown from
 * the start, the extension page reads its list only on its first showing, and the Ext key is
 * stored only once that page was shown. OK and Apply write their keys into the profile, keep every
 * other line, skip writing when nothing differs, and on failure keep Apply enabled and set a
 * failure text. Tests use real files, made read-only with chmod where a failure is needed.
 */
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "browse/LinkDecision.h"
#include "platform/IniStore.h"
#include "ui/OptionsRules.h"
#include "ui/SortedList.h"

namespace brevola {
namespace {

using test::IniFiles;
using Strings = std::vector<std::string>;

// ---- the sorted list -----------------------------------------------------

TEST(SortedList, InsertsAtTheCaseInsensitivePlaceBehindEqualEntries)
{
    Strings list;
    // InsertSorted returns the index it inserted at; comparison ignores case, and a new entry goes
    // behind every equal one, so '.doc' lands after '.DOC'.
    EXPECT_EQ(InsertSorted(list, ".pdf"), 0u);
    EXPECT_EQ(InsertSorted(list, "xls"), 1u);
    EXPECT_EQ(InsertSorted(list, ".DOC"), 0u);
    EXPECT_EQ(InsertSorted(list, ".doc"), 1u);  // equal without case: behind
    EXPECT_EQ(InsertSorted(list, ".pdf"), 3u);  // the same text twice
    EXPECT_EQ(InsertSorted(list, "Abc"), 4u);   // 'a' after '.', before 'x'
    EXPECT_EQ(InsertSorted(list, "_"), 4u);     // '_' before the letters
    EXPECT_EQ(list, (Strings{".DOC", ".doc", ".pdf", ".pdf", "_", "Abc", "xls"}));
}

TEST(SortedList, SortedEntriesAreWhatInsertingOneByOneGives)
{
    const Strings input = {"b", "B", "a", ".x", "A", "b", "_", "", "Ä", "z"};
    Strings oneByOne;
    for (const std::string& s : input)
        InsertSorted(oneByOne, s);
    EXPECT_EQ(SortedEntries(input), oneByOne);
    // '' comes first, then '.', '_' and the letters, with the two-byte 'Ä' after 'z'; entries
    // equal without case keep their input order, so 'b', 'B', 'b' stay in that order.
    EXPECT_EQ(oneByOne, (Strings{"", ".x", "_", "a", "A", "b", "B", "b", "z", "Ä"}));
}

// ---- the stored extension list -------------------------------------------

TEST(JoinExtensionList, EntriesJoinedByBarWithoutTrailingBars)
{
    // Entries are joined by '|' exactly as given, and only the '|' characters at the very end go,
    // which also drops empty last entries: {"a", "||"} joins to "a|||" and ends as "a", {"", ""}
    // joins to "|" and ends as "".
    const std::vector<std::pair<Strings, std::string>> cases = {
        {{}, ""},
        {{".pdf"}, ".pdf"},
        {{".doc", ".pdf", "xls"}, ".doc|.pdf|xls"},
        {{".pdf", ".pdf"}, ".pdf|.pdf"},  // duplicates stay
        {{" doc ", ".X"}, " doc |.X"},    // exactly as typed
        {{"a|b"}, "a|b"},
        {{"a", "||"}, "a"},  // every '|' at the end goes
        {{"|"}, ""},
        {{"a", "", "b"}, "a||b"},
        {{"", ""}, ""},
    };
    for (const auto& [entries, stored] : cases) {
        EXPECT_EQ(JoinExtensionList(entries), stored) << stored;
    }
}

TEST(JoinExtensionList, ReadBackGivesTheEntriesWithADot)
{
    Strings read;
    // Reading back puts a '.' before entries without one, so 'xls' becomes '.xls', while the
    // stored order and duplicates stay.
    ParseExtensionList(read, JoinExtensionList({".doc", "xls", ".pdf", ".pdf"}));
    EXPECT_EQ(read, (Strings{".doc", ".xls", ".pdf", ".pdf"}));
}

// ---- "Allgemein" ---------------------------------------------------------

TEST(LayoutRadio, StoredValueAndRadioGroup)
{
    // Only 0 and 1 map to a radio button; any other stored value means none is selected, and no
    // selection is stored back as -1.
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {0, 0}, {1, 1}, {2, std::nullopt}, {-1, std::nullopt}, {5, std::nullopt}};
    for (const auto& [stored, radio] : cases) {
        EXPECT_EQ(LayoutRadio(stored), radio) << stored;
    }
    EXPECT_EQ(LayoutValue(0), 0);
    EXPECT_EQ(LayoutValue(1), 1);
    EXPECT_EQ(LayoutValue(std::nullopt), -1);
}

TEST(GeneralOptionsPage, ShowsTheStoredValues)
{
    struct Case {
        std::string profile;
        std::optional<int> radio;
        bool randlos, vollbild;
    };
    // A fresh profile gives layout 1 with both boxes off; Randlos and Vollbild count as on for any
    // nonzero number (2), a word (x) reads as off, and an empty Darstellung gives the default 1.
    const std::vector<Case> cases = {
        {"", 1, false, false},  // fresh profile
        {"[Allgemein]\nDarstellung=0\nRandlos=1\nVollbild=1\n", 0, true, true},
        {"[Allgemein]\nDarstellung=1\nRandlos=0\nVollbild=1\n", 1, false, true},
        {"[Allgemein]\nDarstellung=7\nRandlos=2\n", std::nullopt, true, false},
        {"[Allgemein]\nDarstellung=-1\nVollbild=x\n", std::nullopt, false, false},
        {"[Allgemein]\nDarstellung=\n", 1, false, false},  // empty: the default
    };
    for (const Case& c : cases) {
        IniFiles files(false);
        files.WriteProfile(c.profile);
        GeneralOptionsPage page;
        page.OnInitDialog(files.settings);
        EXPECT_EQ(page.Layout(), c.radio) << c.profile;
        EXPECT_EQ(page.Randlos(), c.randlos) << c.profile;
        EXPECT_EQ(page.Vollbild(), c.vollbild) << c.profile;
        // Loading the stored values does not mark the page modified.
        EXPECT_FALSE(page.IsModified()) << c.profile;
    }
}

TEST(GeneralOptionsPage, EveryClickMarksThePageModified)
{
    IniFiles files(false);
    files.WriteProfile("");
    struct Case {
        const char* what;
        std::function<void(GeneralOptionsPage&)> click;
    };
    // Clicking the radio that is already selected also counts as a change.
    const std::vector<Case> cases = {
        {"other radio", [](GeneralOptionsPage& p) { p.OnLayoutClicked(0); }},
        {"same radio", [](GeneralOptionsPage& p) { p.OnLayoutClicked(1); }},
        {"Randlos", [](GeneralOptionsPage& p) { p.OnRandlosClicked(true); }},
        {"Vollbild", [](GeneralOptionsPage& p) { p.OnVollbildClicked(true); }},
    };
    for (const Case& c : cases) {
        // A fresh sheet per case, so Apply starts disabled each time.
        OptionsSheet sheet(files.settings);
        EXPECT_FALSE(sheet.ApplyEnabled()) << c.what;
        c.click(sheet.General());
        EXPECT_TRUE(sheet.General().IsModified()) << c.what;
        EXPECT_TRUE(sheet.ApplyEnabled()) << c.what;
    }
}

// ---- "Dateierweiterungen" ------------------------------------------------

TEST(ExtensionOptionsPage, FreshProfileShowsAnEmptyListWithBothButtonsDisabled)
{
    IniFiles files(false);
    files.WriteProfile("");
    ExtensionOptionsPage page;
    page.OnInitDialog(files.settings);
    EXPECT_TRUE(page.Entries().empty());
    EXPECT_EQ(page.Selection(), std::nullopt);
    // Add stays disabled until the edit holds text, and Delete until there is a selection.
    EXPECT_FALSE(page.AddEnabled());
    EXPECT_FALSE(page.DeleteEnabled());
    EXPECT_EQ(page.OnAdd(), std::nullopt);  // a disabled button does nothing
    EXPECT_FALSE(page.IsModified());
}

TEST(ExtensionOptionsPage, ShowsTheProfileListSortedWithDotsAndTheFirstSelected)
{
    IniFiles files;  // the settings file's list is not this page's
    files.WriteSettings("[Ext]\nExt=.exe\n");
    // The profile list is sorted and dotted ('xls' becomes '.xls'), the empty entry between the
    // bars is dropped, and the settings file's .exe is ignored.
    files.WriteProfile("[Ext]\nExt=xls|.PDF||doc|.pdf\n");
    ExtensionOptionsPage page;
    page.OnInitDialog(files.settings);
    EXPECT_EQ(page.Entries(), (Strings{".doc", ".PDF", ".pdf", ".xls"}));
    // With entries present the first is selected, which enables Delete.
    EXPECT_EQ(page.Selection(), 0u);
    EXPECT_TRUE(page.DeleteEnabled());
    EXPECT_FALSE(page.AddEnabled());
}

TEST(ExtensionOptionsPage, AddEnablingFollowsTheEdit)
{
    ExtensionOptionsPage page;
    // InitEntries fills the list directly, without reading any ini file.
    page.InitEntries({});
    const std::vector<std::pair<std::string, bool>> cases = {
        {"x", true}, {"", false}, {" ", true}, {".", true}, {"", false}};
    for (const auto& [text, enabled] : cases) {
        page.OnChangeExt(text);
        EXPECT_EQ(page.AddEnabled(), enabled) << "'" << text << "'";
    }
}

TEST(ExtensionOptionsPage, AddInsertsExactlyAsTypedAndSelects)
{
    ExtensionOptionsPage page;
    page.InitEntries({".doc", ".pdf"});
    page.OnChangeExt("xls");
    // The new entry goes to its sorted place and is selected; unlike reading the profile, no dot
    // is added.
    EXPECT_EQ(page.OnAdd(), 2u);
    EXPECT_EQ(page.Entries(), (Strings{".doc", ".pdf", "xls"}));
    EXPECT_EQ(page.Selection(), 2u);
    EXPECT_TRUE(page.DeleteEnabled());
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(page.NewExt(), "xls");  // the edit keeps its text
    EXPECT_TRUE(page.AddEnabled());

    page.OnChangeExt(".pdf");  // the same text twice: two entries
    // The second '.pdf' goes behind the first, at index 2.
    EXPECT_EQ(page.OnAdd(), 2u);
    page.OnChangeExt(" Bat ");  // no dot added, nothing trimmed
    // ' Bat ' starts with a blank, which sorts before '.', so it lands at index 0.
    EXPECT_EQ(page.OnAdd(), 0u);
    EXPECT_EQ(page.Entries(), (Strings{" Bat ", ".doc", ".pdf", ".pdf", "xls"}));
    EXPECT_EQ(page.Selection(), 0u);
    // StoredValue is the entries joined by '|' in shown order.
    EXPECT_EQ(page.StoredValue(), " Bat |.doc|.pdf|.pdf|xls");
}

TEST(ExtensionOptionsPage, DeleteSelectsTheEntryNowAtItsPlaceOrTheLast)
{
    struct Case {
        Strings entries;
        std::optional<std::size_t> selected;
        Strings after;
        std::optional<std::size_t> selection;
        bool deleteEnabled;
    };
    // After deleting index i the entry now at i is selected, or the new last one when i was last,
    // or nothing when the list is empty; with no selection nothing is removed, yet the page still
    // counts as modified.
    const std::vector<Case> cases = {
        {{".a", ".b", ".c"}, 0, {".b", ".c"}, 0, true},
        {{".a", ".b", ".c"}, 1, {".a", ".c"}, 1, true},
        {{".a", ".b", ".c"}, 2, {".a", ".b"}, 1, true},  // the last: the one before it
        {{".a"}, 0, {}, std::nullopt, false},            // the only one
        {{".a", ".b"}, std::nullopt, {".a", ".b"}, std::nullopt, true},  // nothing selected
    };
    for (const Case& c : cases) {
        ExtensionOptionsPage page;
        page.InitEntries(c.entries);
        page.Select(c.selected);
        page.OnDelete();
        EXPECT_EQ(page.Entries(), c.after);
        EXPECT_EQ(page.Selection(), c.selection);
        EXPECT_EQ(page.DeleteEnabled(), c.deleteEnabled);
        EXPECT_TRUE(page.IsModified());  // in every case
    }
}

TEST(ExtensionOptionsPage, SelectOutsideTheListSelectsNothing)
{
    ExtensionOptionsPage page;
    page.InitEntries({".a", ".b"});
    // An index past the end selects nothing.
    page.Select(7);
    EXPECT_EQ(page.Selection(), std::nullopt);
    page.Select(1);
    EXPECT_EQ(page.Selection(), 1u);
    EXPECT_FALSE(page.IsModified());  // selecting is no change
}

// ---- the sheet: OK, Apply, Cancel ----------------------------------------

TEST(OptionsSheet, OkRightAfterOpeningStoresOnlyAllgemein)
{
    IniFiles files(false);
    files.WriteProfile("[Ext]\nExt=xls||\n");
    {
        OptionsSheet sheet(files.settings);
        EXPECT_TRUE(sheet.WasShown(OptionsSheet::kGeneralPage));
        EXPECT_FALSE(sheet.WasShown(OptionsSheet::kExtensionPage));
        // Only the general page was shown, so OK appends an Allgemein section with its three keys
        // and leaves the Ext line 'xls||' as it was.
        EXPECT_TRUE(sheet.OnOK());
    }
    EXPECT_EQ(files.Profile(),
              "[Ext]\nExt=xls||\n[Allgemein]\nDarstellung=1\nRandlos=0\nVollbild=0\n");
}

TEST(OptionsSheet, ExtensionListIsStoredOnceItsPageWasShown)
{
    IniFiles files(false);
    files.WriteProfile("[Ext]\nExt=.pdf|doc\n");
    {
        OptionsSheet sheet(files.settings);
        sheet.ShowPage(OptionsSheet::kExtensionPage);
        // One showing is enough; returning to the general page keeps the extension page's state.
        sheet.ShowPage(OptionsSheet::kGeneralPage);  // back and forth: page 1 is shown
        sheet.Extensions().OnChangeExt("xls");
        sheet.Extensions().OnAdd();
        EXPECT_TRUE(sheet.OnOK());
    }
    // The stored value keeps 'xls' as typed, without a dot.
    EXPECT_EQ(files.settings.GetProfileString("Ext", "Ext"), ".doc|.pdf|xls");

    // Reopened, the typed entry shows with its dot.
    OptionsSheet again(files.settings);
    again.ShowPage(OptionsSheet::kExtensionPage);
    EXPECT_EQ(again.Extensions().Entries(), (Strings{".doc", ".pdf", ".xls"}));
}

TEST(OptionsSheet, EmptiedListStoresTheKeyWithAnEmptyValue)
{
    IniFiles files(false);
    files.WriteProfile("[Ext]\nExt=.pdf|.doc\n");
    OptionsSheet sheet(files.settings);
    sheet.ShowPage(OptionsSheet::kExtensionPage);
    // Each OnDelete removes the selected entry and selects the next, until the empty list disables
    // Delete.
    while (sheet.Extensions().DeleteEnabled())
        sheet.Extensions().OnDelete();
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_EQ(files.Profile(), "[Ext]\nExt=\n[Allgemein]\nDarstellung=1\nRandlos=0\nVollbild=0\n");
    // IniReadValue tells a key with an empty value from a missing key: the result holds "" rather
    // than std::nullopt.
    EXPECT_EQ(IniReadValue(files.ProfilePath(), "Ext", "Ext"), std::optional<std::string>(""));
}

TEST(OptionsSheet, NoRadioSelectedStoresMinusOne)
{
    IniFiles files(false);
    files.WriteProfile("[Allgemein]\nDarstellung=3\nRandlos=2\nVollbild=0\n");
    OptionsSheet sheet(files.settings);
    EXPECT_EQ(sheet.General().Layout(), std::nullopt);
    EXPECT_TRUE(sheet.OnOK());
    // Darstellung=3 selects no radio and is written back as -1, and Randlos=2 reads as checked and
    // is written as 1.
    EXPECT_EQ(files.Profile(), "[Allgemein]\nDarstellung=-1\nRandlos=1\nVollbild=0\n");

    // Choosing a button stores its index.
    OptionsSheet chosen(files.settings);
    chosen.General().OnLayoutClicked(0);
    chosen.General().OnRandlosClicked(false);
    chosen.General().OnVollbildClicked(true);
    EXPECT_TRUE(chosen.OnOK());
    // Randlos was 1 from the previous OK and is now unchecked to 0.
    EXPECT_EQ(files.Profile(), "[Allgemein]\nDarstellung=0\nRandlos=0\nVollbild=1\n");
}

TEST(OptionsSheet, ApplyStoresAtOnceAndCancelKeepsWhatWasApplied)
{
    IniFiles files(false);
    files.WriteProfile("[Allgemein]\nDarstellung=1\n");
    {
        OptionsSheet sheet(files.settings);
        sheet.General().OnVollbildClicked(true);
        ASSERT_TRUE(sheet.ApplyEnabled());
        // Apply writes at once and disables Apply again until the next change.
        EXPECT_TRUE(sheet.OnApply());
        EXPECT_FALSE(sheet.ApplyEnabled());
        EXPECT_EQ(files.settings.GetProfileInt("Allgemein", "Vollbild", 0), 1);
        // More changes, then Cancel: the sheet goes without storing them.
        sheet.General().OnLayoutClicked(0);
        sheet.ShowPage(OptionsSheet::kExtensionPage);
        sheet.Extensions().OnChangeExt("pdf");
        sheet.Extensions().OnAdd();
    }
    // Only what Apply wrote is in the file: Vollbild=1 plus the other Allgemein keys, while layout
    // 0 and the added pdf never reach it.
    EXPECT_EQ(files.Profile(), "[Allgemein]\nDarstellung=1\nRandlos=0\nVollbild=1\n");
}

TEST(OptionsSheet, ShowingAPageAgainKeepsItsState)
{
    IniFiles files(false);
    files.WriteProfile("[Ext]\nExt=.a\n");
    OptionsSheet sheet(files.settings);
    sheet.ShowPage(OptionsSheet::kExtensionPage);
    sheet.Extensions().OnDelete();
    files.WriteProfile("[Ext]\nExt=.b\n");  // read at the first showing only
    sheet.ShowPage(OptionsSheet::kGeneralPage);
    sheet.ShowPage(OptionsSheet::kExtensionPage);
    // The deletion survives switching pages, and the rewritten profile holding .b is not read
    // again.
    EXPECT_TRUE(sheet.Extensions().Entries().empty());
    EXPECT_EQ(sheet.ActivePage(), OptionsSheet::kExtensionPage);
    sheet.ShowPage(5);  // no such page
    EXPECT_EQ(sheet.ActivePage(), OptionsSheet::kExtensionPage);
    // An unknown page index changes neither the active page nor which pages count as shown.
    EXPECT_FALSE(sheet.WasShown(5));
}

TEST(OptionsSheet, OkWritesOnlyItsKeysAndKeepsTheRestOfTheProfile)
{
    IniFiles files(false);
    const std::string before =
        "; "
        "Kommentar\r\n[Allgemein]\r\nVollbild=1\r\nAnderes=x\r\n\r\n[Adressen]\r\nCount=1\r\n0="
        "a\r\n";
    files.WriteProfile(before);
    OptionsSheet sheet(files.settings);
    sheet.ShowPage(OptionsSheet::kExtensionPage);
    EXPECT_TRUE(sheet.OnOK());
    // The comment, the other keys and the CRLF ends stay; missing Allgemein keys are appended at
    // the end of that section, before its blank line, Vollbild=1 already matched and is not
    // duplicated, and a new Ext section with an empty value goes at the end.
    EXPECT_EQ(files.Profile(),
              "; Kommentar\r\n[Allgemein]\r\nVollbild=1\r\nAnderes=x\r\nDarstellung=1\r\n"
              "Randlos=0\r\n\r\n[Adressen]\r\nCount=1\r\n0=a\r\n[Ext]\r\nExt=\r\n");
}

TEST(OptionsSheet, FailedWriteKeepsApplyEnabledAndIsReported)
{
    test::TempDir dir;
    Settings settings;
    // The profile lies in a directory that does not exist, so the write has to fail.
    settings.m_pszProfileName = dir.file("missing/profile.ini");  // no such directory
    OptionsSheet sheet(settings);
    sheet.General().OnRandlosClicked(true);
    testing::internal::CaptureStderr();
    // Apply returns false, keeps Apply enabled, prints an error naming the profile path on
    // standard error, and creates no file.
    EXPECT_FALSE(sheet.OnApply());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sheet.ApplyEnabled());
    EXPECT_NE(err.find(settings.m_pszProfileName), std::string::npos) << err;
    EXPECT_FALSE(test::Exists(settings.m_pszProfileName));
}

TEST(SaveFailureText, NamesTheProfileFileAndTheReason)
{
    // Three lines: the fixed message, the profile path and the reason, with no trailing newline.
    EXPECT_EQ(SaveFailureText("/home/k/.config/brevola/brevola.ini", "Permission denied"),
              "Die Einstellungen konnten nicht gespeichert werden.\n"
              "Profildatei: /home/k/.config/brevola/brevola.ini\n"
              "Grund: Permission denied");
}

TEST(OptionsSheet, FailedOkKeepsTheChangesAndTellsWhy)
{
    IniFiles files(false);
    const std::string before = "[Allgemein]\nDarstellung=1\nRandlos=0\nVollbild=0\n";
    files.WriteProfile(before);
    // 0444 makes the profile read-only, so OK must fail while changes are pending.
    ASSERT_EQ(::chmod(files.ProfilePath().c_str(), 0444), 0);
    OptionsSheet sheet(files.settings);
    sheet.General().OnLayoutClicked(0);
    sheet.ShowPage(OptionsSheet::kExtensionPage);
    sheet.Extensions().OnChangeExt("xls");
    sheet.Extensions().OnAdd();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(sheet.OnOK());
    // The captured error output is discarded here; the checks use FailureText instead.
    testing::internal::GetCapturedStderr();
    // Nothing is lost: the sheet still holds every change, Apply stays
    // enabled, and the note says which file and why.
    EXPECT_TRUE(sheet.ApplyEnabled());
    EXPECT_EQ(sheet.General().Layout(), 0);
    EXPECT_EQ(sheet.Extensions().Entries(), (Strings{"xls"}));
    const std::string& note = sheet.FailureText();
    EXPECT_EQ(note.rfind("Die Einstellungen konnten nicht gespeichert werden.\nProfildatei: " +
                             files.ProfilePath() + "\nGrund: ",
                         0),
              0u)
        << note;
    // 7 is the length of 'Grund: ', so the note must go on past it with some reason.
    EXPECT_GT(note.size(), note.find("Grund: ") + 7) << "no reason given: " << note;
    EXPECT_EQ(files.Profile(), before);

    // Once the file can be written again, OK stores everything and the
    // note is gone.
    ASSERT_EQ(::chmod(files.ProfilePath().c_str(), 0644), 0);
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_EQ(sheet.FailureText(), "");
    EXPECT_FALSE(sheet.ApplyEnabled());
    // The retry writes both the layout change and the extension list added before the failure.
    EXPECT_EQ(files.Profile(),
              "[Allgemein]\nDarstellung=0\nRandlos=0\nVollbild=0\n[Ext]\nExt=xls\n");
}

TEST(OptionsSheet, OkWithoutChangesSucceedsOnAReadOnlyProfile)
{
    // Values already stored need no write: a profile locked read-only by
    // whoever runs the kiosk gives no failure for an unchanged sheet.
    IniFiles files(false);
    const std::string before = "[Allgemein]\nDarstellung=0\nRandlos=1\nVollbild=0\n";
    files.WriteProfile(before);
    ASSERT_EQ(::chmod(files.ProfilePath().c_str(), 0444), 0);
    OptionsSheet sheet(files.settings);
    // Every stored value equals the page's and the extension page was never shown, so OK has
    // nothing to write and the read-only file causes no failure.
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_EQ(sheet.FailureText(), "");
    EXPECT_EQ(files.Profile(), before);
}

}  // namespace
}  // namespace brevola
