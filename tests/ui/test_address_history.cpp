/*
 * Tests AddressHistory, the address bar's list, and its storage in the [Adressen] section of the
 * profile. Entries stay sorted by a comparison that folds only ASCII letters, and a case variant
 * of an entry selects that entry instead of adding one. AddAddress returns the index it selected.
 * LoadAddresses reads Count and the numbered keys, sorting and collapsing what it reads;
 * SaveAddresses rewrites that section and leaves other sections as they were. ChangedSinceStored
 * and AddressBarChanges tell whether the list differs from what the profile last held.
 */
#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/AddressHistory.h"

namespace brevola {
namespace {

using test::IniFiles;
using Strings = std::vector<std::string>;

TEST(AddressHistory, KeepsEntriesSortedIgnoringCase)
{
    AddressHistory h;
    // Each new text sorts before all earlier ones, so each is returned at index 0.
    EXPECT_EQ(h.AddAddress("c.htm"), 0u);
    EXPECT_EQ(h.AddAddress("B.htm"), 0u);
    EXPECT_EQ(h.AddAddress("a.htm"), 0u);
    // Letters compare as lower case, so '_' sorts before them (bytewise it
    // would come after 'Z').
    EXPECT_EQ(h.AddAddress("_x"), 0u);
    // 'Z' compares as 'z' and goes after 'c.htm', at the end; the selection follows the last text
    // added.
    EXPECT_EQ(h.AddAddress("Z"), 4u);
    EXPECT_EQ(h.Entries(), (Strings{"_x", "a.htm", "B.htm", "c.htm", "Z"}));
    EXPECT_EQ(h.Selection(), 4u);
    EXPECT_EQ(h.SelectedText(), "Z");
}

TEST(AddressHistory, CaseVariantSelectsTheExistingEntryUnchanged)
{
    AddressHistory h;
    h.AddAddress("http://Example.org/Index.htm");
    h.AddAddress("zzz");
    // Ignoring case, this matches the first entry, so it returns 0 and neither adds nor renames
    // anything.
    EXPECT_EQ(h.AddAddress("HTTP://EXAMPLE.ORG/index.HTM"), 0u);
    EXPECT_EQ(h.Entries(), (Strings{"http://Example.org/Index.htm", "zzz"}));
    EXPECT_EQ(h.Selection(), 0u);
}

TEST(AddressHistory, OnlyAsciiLettersIgnoreCase)
{
    AddressHistory h;
    h.AddAddress("Äpfel.htm");
    // Ä and ä differ in their second UTF-8 byte, 0x84 against 0xA4, so the lower-case form is a
    // separate entry sorted after.
    EXPECT_EQ(h.AddAddress("äpfel.htm"), 1u);  // umlauts must match exactly
    EXPECT_EQ(h.GetCount(), 2u);
    // 'PFEL.HTM' folds to lower case and the 'Ä' bytes match as they are, so this selects the
    // first entry.
    EXPECT_EQ(h.AddAddress("ÄPFEL.HTM"), 0u);
    EXPECT_EQ(h.GetCount(), 2u);
}

TEST(AddressHistory, EmptyTextIsAnEntry)
{
    AddressHistory h;
    h.AddAddress("a");
    // The empty text sorts before any other, and like any duplicate it is added only once.
    EXPECT_EQ(h.AddAddress(""), 0u);
    EXPECT_EQ(h.AddAddress(""), 0u);
    EXPECT_EQ(h.Entries(), (Strings{"", "a"}));
}

TEST(AddressHistory, SetAddressesReplacesAndSelectsFirst)
{
    AddressHistory h;
    h.AddAddress("old");
    // 'A' comes before 'a' in the input, so 'A' is the one kept.
    h.SetAddresses({"b", "A", "a", "c"});
    EXPECT_EQ(h.Entries(), (Strings{"A", "b", "c"}));
    EXPECT_EQ(h.Selection(), 0u);
    // An empty list leaves nothing to select, so selection and selected text both become nullopt.
    h.SetAddresses({});
    EXPECT_TRUE(h.Entries().empty());
    EXPECT_EQ(h.Selection(), std::nullopt);
    EXPECT_EQ(h.SelectedText(), std::nullopt);
}

TEST(AddressHistory, SelectAndFill)
{
    AddressHistory h;
    h.SetAddresses({"x", "y"});
    // An index outside the list clears the selection instead of keeping the old one.
    h.Select(5);
    EXPECT_EQ(h.Selection(), std::nullopt);
    h.Select(1);
    EXPECT_EQ(h.SelectedText(), "y");
    Strings list{"keep"};
    // FillAddressList appends after what the list already holds.
    h.FillAddressList(list);
    EXPECT_EQ(list, (Strings{"keep", "x", "y"}));
}

TEST(AddressHistoryProfile, LoadSortsCollapsesAndSelectsFirst)
{
    IniFiles files(false);
    // 'Alpha.htm' and 'ALPHA.HTM' fold to the same text; the one read first, key 1, stays.
    files.WriteProfile("[Adressen]\nCount=4\n0=zeta.htm\n1=Alpha.htm\n2=ALPHA.HTM\n3=beta.htm\n");
    AddressHistory h;
    h.LoadAddresses(files.settings);
    EXPECT_EQ(h.Entries(), (Strings{"Alpha.htm", "beta.htm", "zeta.htm"}));
    EXPECT_EQ(h.Selection(), 0u);

    // The next save stores the shorter list.
    h.SaveAddresses(files.settings);
    EXPECT_EQ(files.Profile(), "[Adressen]\nCount=3\n0=Alpha.htm\n1=beta.htm\n2=zeta.htm\n");
}

TEST(AddressHistoryProfile, MissingFileOrCountGivesEmptyList)
{
    IniFiles files(false);
    AddressHistory h;
    h.LoadAddresses(files.settings);
    EXPECT_TRUE(h.Entries().empty());
    EXPECT_EQ(h.Selection(), std::nullopt);
    files.WriteProfile("[Adressen]\n0=a\n");
    // Without a Count line no numbered key is read.
    h.LoadAddresses(files.settings);
    EXPECT_TRUE(h.Entries().empty());
}

TEST(AddressHistoryProfile, CountBeyondStoredKeysGivesOneEmptyEntry)
{
    IniFiles files(false);
    // Keys 1 to 3 are missing and read as empty texts, which collapse into one '' entry that sorts
    // first.
    files.WriteProfile("[Adressen]\nCount=4\n0=b\n");
    AddressHistory h;
    h.LoadAddresses(files.settings);
    EXPECT_EQ(h.Entries(), (Strings{"", "b"}));
    EXPECT_EQ(h.Selection(), 0u);
}

TEST(AddressHistoryProfile, HugeStoredCountNeitherStallsLoadNorSave)
{
    IniFiles files(false);
    // Count claims far more keys than exist; the load ends with the two stored entries plus one ''
    // entry, and what the save writes reads back the same.
    files.WriteProfile("[Adressen]\nCount=2000000000\n0=b\n1=a\n");
    AddressHistory h;
    h.LoadAddresses(files.settings);
    EXPECT_EQ(h.Entries(), (Strings{"", "a", "b"}));
    h.SaveAddresses(files.settings);
    AddressHistory again;
    again.LoadAddresses(files.settings);
    EXPECT_EQ(again.Entries(), (Strings{"", "a", "b"}));
}

TEST(AddressHistoryProfile, HundredThousandEntriesSurviveARoundTrip)
{
    IniFiles files(false);
    std::string text = "[Adressen]\nCount=100000\n";
    // Keys count up while the addresses count down, so the load has to sort the whole list.
    for (int i = 0; i < 100000; ++i)
        text += std::to_string(i) + "=http://host/" + std::to_string(99999 - i) + ".htm\n";
    files.WriteProfile(text);
    AddressHistory h;
    h.LoadAddresses(files.settings);
    ASSERT_EQ(h.GetCount(), 100000u);
    EXPECT_TRUE(std::is_sorted(h.Entries().begin(), h.Entries().end(), AddressLess));
    h.AddAddress("http://host/neu.htm");
    ASSERT_TRUE(h.SaveAddresses(files.settings));
    AddressHistory again;
    again.LoadAddresses(files.settings);
    EXPECT_EQ(again.Entries(), h.Entries());
    // Count includes the entry added after the load.
    EXPECT_EQ(files.settings.GetProfileString("Adressen", "Count", ""), "100001");
}

TEST(AddressHistoryProfile, SaveAfterRemovalDeletesStaleKeys)
{
    IniFiles files(false);
    files.WriteProfile("[Adressen]\nCount=3\n0=a\n1=b\n2=c\n");
    AddressHistory h;
    h.LoadAddresses(files.settings);
    h.SetAddresses({"a", "c"});
    // The save rewrites the section, so key 2 of the longer old list is gone.
    h.SaveAddresses(files.settings);
    EXPECT_EQ(files.Profile(), "[Adressen]\nCount=2\n0=a\n1=c\n");
    EXPECT_EQ(files.settings.GetProfileString("Adressen", "2", "##"), "##");
}

TEST(AddressHistoryProfile, RoundTripKeepsOtherSections)
{
    IniFiles files(false);
    files.WriteProfile("[Explorer]\nX=10\n\n[Adressen]\nCount=0\n\n[Allgemein]\nRandlos=0\n");
    AddressHistory h;
    h.SetAddresses({"C:\\Seiten\\start.htm", "http://example.org/a b.htm", ""});
    h.SaveAddresses(files.settings);
    // The other sections, their blank lines and their order stay as they were; the empty entry is
    // saved first as '0=', and backslashes and blanks are stored unchanged.
    EXPECT_EQ(files.Profile(),
              "[Explorer]\nX=10\n\n[Adressen]\nCount=3\n0=\n1=C:\\Seiten\\start.htm\n"
              "2=http://example.org/a b.htm\n\n[Allgemein]\nRandlos=0\n");
    AddressHistory back;
    back.LoadAddresses(files.settings);
    EXPECT_EQ(back.Entries(), h.Entries());
}

TEST(AddressHistoryProfile, NoBarLeavesTheStoredHistory)
{
    IniFiles files(false);
    const std::string stored = "[Adressen]\nCount=1\n0=a\n";
    files.WriteProfile(stored);
    // No bar leaves the stored list alone, while an empty bar stores Count=0 and drops the old
    // keys.
    SaveAddressBar(files.settings, nullptr);
    EXPECT_EQ(files.Profile(), stored);
    AddressHistory empty;
    SaveAddressBar(files.settings, &empty);
    EXPECT_EQ(files.Profile(), "[Adressen]\nCount=0\n");
}

// Whether the close has anything of the list to store: only entries that
// differ from the profile's as last loaded or stored count.
TEST(AddressHistoryProfile, ChangedSinceStoredFollowsTheEntries)
{
    IniFiles files(false);
    files.WriteProfile("[Adressen]\nCount=3\n0=b.htm\n1=A.htm\n2=a.htm\n");
    AddressHistory h;
    EXPECT_FALSE(h.ChangedSinceStored());
    h.LoadAddresses(files.settings);
    // Sorted and collapsed in memory only: what reads back is the same list.
    EXPECT_FALSE(h.ChangedSinceStored());

    struct Step {
        const char* what;
        std::function<void(AddressHistory&)> run;
        bool changed;
    };
    // The steps run in order on the same history, each starting from the state the one before
    // left.
    const Step steps[] = {
        {"select an entry", [](AddressHistory& x) { x.Select(1); }, false},
        {"add a case variant of an entry", [](AddressHistory& x) { x.AddAddress("B.HTM"); }, false},
        {"add a new entry", [](AddressHistory& x) { x.AddAddress("c.htm"); }, true},
        {"store", [&](AddressHistory& x) { EXPECT_TRUE(x.SaveAddresses(files.settings)); }, false},
        {"add entries already there",
         [](AddressHistory& x) {
             x.AddAddresses({"a.htm", "C.HTM"});
         },
         false},
        {"add a list with one new entry", [](AddressHistory& x) { x.AddAddresses({"d.htm"}); },
         true},
        {"store", [&](AddressHistory& x) { EXPECT_TRUE(x.SaveAddresses(files.settings)); }, false},
        {"clear", [](AddressHistory& x) { x.Clear(); }, true},
        {"load again", [&](AddressHistory& x) { x.LoadAddresses(files.settings); }, false},
        {"replace the list", [](AddressHistory& x) { x.SetAddresses({"x.htm"}); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run(h);
        EXPECT_EQ(h.ChangedSinceStored(), step.changed);
    }
    // Loaded over entries the file does not hold: those are a change.
    h.LoadAddresses(files.settings);
    EXPECT_TRUE(h.ChangedSinceStored());

    // A list as loaded gives the close nothing to store; a changed one all.
    AddressHistory loaded;
    loaded.LoadAddresses(files.settings);
    const std::string content = files.Profile();
    // IniSnapshot holds the profile text that the close compares against; an unchanged list gives
    // an empty result, and one added entry makes it non-empty.
    EXPECT_TRUE(AddressBarChanges(IniSnapshot(content), &loaded).empty());
    loaded.AddAddress("e.htm");
    EXPECT_FALSE(AddressBarChanges(IniSnapshot(content), &loaded).empty());
}

// Loading many entries at once gives what adding them one by one gave:
// sorted without regard to case, the first of case variants kept, entries
// already there first.
TEST(AddressHistory, AddAddressesMatchesOneByOne)
{
    // A fixed seed makes every round repeatable when one fails.
    std::mt19937 random(7);
    const std::vector<std::string> pool = {"a",   "A",   "b.htm", "B.HTM",    "",
                                           "z",   "Z/x", "z/X",   "\xc3\xa4", "\xc3\x84",
                                           "a b", "A B", "_",     "~"};
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> before, list;
        // Up to three entries already present and up to eleven to add, drawn from a pool of case
        // variants, UTF-8 umlauts, the empty text, blanks and punctuation.
        for (int i = static_cast<int>(random() % 4); i > 0; --i)
            before.push_back(pool[random() % pool.size()]);
        for (int i = static_cast<int>(random() % 12); i > 0; --i)
            list.push_back(pool[random() % pool.size()]);
        AddressHistory oneByOne, atOnce;
        for (const std::string& text : before) {
            oneByOne.AddAddress(text);
            atOnce.AddAddress(text);
        }
        for (const std::string& text : list)
            oneByOne.AddAddress(text);
        atOnce.AddAddresses(list);
        ASSERT_EQ(atOnce.Entries(), oneByOne.Entries()) << "round " << round;
    }
}

}  // namespace
}  // namespace brevola
