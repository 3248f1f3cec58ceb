#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/AboutText.h"
#include "ui/StartPages.h"

namespace brevola {
namespace {

const char* const kClosing =
    "\r\n\r\nAlle relativen Verzeichnisse sind bezüglich der EXE-Datei\r\n";

TEST(AboutText, Version)
{
    EXPECT_EQ(FormatVersion(2, 0, 1, 3), "2,0,1,3");
    EXPECT_EQ(GetFileVersionText(), BREVOLA_VERSION_LIST);
    EXPECT_FALSE(GetFileVersionText().empty());
}

TEST(AboutText, CallTextBreaksBeforeEverySlashSwitch)
{
    EXPECT_EQ(BuildCallText("C:\\b.exe", "/V PARAM=conf\\a.ini"),
              "C:\\b.exe\r\n\r\n/V PARAM=conf\\a.ini" + std::string(kClosing));
}

// Only a '/' that begins a switch starts a new line: the same rule that the
// command-line parser applies (a Linux path is a page, not a switch), so the
// executable's path, absolute start pages, values and web addresses stay
// whole.
TEST(AboutText, CallTextKeepsLinuxPathsWhole)
{
    struct Case {
        const char* exe;
        const char* cmdLine;
        const char* text;  // before the closing note
    } cases[] = {
        {"/opt/b", "", "/opt/b\r\n"},
        {"/usr/bin/brevola", "/srv/kiosk/start.htm", "/usr/bin/brevola\r\n/srv/kiosk/start.htm"},
        {"/opt/b", "/V /srv/kiosk/start.htm", "/opt/b\r\n\r\n/V /srv/kiosk/start.htm"},
        {"/opt/b", "/srv/kiosk/start.htm /V", "/opt/b\r\n/srv/kiosk/start.htm \r\n/V"},
        {"/opt/b", "PARAM=/etc/kiosk/k.ini /INI=/etc/kiosk/p.ini -v",
         "/opt/b\r\nPARAM=/etc/kiosk/k.ini \r\n/INI=/etc/kiosk/p.ini -v"},
        {"/opt/b", "http://x.org/a.htm", "/opt/b\r\nhttp://x.org/a.htm"},
        // An existing top-level path is a page; /var exists everywhere.
        {"/opt/b", "/var /x", "/opt/b\r\n/var \r\n/x"},
        // An argument with blanks stands in quotes and is judged without them.
        {"/opt/b", "\"/srv/mein kiosk/a.htm\" \"/V x\"",
         "/opt/b\r\n\"/srv/mein kiosk/a.htm\" \r\n\"/V x\""},
        {"/opt/b", "/ a  /V", "/opt/b\r\n\r\n/ a  \r\n/V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCallText(c.exe, c.cmdLine), c.text + std::string(kClosing)) << c.cmdLine;
}

TEST(AboutText, AllThreeTexts)
{
    const AboutTexts t = BuildAboutTexts("b", "INI=x.ini", "/home/u/x.ini");
    EXPECT_EQ(t.m_strVersion, GetFileVersionText());
    EXPECT_EQ(t.m_strIniDatei, "/home/u/x.ini");
    EXPECT_EQ(t.m_strAufruf, "b\r\nINI=x.ini" + std::string(kClosing));
    EXPECT_STREQ(kAboutCaption, "Info über Brevola");
}

using Plan = std::vector<std::pair<Pane, std::string>>;

TEST(StartPages, WhichPaneLoadsWhichPage)
{
    const std::vector<std::string> none, one{"a"}, three{"a", "b", "c"};
    EXPECT_TRUE(PlanStartPages(true, nullptr).empty());
    EXPECT_TRUE(PlanStartPages(false, &none).empty());
    EXPECT_EQ(PlanStartPages(true, &one), (Plan{{Pane::Left, "a"}}));
    EXPECT_EQ(PlanStartPages(true, &three), (Plan{{Pane::Left, "a"}, {Pane::Right, "b"}}));
    EXPECT_EQ(PlanStartPages(false, &three), (Plan{{Pane::Single, "a"}}));
}

TEST(StartPages, NavigatesExistingPanesOnly)
{
    test::RecordingPage left, right;
    const std::vector<std::string> pages{"a", "b"};
    LoadStartPages(true, &pages, PaneSet{nullptr, &left, nullptr});
    EXPECT_EQ(left.calls, (std::vector<std::string>{"Navigate2 a"}));
    LoadStartPages(true, &pages, PaneSet{nullptr, nullptr, &right});
    EXPECT_EQ(right.calls, (std::vector<std::string>{"Navigate2 b"}));
}

}  // namespace
}  // namespace brevola
