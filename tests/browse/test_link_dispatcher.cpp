// HandleLink carrying its decisions out: the log record first, closing,
// real program starts through the launcher, and the wait for the "Init"
// list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "DispatchTestSupport.h"
#include "browse/LinkDispatcher.h"
#include "support/AppParts.h"
#include "log/LogReader.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A missing or unreadable file gives an empty string, which WaitForFile treats as not there yet.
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
    // 400 tries at 50 ms each allow about 20 seconds. Text counts as ready only once it ends in a
    // newline. After the limit, the last read is returned as it is, so the failing assertion shows
    // what was there.
    for (int i = 0; i < 400; ++i) {
        std::string text = ReadFile(path);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(50ms);
    }
    return ReadFile(path);
}

// Every path the app reads lies in the test directory. The EventFrame records what the window is
// asked to do, and the launcher and dispatcher are wired to that frame.
class LinkDispatcherTest : public test::BrowseFilesTest {
protected:
    void SetUp() override
    {
        // Writes each argument on its own line into the file named first.
        m_script = m_dir + "/mark.sh";
        // The script writes to "$out.tmp" and then renames it, so the named file appears only when
        // complete and a poll never reads half of it.
        std::ofstream(m_script)
            << "#!/bin/sh\nout=\"$1\"\nshift\nprintf '%s\\n' \"$@\" > \"$out.tmp\"\n"
               "mv \"$out.tmp\" \"$out\"\n";
        ::chmod(m_script.c_str(), 0755);

        // The trailing slash lets "%PathExe%mark.sh" expand to the script in the test directory,
        // as the program-definition test relies on.
        m_app.m_strExeDir = m_dir + "/";
        m_app.m_strTempDir = "/tmp/";
        m_app.m_settings.m_strSettingsFile = SettingsPath();
        m_app.m_settings.m_pszProfileName = ProfilePath();
        m_logFile = m_dir + "/log.dat";
        m_app.m_log.Open(m_logFile, "A1B2");
        // The frame reads this log file, which is how it can report the log size at the moment it
        // is asked to wait.
        m_frame = std::make_unique<test::EventFrame>(m_logFile);
        m_launcher = std::make_unique<Launcher>(*m_frame);
        m_dispatcher = std::make_unique<LinkDispatcher>(m_app.Context(), *m_frame, *m_launcher);
    }
    // The dispatcher was given a reference to the launcher, so it is released first.
    void TearDown() override
    {
        m_dispatcher.reset();
        m_launcher.reset();
    }

    // This replaces the whole file. Several tests rewrite it partway through and expect the next
    // link to follow the new content.
    void WriteSettings(const std::string& text)
    {
        std::ofstream(m_app.m_settings.m_strSettingsFile) << text;
    }

    // The text field of every log record, in order, as the log reader
    // reads the file back. A record is "time";"user";"addresses";"text"
    // and CR LF; the text follows the user and the addresses the log was
    // opened with.
    std::vector<std::string> LoggedTexts()
    {
        // A log that does not decode completely fails the test and prints the decoder's fault.
        const LogDecodeResult log = DecodeLogRecords(ReadFile(m_logFile), m_app.m_log.m_strKey);
        EXPECT_TRUE(log.complete) << log.fault;
        const std::string before =
            "\";\"" + m_app.m_log.m_strUser + "\";\"" + m_app.m_log.m_strAddresses + "\";\"";
        const std::string after = "\"\r\n";
        std::vector<std::string> texts;
        for (const LogRecord& record : log.records) {
            const std::string& line = record.line;
            // The text begins right after the user and addresses fields. For user "u" and
            // addresses "x", the line "t";"u";"x";"app:close" followed by CR LF yields app:close.
            const std::size_t start = line.find(before);
            // A record must hold the whole prefix and end with a quote and CR LF. Otherwise it is
            // reported and left out, so the returned list comes out shorter and the comparison
            // fails visibly.
            const bool whole = start != std::string::npos &&
                               line.size() >= start + before.size() + after.size() &&
                               line.compare(line.size() - after.size(), after.size(), after) == 0;
            EXPECT_TRUE(whole) << "record at " << record.offset << ": " << line;
            if (!whole)
                continue;
            // The length is what lies between the prefix and the closing quote with CR LF.
            texts.push_back(line.substr(start + before.size(),
                                        line.size() - start - before.size() - after.size()));
        }
        return texts;
    }

    std::string m_script;
    std::string m_logFile;
    test::AppParts m_app;
    std::unique_ptr<test::EventFrame> m_frame;
    std::unique_ptr<Launcher> m_launcher;
    std::unique_ptr<LinkDispatcher> m_dispatcher;
    test::NullPage m_page;
};

// The texts come back undecoded: case, percent escapes and the fragment all stay as reported. This
// holds for commands, missing sections, web pages and files alike.
TEST_F(LinkDispatcherTest, LogsEveryAddressAsReportedBeforeDeciding)
{
    WriteSettings("[Ext]\nExt=.pdf\n");
    const std::vector<std::string> addresses = {"app:close", "prog:Nix", "https://example.invalid/",
                                                "prog:B%C3%BCro%20Editor",
                                                "file:///nowhere/x.pdf#a%20b"};
    for (const std::string& a : addresses)
        m_dispatcher->HandleLink(m_page, a);
    EXPECT_EQ(LoggedTexts(), addresses);
}

TEST_F(LinkDispatcherTest, AppLinks)
{
    WriteSettings("");
    // Both are handled (true) but ask the window for nothing: only "app:ok" closes, and the
    // trailing slash keeps the second from matching.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "app:close"));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "app:ok/"));
    EXPECT_TRUE(m_frame->Events().empty());
    // The match ignores case, so this mixed spelling closes.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "App:OK"));
    EXPECT_EQ(m_frame->Events(), std::vector<std::string>{"close"});
}

TEST_F(LinkDispatcherTest, OrdinaryAddressesLoad)
{
    WriteSettings("[Ext]\nExt=.pdf|.sh\n");
    // An ordinary web page loads, so HandleLink returns false.
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "https://example.invalid/index.html"));
    // "progx:" is not the program scheme, so it loads like any other address.
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "progx:Editor"));
    // A directory loads even though ".sh" is listed.
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "file://" + m_dir + "/"));
    EXPECT_TRUE(m_frame->Events().empty());
}

TEST_F(LinkDispatcherTest, ProgramLinkWithoutDefinitionIsCancelledAndDoesNothing)
{
    // A section with no Programm entry is cancelled without any wait. A section that is missing
    // altogether is treated the same way.
    WriteSettings("[prog:Leer]\nFlags=1\n");
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Leer"));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Nix"));
    EXPECT_TRUE(m_frame->Events().empty());
}

TEST_F(LinkDispatcherTest, ProgramLinkStartsTheDefinedProgram)
{
    const std::string marker = m_dir + "/marker.txt";
    // The section name holds UTF-8 "ü" and a space. The percent-encoded link with an upper-case
    // scheme must decode to it. Parameter is split with quotes kept together, so the script gets
    // the marker, then "a b", then c.
    WriteSettings("[prog:B\xC3\xBCro Mark]\nProgramm=%PathExe%mark.sh\nParameter=" + marker +
                  " \"a b\" c\nArbeitsverzeichnis=" + m_dir + "\n");
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "PROG:B%C3%BCro%20Mark"));
    EXPECT_EQ(WaitForFile(marker), "a b\nc\n");
    // A definition start asks for the wait around the "Init" list even when no list is running.
    EXPECT_EQ(m_frame->Events(), (std::vector<std::string>{"wait", "endwait"}));
    // The address was logged before the program link went on.
    EXPECT_GT(m_frame->LogSizeAtWait(), 0u);
}

TEST_F(LinkDispatcherTest, ListedProgramStartsWithHashArguments)
{
    const std::string marker = m_dir + "/args.txt";
    WriteSettings("[Ext]\nExt=.pdf|sh\n");
    // "sh" without its dot on the list still matches mark.sh. The fragment splits at "#" and at
    // decoded spaces, and empty pieces vanish: marker#x%20y##z gives the marker, x, y and z.
    EXPECT_TRUE(
        m_dispatcher->HandleLink(m_page, "file://" + m_dir + "/mark.sh#" + marker + "#x%20y##z"));
    EXPECT_EQ(WaitForFile(marker), "x\ny\nz\n");
    // Listed programs start without the wait.
    EXPECT_TRUE(m_frame->Events().empty());
}

TEST_F(LinkDispatcherTest, ProgramLinkWaitsForTheInitList)
{
    const std::string marker = m_dir + "/late.txt";
    WriteSettings("[prog:Mark]\nProgramm=" + m_script + "\nParameter=" + marker + " done\n");
    m_app.m_bInitRunning = true;
    std::atomic<bool> cleared{false};
    bool startedBeforeClear = true;
    // After 300 ms this thread records whether the program had already run, then ends the list.
    // join() below makes startedBeforeClear safe to read.
    std::thread init([&] {
        std::this_thread::sleep_for(300ms);
        startedBeforeClear = fs::exists(marker);
        cleared = true;
        m_app.m_bInitRunning = false;
    });
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Mark"));
    // This is read as soon as HandleLink returns; true shows the call blocked until the list
    // ended.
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
    // The failure arrives asynchronously. The loop polls for up to about 20 seconds, and exactly
    // one "message:" event must arrive.
    for (int i = 0; i < 400 && m_frame->Events().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    const std::vector<std::string> events = m_frame->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("message:", 0), 0u);
}

TEST_F(LinkDispatcherTest, ExtensionListForTheOptionsPageIgnoresTheSettingsFile)
{
    WriteSettings("[Ext]\nExt=.pdf\n");
    std::ofstream(m_app.m_settings.m_pszProfileName) << "[Ext]\nExt=doc|.xls\n";
    std::vector<std::string> list;
    // false reads the profile file and adds the missing dot ("doc" becomes ".doc"); true reads the
    // settings file.
    LoadExtensionList(list, false, m_app.m_settings);
    EXPECT_EQ(list, (std::vector<std::string>{".doc", ".xls"}));
    list.clear();
    LoadExtensionList(list, true, m_app.m_settings);
    EXPECT_EQ(list, (std::vector<std::string>{".pdf"}));
}

// Where a page that is not trusted comes from, and the pages that are.
NavigationSource FromPage(const std::string& page)
{
    // redirectedFrom stays empty, so only the page is judged.
    NavigationSource source;
    source.page = page;
    return source;
}

// This origin is not listed as trusted in any of these settings.
const NavigationSource kForeign = FromPage("http://example.invalid/seite.htm");

class TrustedLinkTest : public LinkDispatcherTest {
protected:
    void SetUp() override
    {
        LinkDispatcherTest::SetUp();
        // The injected clock lets the tests move time by hand. m_now starts an hour past the
        // clock's zero and changes only where a test advances it.
        m_dispatcher->SetClock([this] { return m_now; });
        // Appends one line to the file named first.
        m_counter = m_dir + "/count.sh";
        // Each run appends one line, so the number of lines counts the starts.
        std::ofstream(m_counter) << "#!/bin/sh\nprintf 'x\\n' >> \"$1\"\n";
        ::chmod(m_counter.c_str(), 0755);
    }

    std::size_t Lines(const std::string& path)
    {
        const std::string text = ReadFile(path);
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // Waits (up to a generous limit) until the file has n lines.
    void WaitForLines(const std::string& path, std::size_t n)
    {
        // The loop also stops as soon as there are more than n lines. That overshoot then fails
        // the check below.
        for (int i = 0; i < 400 && Lines(path) < n; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(Lines(path), n) << path;
    }

    // Starts a program that writes marker and waits for it: every start
    // asked for before it has been handed to the launcher.
    void StartAndWait(const std::string& marker)
    {
        EXPECT_TRUE(
            m_dispatcher->HandleLink(m_page, "file://" + m_dir + "/mark.sh#" + marker + "#fertig"));
        EXPECT_EQ(WaitForFile(marker), "fertig\n");
    }

    std::string m_counter;
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
};

TEST_F(TrustedLinkTest, ForeignPagesCannotStartCloseOrOpen)
{
    const std::string marker = m_dir + "/fremd.txt";
    WriteSettings("[Ext]\nExt=.sh\n[prog:Mark]\nProgramm=" + m_script + "\nParameter=" + marker +
                  " prog\n");
    const std::vector<std::string> addresses = {
        "prog:Mark", "PROG:Mark", "App:OK",
        "app:close", "prog:Nix",  "file://" + m_dir + "/mark.sh#" + marker + "#liste"};
    for (const std::string& a : addresses) {
        // Each of these must be both cancelled and refused.
        const LinkResult r = m_dispatcher->HandleLink(m_page, a, kForeign);
        EXPECT_TRUE(r.cancel) << a;
        EXPECT_TRUE(r.refused) << a;
    }
    // No wait for a start, no close, no start.
    EXPECT_TRUE(m_frame->Events().empty());
    // A refusal happens before any wait or start.
    EXPECT_EQ(m_launcher->RunningStarts(), 0);
    // Every address was logged, exactly as reported.
    EXPECT_EQ(LoggedTexts(), addresses);
    // Once a later start has finished, a refused one can no longer be lagging behind, so the
    // absent marker proves it never ran.
    StartAndWait(m_dir + "/danach.txt");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(TrustedLinkTest, ForeignPagesLoadOrdinaryAddresses)
{
    WriteSettings("[Ext]\nExt=.sh|.htm\n");
    for (const std::string& a : {std::string("https://example.invalid/index.htm"),
                                 std::string("file://") + m_dir + "/", std::string("progx:Mark")}) {
        // Loading is not refused for a foreign page.
        const LinkResult r = m_dispatcher->HandleLink(m_page, a, kForeign);
        EXPECT_FALSE(r.cancel) << a;
        EXPECT_FALSE(r.refused) << a;
    }
}

TEST_F(TrustedLinkTest, WebAddressesNameLocalFilesOnlyForTrustedPages)
{
    // mark.sh lies in the program's directory; a web address ending in
    // that name names it for a trusted page only. (Its working directory
    // is the directory of the address as written, which does not exist:
    // the start fails, and says so.)
    WriteSettings("[Ext]\nExt=.sh\n");
    const std::string address = "http://example.invalid/tools/mark.sh#" + m_dir + "/web.txt#web";
    // For a foreign page the address simply loads as a web page, and nothing starts.
    const LinkResult foreign = m_dispatcher->HandleLink(m_page, address, kForeign);
    EXPECT_FALSE(foreign.cancel);
    EXPECT_FALSE(foreign.refused);
    EXPECT_EQ(m_launcher->RunningStarts(), 0);
    // For a trusted page it is cancelled and handed to the launcher. The start then fails and
    // reports one message.
    const LinkResult own = m_dispatcher->HandleLink(m_page, address, NavigationSource{});
    EXPECT_TRUE(own.cancel);
    EXPECT_FALSE(own.refused);
    for (int i = 0; i < 400 && m_frame->Events().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    const std::vector<std::string> events = m_frame->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("message:", 0), 0u);
}

TEST_F(TrustedLinkTest, TrustedPagesStartPrograms)
{
    const std::string count = m_dir + "/count.txt";
    const std::string definition =
        "[prog:Mark]\nProgramm=" + m_counter + "\nParameter=" + count + "\n";
    WriteSettings(
        "[Allgemein]\nVertrauteHerkunft=http://127.0.0.1:8765/ | https://kiosk.example\n" +
        definition);
    const std::string dataStart = "data:text/html,%3Ca%20href=prog:Mark%3Ex%3C/a%3E";
    // File start pages make other file pages trusted, and an http start page trusts its server. A
    // data start page is matched as the whole address.
    m_dispatcher->AddStartPage("file:///home/kiosk/links.htm");
    m_dispatcher->AddStartPage("http://intranet.example/start.htm");
    m_dispatcher->AddStartPage(dataStart);
    const std::vector<std::string> trusted = {"",
                                              "file:///home/kiosk/andere.htm",
                                              "http://intranet.example/a/b.htm",
                                              "http://127.0.0.1:8765/x",
                                              "https://kiosk.example/",
                                              dataStart};
    for (const std::string& page : trusted) {
        // Two seconds per step keep the one-start-per-second limit on prog:Mark from holding any
        // start back.
        m_now += 2s;
        const LinkResult r = m_dispatcher->HandleLink(m_page, "prog:Mark", FromPage(page));
        EXPECT_TRUE(r.cancel) << page;
        EXPECT_FALSE(r.refused) << page;
    }
    // Each started (the wait for the "Init" list comes right before).
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < trusted.size(); ++i) {
        expected.push_back("wait");
        expected.push_back("endwait");
    }
    EXPECT_EQ(m_frame->Events(), expected);

    // A different port, other data text, about:blank and a host that merely begins with a trusted
    // name are all refused.
    for (const std::string& page :
         {std::string("http://intranet.example:8080/"), std::string("http://127.0.0.1:8766/"),
          std::string("data:text/html,x"), std::string("about:blank"),
          std::string("https://kiosk.example.evil.invalid/")}) {
        m_now += 2s;
        EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Mark", FromPage(page)).refused) << page;
    }
    EXPECT_EQ(m_frame->Events(), expected);

    // "*" trusts any page.
    WriteSettings("[Allgemein]\nVertrauteHerkunft=*\n" + definition);
    m_now += 2s;
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "prog:Mark", FromPage("data:,x")).refused);
    // One more wait and endwait pair.
    EXPECT_EQ(m_frame->Events().size(), expected.size() + 2);
    // Six trusted starts plus this one make seven lines.
    WaitForLines(count, trusted.size() + 1);
}

TEST_F(TrustedLinkTest, TheProfileFileCanListOrigins)
{
    WriteSettings("[Allgemein]\nDarstellung=0\n");
    // The settings file has no VertrauteHerkunft, so the profile's list is used.
    std::ofstream(m_app.m_settings.m_pszProfileName)
        << "[Allgemein]\nVertrauteHerkunft=http://kiosk.example\n";
    EXPECT_FALSE(
        m_dispatcher->HandleLink(m_page, "app:ok", FromPage("http://kiosk.example/")).refused);
    EXPECT_EQ(m_frame->Events(), std::vector<std::string>{"close"});
    EXPECT_TRUE(
        m_dispatcher->HandleLink(m_page, "app:ok", FromPage("http://other.example/")).refused);
}

TEST_F(TrustedLinkTest, RedirectsNeedATrustedServer)
{
    WriteSettings("[Allgemein]\nVertrauteHerkunft=http://kiosk.example\n");
    NavigationSource s;
    s.page = "file:///home/kiosk/start.htm";
    s.redirectedFrom = "http://example.invalid/weiter";
    // The page itself is trusted, but the server it was redirected from is not.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "app:ok", s).refused);
    s.redirectedFrom = "http://kiosk.example/weiter";
    // A trusted redirect source allows the close.
    EXPECT_FALSE(m_dispatcher->HandleLink(m_page, "app:ok", s).refused);
    EXPECT_EQ(m_frame->Events(), std::vector<std::string>{"close"});
}

TEST_F(TrustedLinkTest, AProgramLinkStartsOnceASecond)
{
    const std::string count = m_dir + "/count.txt";
    const std::string other = m_dir + "/andere.txt";
    WriteSettings("[prog:Mark]\nProgramm=" + m_counter + "\nParameter=" + count +
                  "\n[prog:Andere]\nProgramm=" + m_counter + "\nParameter=" + other + "\n");
    const std::vector<std::string> once = {"wait", "endwait"};
    // At an unchanged time, 30 clicks give a single start.
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Mark"));
    EXPECT_EQ(m_frame->Events(), once);
    // Other spellings name the same section.
    m_now += 999ms;
    // Both spellings name the same section ("%4D" is "M", and case is ignored), so 999 ms after
    // the start they are still held back.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "PROG:mark"));
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:%4Dark"));
    EXPECT_EQ(m_frame->Events(), once);
    // Another program is another link.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Andere"));
    EXPECT_EQ(m_frame->Events().size(), 4u);
    // A second after the start it starts again, and the second is counted
    // from that start.
    m_now += 1ms;
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Mark"));
    EXPECT_EQ(m_frame->Events().size(), 6u);
    // Only 500 ms after the second start, so this one is held back.
    m_now += 500ms;
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, "prog:Mark"));
    EXPECT_EQ(m_frame->Events().size(), 6u);
    // Every one of them was logged.
    EXPECT_EQ(LoggedTexts().size(), 30u + 2u + 1u + 2u);
    WaitForLines(count, 2);
    WaitForLines(other, 1);
}

TEST_F(TrustedLinkTest, AListedProgramStartsOnceASecond)
{
    WriteSettings("[Ext]\nExt=.sh\n");
    const std::string count = m_dir + "/count.txt";
    const std::string address = "file://" + m_counter + "#" + count;
    // Ten clicks give one start.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(m_dispatcher->HandleLink(m_page, address));
    WaitForLines(count, 1);
    // Exactly one second later the same address starts again.
    m_now += 1s;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(m_dispatcher->HandleLink(m_page, address));
    WaitForLines(count, 2);
    // Other arguments: another link.
    EXPECT_TRUE(m_dispatcher->HandleLink(m_page, address + "#x"));
    WaitForLines(count, 3);
    // Any extra start would have reached the launcher before this one finished.
    StartAndWait(m_dir + "/ende.txt");
    EXPECT_EQ(Lines(count), 3u);
}

TEST_F(TrustedLinkTest, OnlyLocalPagesTrusted)
{
    WriteSettings("");
    // An empty settings file trusts only local pages. A file start page keeps it that way.
    EXPECT_TRUE(m_dispatcher->TrustsOnlyLocalPages());
    m_dispatcher->AddStartPage("file:///home/kiosk/links.htm");
    EXPECT_TRUE(m_dispatcher->TrustsOnlyLocalPages());
    WriteSettings("[Allgemein]\nVertrauteHerkunft=http://kiosk.example\n");
    // A listed web origin ends it, and an empty value restores it.
    EXPECT_FALSE(m_dispatcher->TrustsOnlyLocalPages());
    WriteSettings("[Allgemein]\nVertrauteHerkunft=\n");
    EXPECT_TRUE(m_dispatcher->TrustsOnlyLocalPages());
    m_dispatcher->AddStartPage("data:text/html,x");
    // A data start page also counts as not local.
    EXPECT_FALSE(m_dispatcher->TrustsOnlyLocalPages());
}

}  // namespace
}  // namespace brevola
