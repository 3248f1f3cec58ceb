/*
 * Checks that window geometry stored in the "Explorer" section of the profile reaches window
 * creation unchanged, and that missing or partial values leave position or size to the system. It
 * also checks that closing the main frame stores the split ratio, the normal rectangle, the
 * maximise flag and the address history before any window is destroyed. IniFiles from the test
 * support gives each test a settings object whose profile the test writes with WriteProfile and
 * reads back as text with Profile(). PlacementTracker is fed geometry and state events in order,
 * and the tests check which rectangle still counts as the normal one. FakeFrame records every call
 * the close makes, so the tests can check the order of the calls and what the profile held when
 * the bars were destroyed.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/AddressHistory.h"
#include "ui/WindowPlacement.h"

namespace brevola {
namespace {

using test::IniFiles;

TEST(WindowPlacement, EmptyProfileLetsTheSystemChoose)
{
    // No profile text is written, so every key is missing.
    IniFiles files(false);
    const WindowRect r = ReadWindowRect(files.settings, "Explorer");
    EXPECT_EQ(r.left, kUseDefault);
    EXPECT_EQ(r.top, kUseDefault);
    EXPECT_EQ(r.Width(), kUseDefault);  // wrapping gives CX back
    EXPECT_EQ(r.Height(), kUseDefault);
    const CreationGeometry g = ReadCreationGeometry(files.settings);
    // All four optional fields are empty, which leaves both position and size to the system.
    EXPECT_FALSE(g.x || g.y || g.width || g.height);
}

TEST(WindowPlacement, StoredValuesAreUsedUnchanged)
{
    IniFiles files(false);
    files.WriteProfile("[Explorer]\nX=-3000\nY=5000\nCX=640\nCY=480\n");
    const WindowRect r = ReadWindowRect(files.settings, "Explorer");
    // The rectangle holds right and bottom edges, not sizes: X=-3000 plus CX=640 gives right
    // -2360, and Y=5000 plus CY=480 gives bottom 5480. Width() and Height() give CX and CY back.
    EXPECT_EQ(r, (WindowRect{-3000, 5000, -2360, 5480}));
    const CreationGeometry g = GeometryFromRect(r);
    EXPECT_EQ(g.x, -3000);  // off screen: not corrected
    EXPECT_EQ(g.y, 5000);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
}

// A position needs both X and Y, and a size needs both CX and CY with each above zero. X alone, CX
// alone, CX=0 or CX=-5 drops that half and keeps the other half.
TEST(WindowPlacement, PartialValues)
{
    struct Row {
        const char* profile;
        bool position;
        bool size;
    };
    const Row rows[] = {
        {"[Explorer]\nX=10\nY=20\n", true, false},
        {"[Explorer]\nCX=300\nCY=200\n", false, true},
        {"[Explorer]\nX=10\nCX=300\nCY=200\n", false, true},
        {"[Explorer]\nX=10\nY=20\nCX=300\n", true, false},
        {"[Explorer]\nX=10\nY=20\nCX=0\nCY=200\n", true, false},
        {"[Explorer]\nX=10\nY=20\nCX=-5\nCY=200\n", true, false},
    };
    // Each row gets its own IniFiles so that no row sees another row's profile, and SCOPED_TRACE
    // names the profile of any row that fails.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profile);
        IniFiles files(false);
        files.WriteProfile(row.profile);
        const CreationGeometry g = ReadCreationGeometry(files.settings);
        EXPECT_EQ(g.x.has_value(), row.position);
        EXPECT_EQ(g.y.has_value(), row.position);
        EXPECT_EQ(g.width.has_value(), row.size);
        EXPECT_EQ(g.height.has_value(), row.size);
    }
}

TEST(WindowPlacement, SaveWritesNormalRectAndMaximize)
{
    IniFiles files(false);
    SaveWindowPlacement(files.settings, "Explorer",
                        WindowPlacementInfo{WindowRect{100, 50, 900, 650}, true});
    // The rectangle {100,50,900,650} is stored as X=100, Y=50, CX=900-100=800 and CY=650-50=600,
    // followed by Maximize=1. Reading it back rebuilds the same edges.
    EXPECT_EQ(files.Profile(), "[Explorer]\nX=100\nY=50\nCX=800\nCY=600\nMaximize=1\n");
    const WindowRect back = ReadWindowRect(files.settings, "Explorer");
    EXPECT_EQ(back, (WindowRect{100, 50, 900, 650}));

    // With no placement, nothing is written and the profile text stays as it was.
    SaveWindowPlacement(files.settings, "Explorer", std::nullopt);  // query failed
    EXPECT_EQ(files.Profile(), "[Explorer]\nX=100\nY=50\nCX=800\nCY=600\nMaximize=1\n");
}

TEST(PlacementTracker, KeepsTheRestoredRectangle)
{
    PlacementTracker t;
    // Before SetInitial there is no placement to store.
    EXPECT_EQ(t.Placement(), std::nullopt);
    t.SetInitial(WindowRect{10, 20, 410, 320});
    // While the window is in its normal state, each geometry event given as x, y, width and height
    // replaces the normal rectangle: (30,40,500,300) becomes {30,40,530,340}.
    t.OnGeometry(30, 40, 500, 300);
    t.OnState(true, false);
    t.OnGeometry(0, 0, 1920, 1080);  // maximised: not the normal rectangle
    auto p = t.Placement();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->normal, (WindowRect{30, 40, 530, 340}));
    EXPECT_TRUE(p->maximized);

    // Going by the test's own comments, the first OnState argument is maximised and the second is
    // minimised. When the window is minimised, maximized reads false and the normal rectangle is
    // still the one taken before maximising.
    t.OnState(true, true);  // minimised from maximised
    t.OnGeometry(0, 0, 1, 1);
    p = t.Placement();
    EXPECT_EQ(p->normal, (WindowRect{30, 40, 530, 340}));
    EXPECT_FALSE(p->maximized);

    // Back in the normal state, geometry counts again: (35,45,500,300) gives {35,45,535,345}.
    t.OnState(false, false);
    t.OnGeometry(35, 45, 500, 300);
    EXPECT_EQ(t.Placement()->normal, (WindowRect{35, 45, 535, 345}));
    // The third argument, full screen in the test's comment, also keeps later geometry out of the
    // normal rectangle.
    t.OnState(false, false, true);  // full screen
    t.OnGeometry(0, 0, 1920, 1080);
    EXPECT_EQ(t.Placement()->normal, (WindowRect{35, 45, 535, 345}));
}

// Each overridden method appends its name to calls. The vector is mutable because the const query
// methods log too.
class FakeFrame : public IFrameClose {
public:
    FakeFrame(const Settings& s, bool twoPanes)
        : m_settings(s),
          m_twoPanes(twoPanes)
    {
    }
    // With one pane, the close asks for no column widths and writes no Teiler, as the one-pane
    // test's call list shows.
    bool TwoPanes() const override { return m_twoPanes; }
    void GetColumnWidths(int& w0, int& w1) const override
    {
        calls.push_back("widths");
        // Of the 800 pixels in total, 300 is 37.50 percent, which is the Teiler value the tests
        // expect.
        w0 = 300;
        w1 = 500;
    }
    std::optional<WindowPlacementInfo> GetWindowPlacement() const override
    {
        calls.push_back("placement");
        return placement;
    }
    const AddressHistory* GetAddressBar() const override
    {
        calls.push_back("bar");
        return bar;
    }
    // "-" stands for a key that is missing at that moment.
    void DestroyTopBars() override
    {
        // Everything is stored before the first window goes.
        calls.push_back("destroy bars: " + m_settings.GetProfileString("Explorer", "Teiler", "-") +
                        " " + m_settings.GetProfileString("Explorer", "X", "-") + " " +
                        m_settings.GetProfileString("Adressen", "Count", "-"));
    }
    void DestroyFrame() override { calls.push_back("destroy frame"); }

    // These are left at nullopt and nullptr unless a test sets them, so by default the close gets
    // neither a placement nor an address bar.
    std::optional<WindowPlacementInfo> placement;
    const AddressHistory* bar = nullptr;
    mutable std::vector<std::string> calls;

private:
    const Settings& m_settings;
    bool m_twoPanes;
};

TEST(CloseMainFrame, TwoPanesStoreRatioPlacementAndAddressesThenDestroy)
{
    IniFiles files(false);
    AddressHistory history;
    history.SetAddresses({"a.htm"});
    FakeFrame frame(files.settings, true);
    frame.placement = WindowPlacementInfo{WindowRect{1, 2, 3, 4}, false};
    frame.bar = &history;
    CloseMainFrame(files.settings, frame);
    // "37.50 1 1" shows that Teiler, X and Count were already stored when the bars were destroyed.
    // The rectangle {1,2,3,4} gives CX=2 and CY=2.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"widths", "placement", "bar",
                                                     "destroy bars: 37.50 1 1", "destroy frame"}));
    EXPECT_EQ(files.Profile(),
              "[Explorer]\nTeiler=37.50\nX=1\nY=2\nCX=2\nCY=2\nMaximize=0\n"
              "[Adressen]\nCount=1\n0=a.htm\n");
}

TEST(CloseMainFrame, OnePaneWithoutBarOrPlacementStillCloses)
{
    IniFiles files(false);
    const std::string stored = "[Adressen]\nCount=1\n0=alt\n";
    files.WriteProfile(stored);
    FakeFrame frame(files.settings, false);
    CloseMainFrame(files.settings, frame);
    // There is no "widths" call with one pane. Teiler and X stay missing, and the Count already
    // stored is left alone, so the profile bytes do not change.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"placement", "bar", "destroy bars: - - 1",
                                                     "destroy frame"}));
    EXPECT_EQ(files.Profile(), stored);
}

// What the close stored before it wrote everything at once: each value on
// its own, in the close's order. The one rewrite must give the same bytes.
void StoreOneByOne(const Settings& settings, bool twoPanes, const WindowPlacementInfo& placement,
                   const AddressHistory& history)
{
    if (twoPanes)
        settings.WriteProfileString("Explorer", "Teiler", "37.50");
    const WindowRect& r = placement.normal;
    settings.WriteProfileInt("Explorer", "X", r.left);
    settings.WriteProfileInt("Explorer", "Y", r.top);
    settings.WriteProfileInt("Explorer", "CX", r.Width());
    settings.WriteProfileInt("Explorer", "CY", r.Height());
    settings.WriteProfileInt("Explorer", "Maximize", placement.maximized ? 1 : 0);
    // Each numbered entry below the old Count is written without a value before the new Count and
    // the new entries are written.
    const int old = settings.GetProfileInt("Adressen", "Count", 0);
    for (int i = 0; i < old; ++i)
        settings.WriteProfileString("Adressen", std::to_string(i), std::nullopt);
    settings.WriteProfileInt("Adressen", "Count", static_cast<int>(history.GetCount()));
    for (std::size_t j = 0; j < history.GetCount(); ++j)
        settings.WriteProfileString("Adressen", std::to_string(j), history.Entries()[j]);
}

TEST(CloseMainFrame, OneRewriteGivesWhatSingleWritesGave)
{
    // The profiles cover CRLF line ends, a comment line, unordered and extra keys, lower-case and
    // upper-case names, a file with no final newline and a repeated section name. Each profile is
    // tried with one and with two panes and compared byte for byte.
    const std::string profiles[] = {
        "",
        "[Explorer]\r\nX=5\r\n; kept\r\n\r\n[Adressen]\r\nCount=3\r\n0=b\r\n2=c\r\n1=a\r\nx=y\r\n",
        "[adressen]\nCOUNT=1\n0=alt\n[Explorer]\nteiler=12.00\nMaximize=1\n[Other]\nk=v",
        "[Adressen]\nCount=2\n0=z\n1=y\n[Adressen]\n0=second section stays\n",
    };
    for (const std::string& stored : profiles) {
        for (bool twoPanes : {false, true}) {
            SCOPED_TRACE(stored + (twoPanes ? " two panes" : " one pane"));
            AddressHistory history;
            history.SetAddresses({"http://b/", "a.htm", "C.htm"});
            WindowPlacementInfo placement{WindowRect{10, 20, 810, 620}, true};

            IniFiles expected(false);
            expected.WriteProfile(stored);
            StoreOneByOne(expected.settings, twoPanes, placement, history);

            IniFiles files(false);
            files.WriteProfile(stored);
            FakeFrame frame(files.settings, twoPanes);
            frame.placement = placement;
            frame.bar = &history;
            EXPECT_TRUE(CloseMainFrame(files.settings, frame));
            EXPECT_EQ(files.Profile(), expected.Profile());
        }
    }
}

TEST(CloseMainFrame, UnchangedStateLeavesTheProfileUntouched)
{
    IniFiles files(false);
    files.WriteProfile(
        "[Explorer]\nTeiler=37.50\nX=1\nY=2\nCX=2\nCY=2\nMaximize=0\n"
        "[Adressen]\nCount=2\n0=a.htm\n1=b.htm\n");
    // A rewrite would show up as a different inode or a different modification time, which is
    // compared down to the nanosecond.
    struct stat before {};
    ASSERT_EQ(stat(files.ProfilePath().c_str(), &before), 0);
    AddressHistory history;
    // The history is loaded from the same profile, so it counts as unchanged.
    history.LoadAddresses(files.settings);
    FakeFrame frame(files.settings, true);
    frame.placement = WindowPlacementInfo{WindowRect{1, 2, 3, 4}, false};
    frame.bar = &history;
    EXPECT_TRUE(CloseMainFrame(files.settings, frame));
    struct stat after {};
    ASSERT_EQ(stat(files.ProfilePath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A list the user did not change is not stored at close: what another
// instance stored meanwhile stays. A changed list replaces it.
TEST(CloseMainFrame, HistoryIsStoredOnlyWhenChanged)
{
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        IniFiles files(false);
        files.WriteProfile("[Adressen]\nCount=1\n0=a.htm\n");
        AddressHistory history;
        history.LoadAddresses(files.settings);
        // Only the changed history replaces entry 0, which the other instance writes next. The
        // unchanged one leaves "other.htm" in place.
        if (changed)
            history.AddAddress("b.htm");
        // The other instance's close.
        ASSERT_TRUE(files.settings.WriteProfileString("Adressen", "0", "other.htm"));
        FakeFrame frame(files.settings, false);
        frame.placement = WindowPlacementInfo{WindowRect{1, 2, 3, 4}, false};
        frame.bar = &history;
        EXPECT_TRUE(CloseMainFrame(files.settings, frame));
        AddressHistory stored;
        stored.LoadAddresses(files.settings);
        const std::vector<std::string> expected = changed
                                                      ? std::vector<std::string>{"a.htm", "b.htm"}
                                                      : std::vector<std::string>{"other.htm"};
        EXPECT_EQ(stored.Entries(), expected);
    }
}

TEST(CloseMainFrame, ProfileThatCannotBeWrittenIsReportedAndTheWindowStillCloses)
{
    IniFiles files(false);
    // The profile's directory does not exist: nothing can be written.
    files.settings.m_pszProfileName = files.dir.file("missing/profile.ini");
    AddressHistory history;
    history.SetAddresses({"a.htm"});
    FakeFrame frame(files.settings, true);
    frame.placement = WindowPlacementInfo{WindowRect{1, 2, 3, 4}, false};
    frame.bar = &history;
    // The close returns false, still destroys the frame last, and prints the profile path together
    // with the system's error text on stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CloseMainFrame(files.settings, frame));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frame.calls.back(), "destroy frame");
    EXPECT_NE(err.find(files.dir.file("missing/profile.ini")), std::string::npos) << err;
    EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
}

}  // namespace
}  // namespace brevola
