/*
 * Tests the helpers that turn a page and its frames into PageRecord values. FitToBuffer trims text
 * to one byte less than a buffer without splitting a UTF-8 character, and DayFirstDate reorders
 * month-first dates. GetDocumentProperty, CollectLinks and CollectImages build on those two, and
 * CollectPageRecords walks a PageData through them into records. Data flows from a PageData
 * holding the top DocumentData, a window name and optional frames of WindowData; each empty
 * std::optional stands for a read that failed. Document and Frame build fully readable fixtures,
 * which the walk tests then damage one part at a time.
 */
#include <functional>

#include <gtest/gtest.h>

#include "ui/PageRecord.h"

namespace brevola {
namespace {

using Strings = std::vector<std::string>;

const std::string kAe = "\xC3\xA4";             // ä, 2 bytes
const std::string kEuro = "\xE2\x82\xAC";       // €, 3 bytes
const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes

// Whether text is a sequence of whole UTF-8 characters.
bool IsWholeUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte decides the length: below 0x80 one byte, from 0xC0 two, from 0xE0 three,
        // from 0xF0 four. A byte from 0x80 to 0xBF is a stray continuation byte, so n stays 0 and
        // the text is rejected; for kEuro the lead 0xE2 gives 3.
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // Also rejects a character cut short at the end, e.g. "\xE2\x82" wants 3 bytes but only 2
        // remain.
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            // Every byte after the lead must have the top bits 10.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n;
    }
    return true;
}

// Builds a document whose six properties all read successfully. Property number n is
// properties[n-1]: URL, title, two dates, size, then a date with time. Links and images are
// enumerable but empty.
DocumentData Document(const std::string& url, const std::string& title)
{
    DocumentData d;
    d.properties = {url, title, "03/07/2010", "03/08/2010", "5120", "03/07/2010 14:05:09"};
    // emplace makes the optional hold an empty vector, so enumeration succeeds with no items; an
    // unset optional means enumeration fails.
    d.links.emplace();
    d.images.emplace();
    return d;
}

WindowData Frame(const std::string& name, const std::string& url)
{
    // The title "Titel " plus the frame name lets tests tell a frame's record from the top
    // document's.
    return WindowData{name, Document(url, "Titel " + name)};
}

// ---- byte limits ---------------------------------------------------------

struct FitCase {
    const char* what;
    std::string text;
    // Includes one byte that is never filled, so at most bufferSize - 1 bytes of text are kept.
    std::size_t bufferSize;
    std::string expected;
};

TEST(FitToBuffer, KeepsAtMostOneByteLessThanTheBufferAndWholeCharacters)
{
    const std::string a999(999, 'a');
    // Room is bufferSize - 1 bytes, and a character that would cross it is dropped whole: 998 'a'
    // plus ä needs 1000 bytes but only 999 fit, so ä goes. Text that is not UTF-8 is cut at the
    // byte limit as it stands. Buffers of 0 and 1 byte both leave no room and give empty text.
    const std::vector<FitCase> cases = {
        {"short", "abc", 1000, "abc"},
        {"exactly fits", a999, 1000, a999},
        {"one byte too long", std::string(1000, 'a'), 1000, a999},
        {"far too long", std::string(5000, 'a'), 1000, a999},
        {"2-byte char fits with its last byte", std::string(997, 'a') + kAe, 1000,
         std::string(997, 'a') + kAe},
        {"2-byte char across the limit", std::string(998, 'a') + kAe, 1000, std::string(998, 'a')},
        {"3-byte char across the limit", std::string(997, 'a') + kEuro, 1000,
         std::string(997, 'a')},
        {"3-byte char, one byte over", std::string(998, 'a') + kEuro + "b", 1000,
         std::string(998, 'a')},
        {"4-byte char across the limit", std::string(996, 'a') + kSmile, 1000,
         std::string(996, 'a')},
        {"4-byte char ending at the limit", std::string(995, 'a') + kSmile + "z", 1000,
         std::string(995, 'a') + kSmile},
        {"link buffer", std::string(1023, 'x'), 1024, std::string(1023, 'x')},
        {"link buffer cut", std::string(1022, 'x') + kAe, 1024, std::string(1022, 'x')},
        {"umlauts only, odd limit",
         [] {
             std::string s;
             // 600 umlauts make 1200 bytes.
             for (int i = 0; i < 600; ++i)
                 s += kAe;
             return s;
         }(),
         1000,
         [] {
             std::string s;
             // 499 umlauts are 998 bytes; a 500th would need 1000, one more than the 999 bytes of
             // room.
             for (int i = 0; i < 499; ++i)
                 s += kAe;
             return s;
         }()},
        {"no UTF-8: continuation bytes are cut where they are", std::string(1200, '\x80'), 1000,
         std::string(999, '\x80')},
        {"buffer of one byte", "abc", 1, ""},
        {"buffer of no byte", "abc", 0, ""},
        {"empty", "", 1000, ""},
    };
    for (const FitCase& c : cases) {
        // Streaming c.what names the failing case in the test output.
        EXPECT_EQ(FitToBuffer(c.text, c.bufferSize), c.expected) << c.what;
    }
}

TEST(FitToBuffer, EveryLimitCutsBeforeTheFirstCharacterThatDoesNotFit)
{
    // Mixed widths: 1, 2, 3 and 4 bytes.
    std::string text;
    // Each round adds 1 + 2 + 3 + 4 = 10 bytes, so the text is 200 bytes with every width at many
    // offsets.
    for (int i = 0; i < 20; ++i)
        text += "a" + kAe + kEuro + kSmile;
    // Going two past the text size covers buffers with room to spare, where the whole text must
    // come back.
    for (std::size_t buffer = 1; buffer <= text.size() + 2; ++buffer) {
        const std::string fitted = FitToBuffer(text, buffer);
        // At buffer 1 the room is 0, so the fitted text must be empty.
        ASSERT_LE(fitted.size(), buffer - 1) << buffer;
        ASSERT_EQ(text.compare(0, fitted.size(), fitted), 0) << buffer;
        ASSERT_TRUE(IsWholeUtf8(fitted)) << buffer;
        // Nothing more would have fitted: the next character is too long.
        if (fitted.size() < text.size()) {
            // The first byte after the cut is a lead byte, so scanning starts one past it and
            // skips continuation bytes to find where the dropped character ends. Example: at
            // buffer 5 the room is 4; "a" and ä fill 3 bytes and € would end at 6, which is more
            // than 4, so € is rightly dropped.
            std::size_t next = fitted.size() + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            ASSERT_GT(next, buffer - 1) << buffer;
        }
    }
}

// ---- dates ---------------------------------------------------------------

TEST(DayFirstDate, RearrangesEveryTextOfTenBytesOrMore)
{
    // Bytes 0-1 become the day's place and bytes 3-4 the month's, joined by dots and followed by
    // bytes 6 onward; bytes 2 and 5 are replaced by dots. "abcdefghij" therefore gives
    // "de.ab.ghij".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"03/07/2010", "07.03.2010"},
        {"03/07/2010 14:05:09", "07.03.2010 14:05:09"},
        {"12/31/2009", "31.12.2009"},
        {"12/31/2009 23:59:59", "31.12.2009 23:59:59"},
        // Not checked: any ten bytes are moved the same way.
        {"abcdefghij", "de.ab.ghij"},
        {"abcdefghijKLM", "de.ab.ghijKLM"},
        {"          ", "  .  .    "},
        // Nine bytes or less stay.
        {"1/31/2009", "1/31/2009"},
        {"12/31/200", "12/31/200"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(DayFirstDate(in), out) << in;
    }
}

TEST(GetDocumentProperty, RewritesOnlyTheThreeDates)
{
    DocumentData d;
    // Every property holds the same date-time text, so only the rewrite can make two results
    // differ.
    d.properties.fill(std::string("12/31/2009 23:59:59"));
    // Numbers 3, 4 and 6 are dates and are turned day-first; 1, 2 and 5 come back as stored.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "12/31/2009 23:59:59"}, {2, "12/31/2009 23:59:59"}, {3, "31.12.2009 23:59:59"},
        {4, "31.12.2009 23:59:59"}, {5, "12/31/2009 23:59:59"}, {6, "31.12.2009 23:59:59"},
    };
    for (const auto& [number, expected] : cases) {
        std::string text = "old";
        EXPECT_TRUE(GetDocumentProperty(&d, number, text)) << number;
        EXPECT_EQ(text, expected) << number;
    }
}

TEST(GetDocumentProperty, FailureLeavesTheTextUnchanged)
{
    DocumentData d;
    d.properties = {"u", "t", std::nullopt, "03/07/2010", "1", "03/07/2010 14:05:09"};
    // Only numbers 1 to 6 are valid; anything else fails without touching the output.
    for (int number : {0, 7, -1, 1000}) {
        std::string text = "keep";
        EXPECT_FALSE(GetDocumentProperty(&d, number, text)) << number;
        EXPECT_EQ(text, "keep") << number;
    }
    std::string text = "keep";
    // Property 3 holds std::nullopt, standing for a read that failed.
    EXPECT_FALSE(GetDocumentProperty(&d, 3, text));  // read failed
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(GetDocumentProperty(nullptr, 1, text));
    EXPECT_EQ(text, "keep");
    // An empty value is a value.
    d.properties[1] = "";
    EXPECT_TRUE(GetDocumentProperty(&d, 2, text));
    EXPECT_EQ(text, "");
}

TEST(GetDocumentProperty, LongValuesAreFittedBeforeTheDateRewrite)
{
    DocumentData d;
    // The 1000 bytes do not fit in 999 bytes of room, and ä straddles the limit, so it is dropped
    // and 998 bytes remain.
    d.properties[0] = std::string(998, 'u') + kAe;  // 1000 bytes
    // The 2010 bytes are first fitted to 999; the date rewrite keeps the length, so 10 date bytes
    // plus 989 'x' result.
    d.properties[5] = "12/31/2009" + std::string(2000, 'x');
    std::string text;
    ASSERT_TRUE(GetDocumentProperty(&d, 1, text));
    EXPECT_EQ(text, std::string(998, 'u'));
    ASSERT_TRUE(GetDocumentProperty(&d, 6, text));
    EXPECT_EQ(text, "31.12.2009" + std::string(989, 'x'));
}

// ---- links and images ----------------------------------------------------

TEST(ImageText, AddressSizeWidthHeight)
{
    // The format is address, then size, width and height in the bracket with the German labels.
    EXPECT_EQ(ImageText("logo.gif", "1234", 120, 60),
              "logo.gif [Größe=1234 Byte, Breite=120, Höhe=60]");
    // An empty size leaves nothing between "=" and " Byte".
    EXPECT_EQ(ImageText("x.png", "", 0, 0), "x.png [Größe= Byte, Breite=0, Höhe=0]");
    // Widths and heights are printed as given, negative or at the int maximum.
    EXPECT_EQ(ImageText("y.png", "7", -1, 2147483647),
              "y.png [Größe=7 Byte, Breite=-1, Höhe=2147483647]");
}

TEST(CollectLinks, KeepsTextAnswersThatAreNotEmptyInDocumentOrder)
{
    DocumentData d;
    // Unreadable (std::nullopt) and empty entries are skipped, duplicates stay, and the 1500-byte
    // link is fitted to a 1024-byte buffer, giving 1023 bytes.
    d.links = std::vector<std::optional<std::string>>{
        "file:///C:/Seiten/hilfe.htm", std::nullopt,          "", "b.htm",
        "file:///C:/Seiten/hilfe.htm", std::string(1500, 'l')};
    // New links are appended, so "before" stays first.
    Strings list{"before"};
    EXPECT_TRUE(CollectLinks(d, list));
    EXPECT_EQ(list, (Strings{"before", "file:///C:/Seiten/hilfe.htm", "b.htm",
                             "file:///C:/Seiten/hilfe.htm", std::string(1023, 'l')}));

    DocumentData none;  // the links cannot be enumerated
    Strings empty;
    // A list that cannot be enumerated still counts as success, with nothing added.
    EXPECT_TRUE(CollectLinks(none, empty));
    EXPECT_TRUE(empty.empty());
}

TEST(CollectImages, OneTextPerImageWithAnAddress)
{
    DocumentData d;
    // Address and size are each fitted to 1023 bytes before ImageText joins them, so the last text
    // is longer than 1023 bytes.
    d.images = std::vector<ImageData>{
        {"logo.gif", "1234", 120, 60}, {"", "99", 1, 1},  // no address: left out
        {"logo.gif", "1234", 120, 60},                    // duplicates stay
        {"unread.png", "", 0, 0},      {std::string(1030, 's'), std::string(1030, '9'), 3, 4},
    };
    Strings list;
    EXPECT_TRUE(CollectImages(d, list));
    EXPECT_EQ(list, (Strings{
                        "logo.gif [Größe=1234 Byte, Breite=120, Höhe=60]",
                        "logo.gif [Größe=1234 Byte, Breite=120, Höhe=60]",
                        "unread.png [Größe= Byte, Breite=0, Höhe=0]",
                        std::string(1023, 's') + " [Größe=" + std::string(1023, '9') +
                            " Byte, Breite=3, Höhe=4]",
                    }));

    DocumentData none;
    Strings empty;
    EXPECT_TRUE(CollectImages(none, empty));
    EXPECT_TRUE(empty.empty());
}

// ---- the walk ------------------------------------------------------------

TEST(CollectPageRecords, PlainPageGivesOneRecordFromItsDocument)
{
    PageData page;
    page.document = Document("file:///C:/Seiten/start.htm", "Start");
    page.document.links->push_back("file:///C:/Seiten/hilfe.htm");
    page.document.images->push_back({"logo.gif", "1234", 120, 60});
    page.windowName = "";
    // An empty frames vector means the page has no frames, so its one record comes from the top
    // document and the window name.
    page.frames.emplace();

    std::vector<PageRecord> records;
    ASSERT_TRUE(CollectPageRecords(&page, records));
    ASSERT_EQ(records.size(), 1u);
    PageRecord expected;
    expected.m_strName = "";
    expected.m_strUrl = "file:///C:/Seiten/start.htm";
    expected.m_strDocTitle = "Start";
    // Both dates and the date-time are stored month-first and come out day-first.
    expected.m_strModifiedDate = "07.03.2010";
    expected.m_strUpdatedDate = "08.03.2010";
    expected.m_strFileSize = "5120";
    expected.m_strLastModified = "07.03.2010 14:05:09";
    expected.m_arrLinks = {"file:///C:/Seiten/hilfe.htm"};
    expected.m_arrImages = {"logo.gif [Größe=1234 Byte, Breite=120, Höhe=60]"};
    EXPECT_EQ(records[0], expected);
}

TEST(CollectPageRecords, OneIframeIsDescribedByThePageItself)
{
    PageData page;
    page.document = Document("top.htm", "Oben");
    page.windowName = "haupt";
    // With a single frame, the record still describes the top document and window; the frame is
    // not read into it.
    page.frames = std::vector<std::optional<WindowData>>{Frame("innen", "inner.htm")};
    std::vector<PageRecord> records;
    ASSERT_TRUE(CollectPageRecords(&page, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_strName, "haupt");
    EXPECT_EQ(records[0].m_strUrl, "top.htm");
    EXPECT_EQ(records[0].m_strDocTitle, "Oben");
}

TEST(CollectPageRecords, FramesetGivesOneRecordPerFrameAndNoneForTheTop)
{
    PageData page;
    page.document = Document("top.htm", "Oben");
    page.windowName = "";
    // With three frames, each one gives a record in order with its own name and document, and the
    // top document gives none.
    page.frames = std::vector<std::optional<WindowData>>{
        Frame("links", "l.htm"), Frame("", "m.htm"), Frame("rechts", "r.htm")};
    // Only the third frame gets a link, to show links are read per frame.
    page.frames->at(2)->document->links->push_back("x.htm");

    std::vector<PageRecord> records;
    ASSERT_TRUE(CollectPageRecords(&page, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].m_strName, "links");
    EXPECT_EQ(records[0].m_strUrl, "l.htm");
    EXPECT_EQ(records[0].m_strDocTitle, "Titel links");
    EXPECT_EQ(records[1].m_strName, "");
    EXPECT_EQ(records[1].m_strUrl, "m.htm");
    EXPECT_EQ(records[2].m_strName, "rechts");
    EXPECT_EQ(records[2].m_strModifiedDate, "07.03.2010");
    EXPECT_EQ(records[2].m_arrLinks, (Strings{"x.htm"}));
    for (const PageRecord& r : records) {
        EXPECT_NE(r.m_strUrl, "top.htm");
        EXPECT_NE(r.m_strDocTitle, "Oben");
    }
}

TEST(CollectPageRecords, NothingToReadGivesNoRecords)
{
    std::vector<PageRecord> records;
    // A null page fails with no records.
    EXPECT_FALSE(CollectPageRecords(nullptr, records));
    EXPECT_TRUE(records.empty());

    // A default PageData has frames unset, so the frame count cannot be read and the walk fails
    // before writing any record.
    PageData page;  // frames collection not readable
    page.document = Document("a", "b");
    page.windowName = "";
    EXPECT_FALSE(CollectPageRecords(&page, records));
    EXPECT_TRUE(records.empty());
}

TEST(CollectPageRecords, FailuresEndTheWalkAfterTheCurrentFrame)
{
    struct Case {
        const char* what;
        std::function<void(PageData&)> damage;
        // The frame whose read failed still adds its record, then the walk stops: a failure in the
        // second frame leaves 2.
        std::size_t records;  // gathered before the walk ended
    };
    const std::vector<Case> cases = {
        {"second frame no window", [](PageData& p) { p.frames->at(1).reset(); }, 2},
        {"first frame no document", [](PageData& p) { p.frames->at(0)->document.reset(); }, 1},
        {"second frame name unreadable", [](PageData& p) { p.frames->at(1)->name.reset(); }, 2},
        {"third frame property unreadable",
         [](PageData& p) { p.frames->at(2)->document->properties[4].reset(); }, 3},
    };
    for (const Case& c : cases) {
        PageData page;
        page.document = Document("top.htm", "Oben");
        page.windowName = "";
        page.frames = std::vector<std::optional<WindowData>>{
            Frame("a", "a.htm"), Frame("b", "b.htm"), Frame("c", "c.htm")};
        c.damage(page);
        std::vector<PageRecord> records;
        EXPECT_FALSE(CollectPageRecords(&page, records)) << c.what;
        EXPECT_EQ(records.size(), c.records) << c.what;
    }
}

TEST(CollectPageRecords, UnreadablePartsOfAFrameLeaveTheirFieldsEmpty)
{
    PageData page;
    page.windowName = "";
    page.frames = std::vector<std::optional<WindowData>>{Frame("a", "a.htm"), Frame("b", "b.htm")};
    // With no document in the first frame, its record holds only the name and the walk ends before
    // the second frame.
    page.frames->at(0)->document.reset();
    page.frames->at(1)->document->properties[1].reset();
    std::vector<PageRecord> records;
    EXPECT_FALSE(CollectPageRecords(&page, records));
    ASSERT_EQ(records.size(), 1u);
    // The name is still read; the record has nothing else.
    PageRecord expected;
    expected.m_strName = "a";
    EXPECT_EQ(records[0], expected);

    // A property that cannot be read: its field stays empty, the rest is filled.
    page.frames->at(0) = Frame("a", "a.htm");
    records.clear();
    EXPECT_FALSE(CollectPageRecords(&page, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].m_strUrl, "b.htm");
    // The unreadable title stays empty while the other fields are still filled.
    EXPECT_EQ(records[1].m_strDocTitle, "");
    EXPECT_EQ(records[1].m_strLastModified, "07.03.2010 14:05:09");
}

TEST(CollectPageRecords, TopDocumentFailures)
{
    struct Case {
        const char* what;
        std::function<void(PageData&)> damage;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"window name unreadable", [](PageData& p) { p.windowName.reset(); }, false},
        {"title unreadable", [](PageData& p) { p.document.properties[1].reset(); }, false},
        {"size unreadable", [](PageData& p) { p.document.properties[4].reset(); }, false},
        {"links not enumerable", [](PageData& p) { p.document.links.reset(); }, true},
        {"images not enumerable", [](PageData& p) { p.document.images.reset(); }, true},
    };
    for (const Case& c : cases) {
        PageData page;
        page.document = Document("top.htm", "Oben");
        page.windowName = "w";
        page.frames.emplace();
        c.damage(page);
        std::vector<PageRecord> records;
        EXPECT_EQ(CollectPageRecords(&page, records), c.ok) << c.what;
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].m_strUrl, "top.htm") << c.what;
    }
}

TEST(CollectPageRecords, LongNamesAreFittedToTheirBuffer)
{
    PageData page;
    page.document = Document("u", "t");
    // The name buffer evidently holds 1000 bytes, so € crosses the 999-byte room and is dropped.
    page.windowName = std::string(997, 'n') + kEuro;  // 1000 bytes
    page.frames.emplace();
    std::vector<PageRecord> records;
    ASSERT_TRUE(CollectPageRecords(&page, records));
    EXPECT_EQ(records[0].m_strName, std::string(997, 'n'));
}

}  // namespace
}  // namespace brevola
