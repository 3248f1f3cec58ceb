/*
 * Checks the texts of the about box and which pane loads which start page. BuildCallText joins the
 * executable path and the command line with a CRLF, puts a CRLF before every '/', and appends the
 * closing note. PlanStartPages maps the page list onto the panes, and OnStartPages navigates only
 * the panes present in the PaneSet.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/AboutText.h"
#include "ui/StartPages.h"

namespace brevola {
namespace {

// Every call text ends with this note after a blank line.
const char* const kClosing = "\r\n\r\nAlle relativen Verzeichnisse sind bezüglich der EXE-Datei\r\n";

TEST(AboutText, Version) {
    EXPECT_EQ(FormatVersion(2, 0, 1, 3), "2,0,1,3");
    EXPECT_EQ(GetFileVersionText(), BREVOLA_VERSION_LIST);
    EXPECT_FALSE(GetFileVersionText().empty());
}

TEST(AboutText, CallTextBreaksBeforeEverySlash) {
    // The executable's own path breaks at its slashes as well.
    EXPECT_EQ(BuildCallText("/opt/b", ""), "\r\n/opt\r\n/b\r\n" + std::string(kClosing));
    EXPECT_EQ(BuildCallText("C:\\b.exe", "/V PARAM=conf\\a.ini"),
              "C:\\b.exe\r\n\r\n/V PARAM=conf\\a.ini" + std::string(kClosing));
    // Both slashes of '//' break, so one line holds only '/'.
    EXPECT_EQ(BuildCallText("b", "http://x.org/a.htm"),
              "b\r\nhttp:\r\n/\r\n/x.org\r\n/a.htm" + std::string(kClosing));
}

TEST(AboutText, AllThreeTexts) {
    const AboutTexts t = BuildAboutTexts("b", "INI=x.ini", "/home/u/x.ini");
    EXPECT_EQ(t.m_strVersion, GetFileVersionText());
    EXPECT_EQ(t.m_strIniDatei, "/home/u/x.ini");
    EXPECT_EQ(t.m_strAufruf, "b\r\nINI=x.ini" + std::string(kClosing));
    EXPECT_STREQ(kAboutCaption, "Info über Brevola");
}

using Plan = std::vector<std::pair<Pane, std::string>>;

TEST(StartPages, WhichPaneLoadsWhichPage) {
    const std::vector<std::string> none, one{"a"}, three{"a", "b", "c"};
    // Nothing is planned without pages; two panes take the first two pages, left then right, and
    // one pane takes only the first.
    EXPECT_TRUE(PlanStartPages(true, nullptr).empty());
    EXPECT_TRUE(PlanStartPages(false, &none).empty());
    EXPECT_EQ(PlanStartPages(true, &one), (Plan{{Pane::Left, "a"}}));
    EXPECT_EQ(PlanStartPages(true, &three), (Plan{{Pane::Left, "a"}, {Pane::Right, "b"}}));
    EXPECT_EQ(PlanStartPages(false, &three), (Plan{{Pane::Single, "a"}}));
}

TEST(StartPages, NavigatesExistingPanesOnly) {
    test::RecordingPage left, right;
    const std::vector<std::string> pages{"a", "b"};
    // Each page keeps its own pane even when the other is absent, so 'b' still reaches the right
    // pane.
    OnStartPages(true, &pages, PaneSet{nullptr, &left, nullptr});
    EXPECT_EQ(left.calls, (std::vector<std::string>{"Navigate2 a"}));
    OnStartPages(true, &pages, PaneSet{nullptr, nullptr, &right});
    EXPECT_EQ(right.calls, (std::vector<std::string>{"Navigate2 b"}));
}

}  // namespace
}  // namespace brevola
