/*
 * Checks the fixed list of file-type filters offered when browsing for a page, and the wildcard
 * matcher used to apply them. Each filter pairs a display name with a pattern, and
 * MatchesFilePattern is expected to match the whole file name case-insensitively. In a pattern,
 * '*' stands for any run of characters, including none, and '?' for exactly one character.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/BrowseFilters.h"

namespace brevola {
namespace {

TEST(PageBrowseFilters, ListsHtmHtmlAndAllFilesInThisOrder)
{
    const auto& filters = PageBrowseFilters();
    // ASSERT stops the test before the indexing below if the list has a different length.
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_STREQ(filters[0].name, "HTM-Datei (*.htm)");
    EXPECT_STREQ(filters[1].name, "HTML-Datei (*.html)");
    EXPECT_STREQ(filters[2].name, "Alle Dateien (*.*)");
}

TEST(PageBrowseFilters, EachFilterShowsItsFilesInAnyCase)
{
    const auto& filters = PageBrowseFilters();
    struct Case {
        const char* file;
        bool htm, html, all;
    };
    // ".htm" matches "*.htm" because '*' may be empty, while "htm" lacks the dot. "a.htm.bak" and
    // "a.htmx" fail because the pattern must reach the end of the name. In "Über.HTM" the
    // non-ASCII prefix is absorbed by '*'.
    const Case cases[] = {
        {"start.htm", true, false, true},  {"START.HTM", true, false, true},
        {"Seite.Htm", true, false, true},  {"index.html", false, true, true},
        {"INDEX.HTML", false, true, true}, {"bild.png", false, false, true},
        {"htm", false, false, true},       {".htm", true, false, true},
        {"a.htm.bak", false, false, true}, {"a.htmx", false, false, true},
        {"Über.HTM", true, false, true},   {"noext", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(MatchesFilePattern(filters[0].pattern, c.file), c.htm);
        EXPECT_EQ(MatchesFilePattern(filters[1].pattern, c.file), c.html);
        EXPECT_EQ(MatchesFilePattern(filters[2].pattern, c.file), c.all);
    }
}

TEST(MatchesFilePattern, WildcardsBacktrackAndQuestionMarkTakesOneCharacter)
{
    EXPECT_TRUE(MatchesFilePattern("*.htm", "a.b.htm"));
    // The second '*' has to keep extending until the final 'b'. "xxaYYa" fails because no 'b'
    // follows.
    EXPECT_TRUE(MatchesFilePattern("*a*b", "xxaYYab"));
    EXPECT_FALSE(MatchesFilePattern("*a*b", "xxaYYa"));
    EXPECT_TRUE(MatchesFilePattern("?.htm", "x.HTM"));
    EXPECT_FALSE(MatchesFilePattern("?.htm", "xy.htm"));
    // An empty name still matches a lone '*', but not a pattern that needs literal characters.
    EXPECT_TRUE(MatchesFilePattern("*", ""));
    EXPECT_FALSE(MatchesFilePattern("*.htm", ""));
}

}  // namespace
}  // namespace brevola
