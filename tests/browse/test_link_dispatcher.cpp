// HandleLink carrying its decisions out: the log record first, closing,
// real program starts through the launcher, and the wait for the "Init"
// list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BrowseTestSupport.h"
#include "browse/LinkDispatcher.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits (up to a generous limit) until the file exists with content.
std::string WaitForFile(const std::string& path)
{
    for (int i = 0; i < 400; ++i) {
        std::string text = ReadFile(path);
        if (!text.empty() && text.back() == '\n') return text;
        std::this_thread::sleep_for(50ms);
    }
    return ReadFile(path);
}

// Records what the dispatcher asks of the window, in order.
class RecordingFrame : public IFrameHost {
public:
    explicit RecordingFrame(const std::string& logFile) : m_logFile(logFile) {}

    void ShowMessage(const std::string& text) override { Add("message:" + text); }
    void RequestClose() override { Add("close"); }
    void BeginWaitCursor() override
    {
        m_logSizeAtWait = fs::exists(m_logFile) ? fs::file_size(m_logFile) : 0;
        Add("wait");
    }
    void EndWaitCursor() override { Add("endwait"); }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    std::uintmax_t m_logSizeAtWait = 0;

private:
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
    }
    std::string m_logFile;
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class NullPage : public IPageHost {
public:
    void Navigate2(const std::string&) override {}
    void GoBack() override {}
    void GoForward() override {}
    void GoHome() override {}
};

class LinkDispatcherTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        // Writes each argument on its own line into the file named first.
        m_script = m_dir + "/mark.sh";
        std::ofstream(m_script) << "#!/bin/sh\nout=\"$1\"\nshift\nprintf '%s\\n' \"$@\" > \"$out.tmp\"\n"
                                   "mv \"$out.tmp\" \"$out\"\n";
        ::chmod(m_script.c_str(), 0755);

        m_app.m_strExeDir = m_dir + "/";
        m_app.m_strTempDir = "/tmp/";
        m_app.m_settings.m_strSettingsFile = SettingsPath();
        m_app.m_settings.m_pszProfileName = ProfilePath();
        m_logFile = m_dir + "/log.dat";
        m_app.m_log.Open(m_logFile, "A1B2");
        m_frame = std::make_unique<RecordingFrame>(m_logFile);
        m_launcher = std::make_unique<Launcher>(*m_frame);
        m_dispatcher = std::make_unique<LinkDispatcher>(m_app, *m_frame, *m_launcher);
    }
    void TearDown() override
    {
        m_dispatcher.reset();
        m_launcher.reset();
    }

    void WriteSettings(const std::string& text)
    {
        std::ofstream(m_app.m_settings.m_strSettingsFile) << text;
    }

    // The text field of every log record, in order.
    std::vector<std::string> LoggedTexts()
    {
        const std::string data = ReadFile(m_logFile);
        std::vector<std::string> texts;
        std::size_t pos = 0;
        while (pos + 4 <= data.size()) {
            std::uint32_t n = 0;
            for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(data[pos + i]);
            pos += 4;
            if (pos + n > data.size()) break;
            std::string line = data.substr(pos, n);
            pos += n;
            ScrambleBytes(reinterpret_cast<unsigned char*>(line.data()), line.size(),
                          m_app.m_log.m_strKey);
            // "time";"user";"addresses";"text"\r\n
            std::size_t start = line.find("\";\"");
            for (int field = 0; field < 2 && start != std::string::npos; ++field)
                start = line.find("\";\"", start + 3);
            if (start == std::string::npos || line.size() < start + 6) continue;
            texts.push_back(line.substr(start + 3, line.size() - (start + 3) - 3));
        }
        return texts;
    }

    std::string m_script;
    std::string m_logFile;
    CBrevolaApp m_app;
    std::unique_ptr<RecordingFrame> m_frame;
    std::unique_ptr<Launcher> m_launcher;
    std::unique_ptr<LinkDispatcher> m_dispatcher;
    NullPage m_page;
};

TEST_F(LinkDispatcherTest, LogsEveryAddressAsReportedBeforeDeciding)
{
    WriteSettings("[Ext]\nExt=.pdf\n");
    const std::vector<std::string> addresses = {
        "app:close", "prog:Nix", "https://example.invalid/", "prog:B%C3%BCro%20Editor",
        "file:///nowhere/x.pdf#a%20b"};
    for (const std::string& a : addresses) m_dispatcher->HandleLink(m_page, a);
    EXPECT_EQ(LoggedTexts(), addresses);
}

TEST_F(LinkDispatcherTest, AppLinks)
{
    WriteSettings("");
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "app:close"));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "app:ok/"));
    EXPECT_TRUE(m_frame->Events().empty());
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "App:OK"));
    EXPECT_EQ(m_frame->Events(), std::vector<std::string>{"close"});
}

TEST_F(LinkDispatcherTest, OrdinaryAddressesLoad)
{
    WriteSettings("[Ext]\nExt=.pdf|.sh\n");
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "https://example.invalid/index.html"));
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "progx:Editor"));
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "file://" + m_dir + "/"));
    EXPECT_TRUE(m_frame->Events().empty());
}

TEST_F(LinkDispatcherTest, ProgramLinkWithoutDefinitionIsCancelledAndDoesNothing)
{
    WriteSettings("[prog:Leer]\nFlags=1\n");
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Leer"));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Nix"));
    EXPECT_TRUE(m_frame->Events().empty());
}

TEST_F(LinkDispatcherTest, ProgramLinkStartsTheDefinedProgram)
{
    const std::string marker = m_dir + "/marker.txt";
    WriteSettings("[prog:B\xC3\xBCro Mark]\nProgramm=%PathExe%mark.sh\nParameter=" + marker +
                  " \"a b\" c\nArbeitsverzeichnis=" + m_dir + "\n");
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "PROG:B%C3%BCro%20Mark"));
    EXPECT_EQ(WaitForFile(marker), "a b\nc\n");
    EXPECT_EQ(m_frame->Events(), (std::vector<std::string>{"wait", "endwait"}));
    // The address was logged before the program link went on.
    EXPECT_GT(m_frame->m_logSizeAtWait, 0u);
}

TEST_F(LinkDispatcherTest, ListedProgramStartsWithHashArguments)
{
    const std::string marker = m_dir + "/args.txt";
    WriteSettings("[Ext]\nExt=.pdf|sh\n");
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "file://" + m_dir + "/mark.sh#" + marker +
                                                     "#x%20y##z"));
    EXPECT_EQ(WaitForFile(marker), "x\ny\nz\n");
    EXPECT_TRUE(m_frame->Events().empty());
}

TEST_F(LinkDispatcherTest, ProgramLinkWaitsForTheInitList)
{
    const std::string marker = m_dir + "/late.txt";
    WriteSettings("[prog:Mark]\nProgramm=" + m_script + "\nParameter=" + marker + " done\n");
    m_app.m_bInitRunning = true;
    std::atomic<bool> cleared{false};
    bool startedBeforeClear = true;
    std::thread init([&] {
        std::this_thread::sleep_for(300ms);
        startedBeforeClear = fs::exists(marker);
        cleared = true;
        m_app.m_bInitRunning = false;
    });
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Mark"));
    const bool clearedWhenReturned = cleared.load();
    init.join();
    EXPECT_TRUE(clearedWhenReturned);
    EXPECT_FALSE(startedBeforeClear);
    EXPECT_EQ(WaitForFile(marker), "done\n");
    EXPECT_EQ(m_frame->Events(), (std::vector<std::string>{"wait", "endwait"}));
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"prog:Mark"});
}

TEST_F(LinkDispatcherTest, FailedDirectStartShowsTheSystemText)
{
    const std::string missing = m_dir + "/gone.sh";
    // A program removed after the decision: the direct start reports it.
    LinkDecision d;
    d.action = LinkAction::Program;
    d.way = StartWay::Direct;
    d.program = missing;
    m_dispatcher->Act(d);
    for (int i = 0; i < 400 && m_frame->Events().empty(); ++i) std::this_thread::sleep_for(50ms);
    const std::vector<std::string> events = m_frame->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("message:", 0), 0u);
}

TEST_F(LinkDispatcherTest, ExtensionListForTheOptionsPageIgnoresTheSettingsFile)
{
    WriteSettings("[Ext]\nExt=.pdf\n");
    std::ofstream(m_app.m_settings.m_pszProfileName) << "[Ext]\nExt=doc|.xls\n";
    std::vector<std::string> list;
    LoadExtensionList(list, false, m_app);
    EXPECT_EQ(list, (std::vector<std::string>{".doc", ".xls"}));
    list.clear();
    LoadExtensionList(list, true, m_app);
    EXPECT_EQ(list, (std::vector<std::string>{".pdf"}));
}

}  // namespace
}  // namespace brevola
