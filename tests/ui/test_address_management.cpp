/*
 * Tests the address management dialog and its hand-over to the address bar. AddressManagement
 * takes a list, sorts it as the address history does and starts with nothing selected. OnSelChange
 * sets the selection, which drives DeleteEnabled and the count in DeleteQuestion. OnDelete(true)
 * removes the selected entries and OnDelete(false) keeps everything. OnOK hands out the remaining
 * list, and EndAddressManagement puts it into the bar only on OK.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/AddressHistory.h"
#include "ui/AddressManagement.h"

namespace brevola {
namespace {

using Strings = std::vector<std::string>;
using Indexes = std::vector<std::size_t>;

TEST(DeleteQuestion, String1000WithTheCount)
{
    // The count goes into the text as a plain decimal number, with the same wording for 0 and 1.
    const std::vector<std::pair<std::size_t, std::string>> cases = {
        {3, "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=3)"},
        {1, "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=1)"},
        {0, "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=0)"},
        {12345, "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=12345)"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(DeleteQuestion(count), text) << count;
    }
}

TEST(AddressManagement, StartsWithTheSortedListAndNothingSelected)
{
    AddressManagement dlg({"c.htm", "B.htm", "a.htm", "_x"});
    EXPECT_EQ(dlg.Entries(), (Strings{"_x", "a.htm", "B.htm", "c.htm"}));
    EXPECT_TRUE(dlg.SelectedIndexes().empty());
    EXPECT_FALSE(dlg.DeleteEnabled());
}

TEST(AddressManagement, DeleteIsEnabledExactlyWhileSomethingIsSelected)
{
    AddressManagement dlg({"a", "b", "c"});
    const std::vector<std::pair<Indexes, bool>> cases = {
        {{1}, true}, {{}, false}, {{0, 2}, true}, {{9}, false}, {{2, 9}, true}};
    for (const auto& [selection, enabled] : cases) {
        dlg.OnSelChange(selection);
        EXPECT_EQ(dlg.DeleteEnabled(), enabled) << selection.size();
    }
}

TEST(AddressManagement, SelectionIsKeptAscendingWithoutRepeatsOrStrays)
{
    AddressManagement dlg({"a", "b", "c", "d"});
    // The selection is sorted, the repeated 3 dropped and 17 discarded as out of range, which
    // leaves two.
    dlg.OnSelChange({3, 1, 3, 17});
    EXPECT_EQ(dlg.SelectedIndexes(), (Indexes{1, 3}));
    EXPECT_EQ(dlg.SelectedCount(), 2u);
    EXPECT_EQ(dlg.DeleteQuestion(), "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=2)");
}

TEST(AddressManagement, YesRemovesTheSelectedEntries)
{
    struct Case {
        Strings entries;
        Indexes selected;
        Strings after;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c", "d", "e"}, {1, 2, 4}, {"a", "d"}},
        {{"a", "b", "c", "d", "e", "f"}, {0, 2, 4}, {"b", "d", "f"}},
        {{"a", "b", "c"}, {0, 1, 2}, {}},
        {{"a", "b", "c"}, {2}, {"a", "b"}},
        {{"a", "a2"}, {}, {"a", "a2"}},
    };
    for (const Case& c : cases) {
        AddressManagement dlg(c.entries);
        dlg.OnSelChange(c.selected);
        dlg.OnDelete(true);
        EXPECT_EQ(dlg.Entries(), c.after);
        // A delete always clears the selection, which in turn disables delete.
        EXPECT_TRUE(dlg.SelectedIndexes().empty());
        EXPECT_FALSE(dlg.DeleteEnabled());
    }
}

TEST(AddressManagement, ThreeSelectedAndYes)
{
    AddressManagement dlg({"http://a", "http://b", "http://c", "http://d"});
    dlg.OnSelChange({0, 1, 3});
    EXPECT_EQ(dlg.DeleteQuestion(), "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=3)");
    dlg.OnDelete(true);
    EXPECT_EQ(dlg.Entries(), (Strings{"http://c"}));
    EXPECT_FALSE(dlg.DeleteEnabled());
}

TEST(AddressManagement, NoChangesNothingAndKeepsTheSelection)
{
    AddressManagement dlg({"a", "b", "c"});
    dlg.OnSelChange({0, 2});
    // No keeps both the entries and the selection, so delete stays enabled.
    dlg.OnDelete(false);
    EXPECT_EQ(dlg.Entries(), (Strings{"a", "b", "c"}));
    EXPECT_EQ(dlg.SelectedIndexes(), (Indexes{0, 2}));
    EXPECT_TRUE(dlg.DeleteEnabled());
}

TEST(AddressManagement, ALongListLosesEveryOtherEntry)
{
    Strings entries;
    Indexes odd;
    for (int i = 0; i < 20000; ++i) {
        char name[16];
        // Zero-padded names sort in numeric order, so the sorted list keeps the loop's order and
        // the entries left are the even ones, entry i holding the name of 2*i.
        std::snprintf(name, sizeof name, "p%05d", i);
        entries.emplace_back(name);
        if (i % 2 == 1)
            odd.push_back(static_cast<std::size_t>(i));
    }
    AddressManagement dlg(entries);
    dlg.OnSelChange(odd);
    dlg.OnDelete(true);
    ASSERT_EQ(dlg.Entries().size(), 10000u);
    for (std::size_t i = 0; i < dlg.Entries().size(); ++i)
        ASSERT_EQ(dlg.Entries()[i], entries[2 * i]);
}

// ---- the hand-over to the address bar ------------------------------------

AddressHistory Bar(const Strings& entries, std::size_t selected)
{
    AddressHistory bar;
    bar.SetAddresses(entries);
    bar.Select(selected);
    return bar;
}

TEST(EndAddressManagement, OkReplacesTheBarsListAndCancelKeepsIt)
{
    const Strings stored = {"a.htm", "b.htm", "c.htm"};
    struct Case {
        const char* what;
        Indexes selected;
        bool deleteYes;
        bool ok;
        Strings bar;
        std::optional<std::size_t> selection;
    };
    // The bar starts with its last entry, index 2, selected. OK replaces the list and selects the
    // first entry even without changes, while Cancel keeps both the entries and that selection.
    const std::vector<Case> cases = {
        {"OK without changes: same entries, first selected", {}, false, true, stored, 0},
        {"removed, then Cancel: all kept", {0, 1}, true, false, stored, 2},
        {"removed, answered No, OK", {0, 1}, false, true, stored, 0},
        {"removed and OK", {0, 2}, true, true, {"b.htm"}, 0},
        {"every entry removed and OK: empty", {0, 1, 2}, true, true, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        AddressHistory bar = Bar(stored, 2);
        std::vector<std::string> list;
        bar.FillAddressList(list);
        AddressManagement dlg(list);
        dlg.OnSelChange(c.selected);
        dlg.OnDelete(c.deleteYes);
        // On Cancel an empty list is passed in, and it must not reach the bar.
        EndAddressManagement(c.ok, c.ok ? dlg.OnOK() : Strings{}, &bar);
        EXPECT_EQ(bar.Entries(), c.bar) << c.what;
        EXPECT_EQ(bar.Selection(), c.selection) << c.what;
    }
}

TEST(EndAddressManagement, WithoutAnAddressBarNothingHappens)
{
    AddressManagement dlg({"a"});
    // A null bar is skipped, and the dialog still hands out its list.
    EndAddressManagement(true, dlg.OnOK(), nullptr);  // must not crash
    EXPECT_EQ(dlg.OnOK(), (Strings{"a"}));
}

}  // namespace
}  // namespace brevola
