// Which pages may carry out actions: origins of addresses, the
// "VertrauteHerkunft" list, start pages (with and without an origin),
// local pages, redirects, and the text shown for a refused action.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BrowseTestSupport.h"
#include "browse/TrustedOrigins.h"

namespace brevola {
namespace {

TEST(Origins, Table)
{
    struct Row {
        const char* uri;
        std::optional<std::string> origin;
    };
    const Row rows[] = {
        {"http://example.invalid/a/b.htm?x#y", "http://example.invalid"},
        {"HTTP://Example.INVALID/A", "http://example.invalid"},
        {"https://example.invalid:443/", "https://example.invalid"},
        {"http://example.invalid:80", "http://example.invalid"},
        {"http://example.invalid:443/", "http://example.invalid:443"},
        {"https://example.invalid:8443/x", "https://example.invalid:8443"},
        {"https://example.invalid:08443/x", "https://example.invalid:8443"},
        {"http://127.0.0.1:8080/seite.htm", "http://127.0.0.1:8080"},
        {"http://user:secret@example.invalid:81/", "http://example.invalid:81"},
        {"http://[::1]:8080/x", "http://[::1]:8080"},
        {"http://[::1]/x", "http://[::1]"},
        {"http://example.invalid?q", "http://example.invalid"},
        {"ftp://Files.example.invalid/", "ftp://files.example.invalid"},
        {"http://example.invalid:/", "http://example.invalid"},
        // No host, or no origin at all.
        {"file:///home/kiosk/start.htm", std::nullopt},
        {"data:text/html,<p>x</p>", std::nullopt},
        {"about:blank", std::nullopt},
        {"prog:Editor", std::nullopt},
        {"http:///x", std::nullopt},
        {"http://example.invalid:8o/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"", std::nullopt},
        {"://example.invalid/", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.uri);
        EXPECT_EQ(OriginOf(row.uri), row.origin);
    }
}

TEST(LocalFiles, Table)
{
    for (const char* uri : {"file:///home/kiosk/start.htm", "FILE:///x", "file://localhost/x",
                            "file://LocalHost/x", "file:/x"})
        EXPECT_TRUE(IsLocalFileAddress(uri)) << uri;
    for (const char* uri : {"file://server/share/x.htm", "file://", "file:x",
                            "file:", "http://localhost/x", "data:,file:///x", ""})
        EXPECT_FALSE(IsLocalFileAddress(uri)) << uri;
}

TEST(TrustLists, ParseTheSetting)
{
    struct Row {
        const char* value;
        bool anyPage;
        std::vector<std::string> origins;
    };
    const Row rows[] = {
        {"", false, {}},
        {"*", true, {}},
        {" * | http://a.example ", true, {"http://a.example"}},
        {"http://A.Example/|https://b.example:8443//|",
         false,
         {"http://a.example", "https://b.example:8443"}},
        {"||\t|", false, {}},
        // Default ports as WebKit reports them.
        {"http://a.example:80|https://a.example:443",
         false,
         {"http://a.example", "https://a.example"}},
        // Twice the same origin: once.
        {"http://a.example|HTTP://A.EXAMPLE/", false, {"http://a.example"}},
        // Not origins: a path, no scheme, no host, a file: or data: page.
        {"http://a.example/kiosk/|a.example|http://|file:///x|data:,x|*x", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const TrustList list = ParseTrustList(row.value);
        EXPECT_EQ(list.anyPage, row.anyPage);
        EXPECT_EQ(list.origins, row.origins);
    }
}

class TrustSettingTest : public test::BrowseFilesTest {};

TEST_F(TrustSettingTest, SettingsFileFirstThenProfile)
{
    Settings s = WriteSettingsFiles("[Allgemein]\nVertrauteHerkunft=http://a.example\n",
                                    "[Allgemein]\nVertrauteHerkunft=http://b.example\n");
    EXPECT_EQ(ReadTrustList(s).origins, std::vector<std::string>{"http://a.example"});
    // Empty (or absent) in the settings file: the profile file's value.
    s = WriteSettingsFiles("[Allgemein]\nVertrauteHerkunft=\n",
                           "[allgemein]\nvertrauteherkunft=http://b.example\n");
    EXPECT_EQ(ReadTrustList(s).origins, std::vector<std::string>{"http://b.example"});
    s = WriteSettingsFiles("[Allgemein]\nDarstellung=0\n", "[Allgemein]\nVertrauteHerkunft=*\n");
    EXPECT_TRUE(ReadTrustList(s).anyPage);
    // Without a settings file, the profile file's.
    s = WriteSettingsFiles(std::nullopt, "[Allgemein]\nVertrauteHerkunft=http://c.example\n");
    EXPECT_EQ(ReadTrustList(s).origins, std::vector<std::string>{"http://c.example"});
    s = WriteSettingsFiles("", "");
    const TrustList none = ReadTrustList(s);
    EXPECT_FALSE(none.anyPage);
    EXPECT_TRUE(none.origins.empty());
}

struct PageRow {
    const char* name;
    const char* page;                     // the page shown ("" : Brevola itself)
    std::vector<std::string> startPages;  // as requested and as loaded
    const char* setting;                  // "VertrauteHerkunft"
    bool trusted;
};

void PrintTo(const PageRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::string kDataStart = "data:text/html,%3Ca%20href=prog:x%3Ex%3C/a%3E";

const PageRow kPageRows[] = {
    {"Brevola itself", "", {}, "", true},
    {"local page", "file:///home/kiosk/start.htm", {}, "", true},
    {"local page of localhost", "file://localhost/srv/x.htm", {}, "", true},
    {"file page of another host", "file://server/share/x.htm", {}, "", false},
    {"remote page", "http://example.invalid/x.htm", {}, "", false},
    {"remote page with local start page",
     "http://example.invalid/x.htm",
     {"file:///home/kiosk/start.htm"},
     "",
     false},
    {"data page", "data:text/html,x", {}, "", false},
    {"blank page", "about:blank", {}, "", false},
    {"blank page as start page", "about:blank", {"about:blank"}, "", true},
    // Start pages and their origins.
    {"start page itself",
     "http://intranet.example/start.htm",
     {"http://intranet.example/start.htm"},
     "",
     true},
    {"other page of the start page's origin",
     "http://intranet.example:80/a/b.htm?c",
     {"http://intranet.example/start.htm"},
     "",
     true},
    {"other port than the start page",
     "http://intranet.example:8080/",
     {"http://intranet.example/start.htm"},
     "",
     false},
    {"other scheme than the start page",
     "https://intranet.example/",
     {"http://intranet.example/start.htm"},
     "",
     false},
    {"start page after a redirect",
     "https://intranet.example/login",
     {"http://intranet.example/", "https://intranet.example/login"},
     "",
     true},
    {"second start page",
     "http://rechts.example/r.htm",
     {"file:///home/kiosk/l.htm", "http://rechts.example/"},
     "",
     true},
    {"data start page trusts itself", kDataStart.c_str(), {kDataStart}, "", true},
    {"data start page trusts no other data page", "data:text/html,x", {kDataStart}, "", false},
    {"data start page trusts no remote page", "http://example.invalid/", {kDataStart}, "", false},
    // The setting.
    {"listed origin", "http://127.0.0.1:8765/seite.htm", {}, "http://127.0.0.1:8765", true},
    {"listed with trailing slash and capitals",
     "https://kiosk.example/a",
     {},
     "HTTPS://Kiosk.Example/",
     true},
    {"listed among others",
     "https://kiosk.example/a",
     {},
     "http://x.example | https://kiosk.example:443 |",
     true},
    {"listed, other port", "http://127.0.0.1:8766/seite.htm", {}, "http://127.0.0.1:8765", false},
    {"listed, other scheme", "https://127.0.0.1:8765/", {}, "http://127.0.0.1:8765", false},
    {"listed host is no prefix",
     "http://kiosk.example.evil.invalid/",
     {},
     "http://kiosk.example",
     false},
    {"listed with path never matches",
     "http://kiosk.example/kiosk/a.htm",
     {},
     "http://kiosk.example/kiosk",
     false},
    {"star trusts any page", "http://example.invalid/", {}, "*", true},
    {"star trusts data pages", "data:text/html,x", {}, "*", true},
    {"star trusts blank pages", "about:blank", {}, "http://a.example|*", true},
    {"user information does not count",
     "http://kiosk.example@evil.invalid/",
     {},
     "http://kiosk.example",
     false},
};

class TrustedPages : public ::testing::TestWithParam<PageRow> {};

TEST_P(TrustedPages, Decide)
{
    const PageRow& row = GetParam();
    StartPageSet startPages;
    for (const std::string& uri : row.startPages)
        startPages.Add(uri);
    EXPECT_EQ(IsTrustedPage(row.page, startPages, ParseTrustList(row.setting)), row.trusted);
    NavigationSource source;
    source.page = row.page;
    EXPECT_EQ(IsTrustedSource(source, startPages, ParseTrustList(row.setting)), row.trusted);
}

std::string RowName(const ::testing::TestParamInfo<PageRow>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, TrustedPages, ::testing::ValuesIn(kPageRows), RowName);

TEST(TrustedSources, RedirectsNeedTheRedirectingAddressTrusted)
{
    StartPageSet startPages;
    startPages.Add("file:///home/kiosk/start.htm");
    const TrustList list = ParseTrustList("http://intranet.example");
    auto trusted = [&](const char* page, const char* from) {
        NavigationSource s;
        s.page = page;
        s.redirectedFrom = from;
        return IsTrustedSource(s, startPages, list);
    };
    // A trusted page's load whose server redirects.
    EXPECT_TRUE(trusted("file:///home/kiosk/start.htm", "http://intranet.example/go"));
    EXPECT_FALSE(trusted("file:///home/kiosk/start.htm", "http://example.invalid/go"));
    // A foreign page's load redirected by a trusted server.
    EXPECT_FALSE(trusted("http://example.invalid/", "http://intranet.example/go"));
    // A load that Brevola started: the redirecting address alone decides.
    EXPECT_TRUE(trusted("", "http://intranet.example/go"));
    EXPECT_FALSE(trusted("", "http://example.invalid/go"));
    EXPECT_TRUE(trusted("", ""));
}

TEST(TrustedSources, OnlyLocalPages)
{
    StartPageSet none;
    EXPECT_TRUE(none.AllLocal());
    EXPECT_TRUE(TrustsOnlyLocalPages(none, ParseTrustList("")));
    // Entries that are no origins trust nothing.
    EXPECT_TRUE(TrustsOnlyLocalPages(none, ParseTrustList("a.example|http://a.example/x")));
    EXPECT_FALSE(TrustsOnlyLocalPages(none, ParseTrustList("http://a.example")));
    EXPECT_FALSE(TrustsOnlyLocalPages(none, ParseTrustList("*")));

    StartPageSet local;
    local.Add("file:///home/kiosk/links.htm");
    local.Add("file://localhost/home/kiosk/rechts.htm");
    local.Add("");
    EXPECT_TRUE(TrustsOnlyLocalPages(local, ParseTrustList("")));

    for (const std::string& other :
         {std::string("http://intranet.example/"), kDataStart, std::string("about:blank"),
          std::string("file://server/share/x.htm")}) {
        StartPageSet mixed;
        mixed.Add("file:///home/kiosk/links.htm");
        mixed.Add(other);
        EXPECT_FALSE(mixed.AllLocal()) << other;
        EXPECT_FALSE(TrustsOnlyLocalPages(mixed, ParseTrustList(""))) << other;
    }
}

TEST(NavigationAddresses, SameAsReported)
{
    // Asked for, as WebKit reports it.
    EXPECT_TRUE(SameNavigationAddress("http://example.invalid", "http://example.invalid/"));
    EXPECT_TRUE(SameNavigationAddress("HTTP://Example.Invalid/A", "http://example.invalid/A"));
    EXPECT_TRUE(SameNavigationAddress("prog:Büro Editor", "prog:B%C3%BCro%20Editor"));
    EXPECT_TRUE(SameNavigationAddress("file:///home/k/a b.htm", "file:///home/k/a%20b.htm"));
    EXPECT_TRUE(
        SameNavigationAddress("data:text/html,<p>x</p>", "data:text/html,%3Cp%3Ex%3C/p%3E"));
    EXPECT_TRUE(SameNavigationAddress("http://a.example/x?q#f", "http://a.example/x?q#f"));
    // Different addresses.
    EXPECT_FALSE(SameNavigationAddress("http://example.invalid/A", "http://example.invalid/a"));
    EXPECT_FALSE(SameNavigationAddress("prog:Editor", "prog:Editor2"));
    EXPECT_FALSE(SameNavigationAddress("http://a.example/", "https://a.example/"));
    EXPECT_FALSE(SameNavigationAddress("", "about:blank"));
}

TEST(RefusedActions, OneLineOfStatusText)
{
    EXPECT_EQ(RefusedActionText("prog:Editor"), "Aktion nicht erlaubt: prog:Editor");
    EXPECT_EQ(RefusedActionText("app:ok"), "Aktion nicht erlaubt: app:ok");
    EXPECT_EQ(RefusedActionText("prog:a\r\nb\tc"), "Aktion nicht erlaubt: prog:a  b c");

    const std::string longAddress = "data:text/html," + std::string(5000, 'x');
    const std::string text = RefusedActionText(longAddress);
    EXPECT_EQ(text, "Aktion nicht erlaubt: " + longAddress.substr(0, 200) + "...");

    // Never inside a character: "ü" is two bytes, the cut would fall
    // between them.
    const std::string umlauts = "prog:" + std::string(194, 'x') + "\xC3\xBC" + "yyy";
    EXPECT_EQ(RefusedActionText(umlauts),
              "Aktion nicht erlaubt: prog:" + std::string(194, 'x') + "...");
    const std::string exact = "prog:" + std::string(195, 'x');
    EXPECT_EQ(RefusedActionText(exact), "Aktion nicht erlaubt: " + exact);
}

}  // namespace
}  // namespace brevola
