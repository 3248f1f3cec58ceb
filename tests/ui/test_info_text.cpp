/*
 * Checks BuildInfoText and FormatInfoText, which produce the German page information text with
 * CRLF line ends. BuildInfoText takes raw PageData, reorders dates such as 03/07/2010 into
 * 07.03.2010, and gives an empty text when there is no page or any value it needs is missing.
 * FormatInfoText writes a PageRecord list: seven property lines per record, then the optional link
 * and image lists, with records separated by one empty line and named records headed 'N. Frame'
 * with indented properties. Record and Properties build inputs and expected text so the tests stay
 * short.
 */
#include <gtest/gtest.h>

#include "ui/InfoText.h"

namespace brevola {
namespace {

using Strings = std::vector<std::string>;

// Every property is derived from name and url so records differ visibly; the document title is 'T'
// followed by the url.
PageRecord Record(const std::string& name, const std::string& url, const Strings& links = {},
                  const Strings& images = {})
{
    PageRecord r;
    r.m_strName = name;
    r.m_strUrl = url;
    r.m_strDocTitle = "T" + url;
    r.m_strModifiedDate = "07.03.2010";
    r.m_strUpdatedDate = "08.03.2010";
    r.m_strLastModified = "07.03.2010 14:05:09";
    r.m_strFileSize = "5120";
    r.m_arrLinks = links;
    r.m_arrImages = images;
    return r;
}

// The seven property lines of r with indent, written out line by line.
std::string Properties(const std::string& indent, const PageRecord& r)
{
    // The size line always ends in ' Byte', so an empty size leaves two blanks after the equals
    // sign.
    return indent + "Name = " + r.m_strName + "\r\n" + indent + "Seite = " + r.m_strUrl + "\r\n" +
           indent + "Titel = " + r.m_strDocTitle + "\r\n" + indent +
           "Modifikations-Datum = " + r.m_strModifiedDate + "\r\n" + indent +
           "Update-Datum = " + r.m_strUpdatedDate + "\r\n" + indent +
           "Zuletzt geändert = " + r.m_strLastModified + "\r\n" + indent +
           "Filegröße = " + r.m_strFileSize + " Byte\r\n";
}

// Only the two list switches are set; anything else in InfoOptions keeps its default.
InfoOptions Options(bool links, bool bilder)
{
    InfoOptions o;
    o.m_bLinks = links;
    o.m_bBilder = bilder;
    return o;
}

TEST(BuildInfoText, ExamplePageWithoutFramesAndWithLinks)
{
    PageData page;
    // The six properties are url, title, modified date, updated date, size and last-modified time,
    // as the expected text shows: '03/07/2010' becomes Modifikations-Datum 07.03.2010.
    page.document.properties = {
        "file:///C:/Seiten/start.htm", "Start", "03/07/2010", "03/08/2010", "5120",
        "03/07/2010 14:05:09"};
    page.document.links = std::vector<std::optional<std::string>>{"file:///C:/Seiten/hilfe.htm"};
    page.document.images = std::vector<ImageData>{{"logo.gif", "1234", 120, 60}};
    page.windowName = "";
    // An empty window name and an engaged but empty frames list make this one unnamed page, so no
    // frame header appears.
    page.frames.emplace();

    // Only links are asked for, so the image stays out until the second call.
    EXPECT_EQ(BuildInfoText(&page, Options(true, false)),
              "Name = \r\n"
              "Seite = file:///C:/Seiten/start.htm\r\n"
              "Titel = Start\r\n"
              "Modifikations-Datum = 07.03.2010\r\n"
              "Update-Datum = 08.03.2010\r\n"
              "Zuletzt geändert = 07.03.2010 14:05:09\r\n"
              "Filegröße = 5120 Byte\r\n"
              "*** Links ***\r\n"
              "  file:///C:/Seiten/hilfe.htm\r\n");

    // Each image line gives name, size in bytes, width and height in brackets.
    EXPECT_EQ(BuildInfoText(&page, Options(true, true)),
              "Name = \r\n"
              "Seite = file:///C:/Seiten/start.htm\r\n"
              "Titel = Start\r\n"
              "Modifikations-Datum = 07.03.2010\r\n"
              "Update-Datum = 08.03.2010\r\n"
              "Zuletzt geändert = 07.03.2010 14:05:09\r\n"
              "Filegröße = 5120 Byte\r\n"
              "*** Links ***\r\n"
              "  file:///C:/Seiten/hilfe.htm\r\n"
              "*** Bilder ***\r\n"
              "  logo.gif [Größe=1234 Byte, Breite=120, Höhe=60]\r\n");
}

TEST(BuildInfoText, NoPageOrIncompleteRecordsGiveAnEmptyText)
{
    EXPECT_EQ(BuildInfoText(nullptr, Options(true, true)), "");

    PageData page;
    // A missing sixth value (last-modified time) empties the whole text rather than leaving one
    // line blank.
    page.document.properties = {"a", "b", "c", "d", "e", std::nullopt};
    page.windowName = "";
    page.frames.emplace();
    EXPECT_EQ(BuildInfoText(&page, Options(false, false)), "");

    // Two readable frames before one that is not: still nothing.
    PageData frames;
    // One unreadable frame, even after two good ones, empties the whole result; nothing partial is
    // returned.
    frames.frames = std::vector<std::optional<WindowData>>{
        WindowData{"a", DocumentData{{"a", "a", "a", "a", "a", "a"}, {}, {}}},
        WindowData{"b", DocumentData{{"b", "b", "b", "b", "b", "b"}, {}, {}}}, std::nullopt};
    frames.windowName = "";
    EXPECT_EQ(BuildInfoText(&frames, Options(false, false)), "");
}

TEST(FormatInfoText, ThreeNamedFrames)
{
    const std::vector<PageRecord> records = {Record("links", "l.htm"), Record("mitte", "m.htm"),
                                             Record("rechts", "r.htm")};
    // Each named record gets a numbered header and two-blank indent, and a bare CRLF separates
    // records, with none after the last.
    EXPECT_EQ(FormatInfoText(records, Options(false, false)),
              "1. Frame\r\n" + Properties("  ", records[0]) + "\r\n" + "2. Frame\r\n" +
                  Properties("  ", records[1]) + "\r\n" + "3. Frame\r\n" +
                  Properties("  ", records[2]));
    // The start of the text, spelt out.
    EXPECT_EQ(
        FormatInfoText(records, Options(false, false))
            .rfind("1. Frame\r\n  Name = links\r\n  Seite = l.htm\r\n  Titel = Tl.htm\r\n", 0),
        0u);
}

TEST(FormatInfoText, UnnamedFrameHasNoHeaderButCountsInTheNumbering)
{
    const std::vector<PageRecord> records = {Record("a", "a.htm", {"x.htm"}),
                                             Record("", "b.htm", {"y.htm"}),
                                             Record("c", "c.htm", {"z.htm"})};
    // The middle record has an empty name, so it has no header and no indent, yet the third is
    // still numbered 3.
    EXPECT_EQ(FormatInfoText(records, Options(true, false)),
              "1. Frame\r\n" + Properties("  ", records[0]) + "*** Links ***\r\n  x.htm\r\n" +
                  "\r\n" + Properties("", records[1]) + "*** Links ***\r\n  y.htm\r\n" + "\r\n" +
                  "3. Frame\r\n" + Properties("  ", records[2]) + "*** Links ***\r\n  z.htm\r\n");
}

TEST(FormatInfoText, ListsOnlyWhenAskedForAndPresent)
{
    const PageRecord both = Record("", "p.htm", {"l1", "l2"}, {"i1", "i2"});
    const PageRecord none = Record("", "p.htm");
    const PageRecord linksOnly = Record("f", "p.htm", {"l1"});
    const std::string p = Properties("", both);
    const std::string pf = "1. Frame\r\n" + Properties("  ", linksOnly);
    struct Case {
        const char* what;
        PageRecord record;
        bool links, bilder;
        std::string expected;
    };
    // A list appears only when asked for and non-empty, and links always come before images.
    const std::vector<Case> cases = {
        {"nothing asked", both, false, false, p},
        {"links", both, true, false, p + "*** Links ***\r\n  l1\r\n  l2\r\n"},
        {"images", both, false, true, p + "*** Bilder ***\r\n  i1\r\n  i2\r\n"},
        {"both, links first", both, true, true,
         p + "*** Links ***\r\n  l1\r\n  l2\r\n*** Bilder ***\r\n  i1\r\n  i2\r\n"},
        {"asked, none there", none, true, true, Properties("", none)},
        // Headings stay at the left margin, entries are indented by two
        // blanks, also in a named frame.
        {"named frame", linksOnly, true, true, pf + "*** Links ***\r\n  l1\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatInfoText({c.record}, Options(c.links, c.bilder)), c.expected) << c.what;
    }
}

TEST(FormatInfoText, EmptyValuesEndRightAfterTheEqualsSign)
{
    PageRecord empty;
    // A default PageRecord gives the seven lines with nothing after '= ', though the size line
    // still carries ' Byte'.
    EXPECT_EQ(FormatInfoText({empty}, Options(true, true)),
              "Name = \r\nSeite = \r\nTitel = \r\nModifikations-Datum = \r\nUpdate-Datum = \r\n"
              "Zuletzt geändert = \r\nFilegröße =  Byte\r\n");
    // An empty record list gives an empty text, not a lone separator.
    EXPECT_EQ(FormatInfoText({}, Options(true, true)), "");
    // Two unnamed records: separated by one empty line.
    EXPECT_EQ(FormatInfoText({empty, empty}, Options(false, false)),
              Properties("", empty) + "\r\n" + Properties("", empty));
}

TEST(FormatInfoText, SwitchingImagesOnAndOffGivesTheSameText)
{
    const std::vector<PageRecord> records = {Record("a", "a.htm", {"l"}, {"i"}),
                                             Record("b", "b.htm", {}, {"j"})};
    // Turning images on changes the text, and turning them off again must give back exactly the
    // first text.
    const std::string before = FormatInfoText(records, Options(true, false));
    EXPECT_NE(FormatInfoText(records, Options(true, true)), before);
    EXPECT_EQ(FormatInfoText(records, Options(true, false)), before);
}

}  // namespace
}  // namespace brevola
