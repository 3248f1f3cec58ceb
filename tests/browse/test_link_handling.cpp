// One path for every address: HandleLink logs it, DecideLink decides it,
// only the start of a program definition waits for the "Init" list, and
// the real launcher starts exactly what the decision names (observed
// through the recorder program).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BrowseTestSupport.h"
#include "DispatchTestSupport.h"
#include "browse/LinkDispatcher.h"
#include "support/AppParts.h"
#include "helpers/LauncherTestSupport.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;
using test::EventFrame;
using test::FileExists;
using test::NullPage;
using test::ReadRecord;
using test::WaitFor;

std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// $T: the test directory. rec.run there is a copy of the recorder; ".run"
// is on the extension list, so a link to it is a listed program.
constexpr const char* kSettings =
    "[Ext]\nExt=.pdf|.run\n"
    "[prog:Rec]\nProgramm=$T\\rec.run\nParameter=--record-to=$R \"a b\"\n"
    "Arbeitsverzeichnis=$T\\work\n"
    "[prog:Leer]\nFlags=1\nUser=bob\n";

class LinkHandlingTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        m_program = m_dir + "/rec.run";
        fs::copy_file(test::kRecorder, m_program);
        ASSERT_EQ(::chmod(m_program.c_str(), 0755), 0);
        fs::create_directory(m_dir + "/work");
        m_record = m_dir + "/record";
        // No foreground step: a start ends once its program runs.
        unsetenv("DISPLAY");
        m_app.m_strExeDir = m_dir + "/";
        m_app.m_strTempDir = "/tmp/";
        m_app.m_settings.m_strSettingsFile = SettingsPath();
        m_app.m_settings.m_pszProfileName = ProfilePath();
        std::ofstream(SettingsPath()) << T(kSettings);
        m_app.m_log.Open(m_dir + "/log.dat", "A1B2");
        m_launcher = std::make_unique<Launcher>(m_frame);
        m_dispatcher = std::make_unique<LinkDispatcher>(m_app.Context(), m_frame, *m_launcher);
    }
    void TearDown() override
    {
        m_app.m_bInitRunning = false;
        if (m_launcher) {
            EXPECT_TRUE(test::WaitIdle(*m_launcher));
        }
        m_dispatcher.reset();
        m_launcher.reset();
    }

    // Text with $T (the test directory) and $R (the record file) put in.
    std::string T(const std::string& text) const
    {
        return Replace(Replace(text, "$T", m_dir), "$R", m_record);
    }

    // Nothing was handed to the launcher: no worker runs, and a start made
    // afterwards is the only one whose program records anything.
    void ExpectNothingStarted()
    {
        EXPECT_EQ(m_launcher->RunningStarts(), 0);
        const std::string sentinel = m_dir + "/sentinel";
        m_launcher->Start(test::DirectWay(m_program, "--record-to=" + sentinel));
        EXPECT_TRUE(WaitFor([&] { return FileExists(sentinel); }));
        EXPECT_TRUE(test::WaitIdle(*m_launcher));
        EXPECT_FALSE(FileExists(m_record));
    }

    std::string m_program;
    std::string m_record;
    test::AppParts m_app;
    EventFrame m_frame;
    std::unique_ptr<Launcher> m_launcher;
    std::unique_ptr<LinkDispatcher> m_dispatcher;
    NullPage m_page;
};

NavigationSource FromPage(const std::string& page)
{
    NavigationSource source;
    source.page = page;
    return source;
}

struct Row {
    const char* name;
    const char* address;  // $T and $R as in the settings
    bool trusted;
    bool cancel;
    bool refused;
    std::vector<std::string> events;  // what the window is asked to do
    // The recorder's arguments after its own path, nullopt: nothing starts.
    std::optional<std::vector<std::string>> arguments;
    const char* directory;  // its working directory
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<std::string> kWait = {"wait", "endwait"};

const Row kRows[] = {
    {"definition", "PROG:Rec", true, true, false, kWait,
     std::vector<std::string>{"--record-to=$R", "a b"}, "$T/work"},
    {"definition named percent-encoded", "prog:%52ec", true, true, false, kWait,
     std::vector<std::string>{"--record-to=$R", "a b"}, "$T/work"},
    {"listed program with hash arguments",
     "file://$T/rec.run#--record-to=$R#x%20y",
     true,
     true,
     false,
     {},
     std::vector<std::string>{"--record-to=$R", "x", "y"},
     "$T"},
    {"listed program written with backslashes",
     "$T\\rec.run#--record-to=$R",
     true,
     true,
     false,
     {},
     std::vector<std::string>{"--record-to=$R"},
     "$T"},
    {"definition without program", "prog:Leer", true, true, false, {}, std::nullopt, ""},
    {"section that is not there", "prog:Nix", true, true, false, {}, std::nullopt, ""},
    {"close", "App:OK", true, true, false, {"close"}, std::nullopt, ""},
    {"other app text", "app:weiter", true, true, false, {}, std::nullopt, ""},
    {"web page loads",
     "https://example.invalid/seite.htm",
     true,
     false,
     false,
     {},
     std::nullopt,
     ""},
    {"unlisted file loads", "file://$T/work", true, false, false, {}, std::nullopt, ""},
    {"foreign page: definition", "prog:Rec", false, true, true, {}, std::nullopt, ""},
    {"foreign page: listed program",
     "file://$T/rec.run#--record-to=$R",
     false,
     true,
     true,
     {},
     std::nullopt,
     ""},
    {"foreign page: close", "app:ok", false, true, true, {}, std::nullopt, ""},
    {"foreign page: web address naming a local program",
     "http://example.invalid/rec.run#--record-to=$R",
     false,
     false,
     false,
     {},
     std::nullopt,
     ""},
};

class LinkHandlingTable : public LinkHandlingTest, public ::testing::WithParamInterface<Row> {};

TEST_P(LinkHandlingTable, AddressDecisionAndStart)
{
    const Row& row = GetParam();
    const std::string address = T(row.address);
    const LinkResult result = m_dispatcher->HandleLink(
        m_page, address, row.trusted ? NavigationSource{} : FromPage("http://example.invalid/"));
    EXPECT_EQ(result.cancel, row.cancel);
    EXPECT_EQ(result.refused, row.refused);
    EXPECT_EQ(m_frame.Events(), row.events);
    if (!row.arguments) {
        ExpectNothingStarted();
        return;
    }
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Events());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    std::vector<std::string> expected = {m_program};
    for (const std::string& a : *row.arguments)
        expected.push_back(T(a));
    EXPECT_EQ(record->args, expected);
    EXPECT_EQ(fs::canonical(record->cwd), fs::canonical(T(row.directory)));
    EXPECT_TRUE(test::WaitIdle(*m_launcher));
    // No message: the start went as decided.
    EXPECT_EQ(m_frame.Events(), row.events);
}

std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Addresses, LinkHandlingTable, ::testing::ValuesIn(kRows), RowName);

// Clears the busy flag once told to, or by itself when nobody tells it
// within the limit (a link that waits when it should not); says which.
class InitListGuard {
public:
    explicit InitListGuard(test::AppParts& app)
        : m_app(app)
    {
        m_app.m_bInitRunning = true;
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_clearedByLimit =
                !m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_release; });
            m_app.m_bInitRunning = false;
        });
    }
    // Ends the "Init" list; true when it had to end by itself before.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_release = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_clearedByLimit;
    }
    ~InitListGuard() { Finish(); }

private:
    test::AppParts& m_app;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_release = false;
    bool m_clearedByLimit = false;
    std::thread m_thread;
};

TEST_F(LinkHandlingTest, OnlyTheStartOfADefinitionWaitsForTheInitList)
{
    InitListGuard init(m_app);
    // None of these waits: listed programs, commands, links without
    // definition, addresses that load, refused actions.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, T("file://$T/rec.run#--record-to=$R")));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "app:ok"));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Leer"));
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "https://example.invalid/"));
    EXPECT_TRUE(
        m_dispatcher->HandleLink(m_page, "prog:Rec", FromPage("http://example.invalid/")).refused);
    EXPECT_TRUE(m_app.m_bInitRunning.load());
    EXPECT_FALSE(init.Finish()) << "a link waited for the \"Init\" list";
    EXPECT_EQ(m_frame.Events(), std::vector<std::string>{"close"});
    EXPECT_TRUE(WaitFor([&] { return FileExists(m_record); }));
}

// The "Init" list puts the program in place while the link waits: it is
// started as the native program it has become, not handed to the desktop
// as the missing file it was when the link was clicked.
TEST_F(LinkHandlingTest, ADefinitionIsDecidedAfterTheWait)
{
    const std::string later = m_dir + "/later/rec.run";
    std::ofstream(SettingsPath()) << T(
        "[prog:Later]\nProgramm=$T/later/rec.run\n"
        "Parameter=--record-to=$R spaeter\n");
    ASSERT_EQ(
        DecideLink("prog:Later", m_app.m_settings, ExpansionContext{m_dir + "/", "/tmp/"}).way,
        StartWay::Shell);
    m_app.m_bInitRunning = true;
    std::thread init([&] {
        // Once the link waits, the list creates the program and ends.
        WaitFor([&] { return !m_frame.Events().empty(); });
        fs::create_directory(m_dir + "/later");
        fs::copy_file(m_program, later);
        ::chmod(later.c_str(), 0755);
        m_app.m_bInitRunning = false;
    });
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Later"));
    init.join();
    ASSERT_TRUE(WaitFor([&] { return FileExists(m_record); }))
        << ::testing::PrintToString(m_frame.Events());
    const auto record = ReadRecord(m_record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args,
              (std::vector<std::string>{later, "--record-to=" + m_record, "spaeter"}));
    EXPECT_TRUE(test::WaitIdle(*m_launcher));
    EXPECT_EQ(m_frame.Events(), kWait);
}

// The launcher starts only what starts something.
TEST_F(LinkHandlingTest, TheLauncherRefusesDecisionsThatStartNothing)
{
    for (LinkAction action : {LinkAction::Load, LinkAction::None, LinkAction::Close}) {
        LinkDecision d = test::DirectWay(m_program, "--record-to=" + m_record);
        d.action = action;
        EXPECT_FALSE(m_launcher->Start(d)) << ActionName(action);
    }
    ExpectNothingStarted();
    EXPECT_TRUE(m_frame.Events().empty());
}

}  // namespace
}  // namespace brevola
