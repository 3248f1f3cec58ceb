// The foreground step on an X11 display of the test's own (Xvfb).
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "browse/Launcher.h"
#include "helpers/LauncherTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace brevola::test {
namespace {

// Checks the step of Launcher that brings a started program's window to the front on an X11
// server. SetUpTestSuite starts one Xvfb server for the whole suite, points DISPLAY at it and
// removes WAYLAND_DISPLAY and XDG_SESSION_TYPE. When the server fails to start, s_server stays
// empty and SetUp skips every test. Each test opens its own Display connection, may show a cover
// window owned by this process, starts a program through Launcher and then compares the input
// focus and the top-level stacking. TearDown sends SIGTERM to the pids collected in m_kill and
// then closes the connection.
class ForegroundStep : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<XvfbServer>();
        if (!s_server->Start()) {
            // Resetting on failure is the signal SetUp checks in order to skip rather than fail.
            s_server.reset();
            return;
        }
        setenv("DISPLAY", s_server->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "Xvfb is not available";
        m_display = XOpenDisplay(s_server->Display().c_str());
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override
    {
        for (pid_t pid : m_kill)
            kill(pid, SIGTERM);
        if (m_display)
            XCloseDisplay(m_display);
    }

    // A window of this process on top, with the input focus.
    Window ShowCoverWindow()
    {
        const Window root = DefaultRootWindow(m_display);
        const Window cover = XCreateSimpleWindow(m_display, root, 0, 0, 300, 200, 0, 0, 0);
        const long pid = getpid();
        // Format-32 property data is passed to Xlib as an array of long, which is why the pid is
        // held in a long before its address is taken.
        XChangeProperty(m_display, cover, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapRaised(m_display, cover);
        // The window must be mapped on the server before XSetInputFocus, which rejects a window
        // that is not viewable.
        XSync(m_display, False);
        XSetInputFocus(m_display, cover, RevertToParent, CurrentTime);
        XSync(m_display, False);
        return cover;
    }

    Window TopWindow()
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children,
                   &count);
        // XQueryTree lists children bottom to top, so the last one is the topmost window; an empty
        // list gives 0.
        const Window top = count ? children[count - 1] : 0;
        if (children)
            XFree(children);
        return top;
    }

    Window FocusWindow()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }

    static std::unique_ptr<XvfbServer> s_server;
    Display* m_display = nullptr;
    std::vector<pid_t> m_kill;
    TempDir m_dir;
    RecordingFrameHost m_frame;
};

std::unique_ptr<XvfbServer> ForegroundStep::s_server;

TEST_F(ForegroundStep, WindowShownLateIsRaisedAndFocusedThenTheWorkerEnds)
{
    const Window cover = ShowCoverWindow();
    // Checking the starting focus makes any later focus change attributable to the launcher.
    ASSERT_EQ(FocusWindow(), cover);
    const std::string marker = m_dir / "window";

    Launcher launcher(m_frame);
    launcher.Start(DirectWay(kWindowProgram, "1500 " + marker + " 60000"));
    EXPECT_EQ(launcher.RunningStarts(), 1);
    ASSERT_TRUE(WaitIdle(launcher));

    ASSERT_TRUE(WaitFor([&] { return FileExists(marker); }));
    long pid = 0;
    unsigned long window = 0;
    // The marker file holds the started program's pid and window id, read in that order; the pid
    // goes to m_kill so that TearDown ends the program.
    std::ifstream(marker) >> pid >> window;
    m_kill.push_back(static_cast<pid_t>(pid));
    ASSERT_NE(window, 0u);
    XSync(m_display, False);
    EXPECT_EQ(FocusWindow(), window);
    EXPECT_EQ(TopWindow(), window);
    EXPECT_TRUE(m_frame.Messages().empty());
}

TEST_F(ForegroundStep, ProgramWithoutWindowKeepsTheWorkerUntilItEnds)
{
    const std::string record = m_dir / "record";
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(kRecorder, "--record-to=" + record + " --linger-ms=800"));
    ASSERT_TRUE(WaitIdle(launcher));
    // The worker is done only once the program has ended.
    const auto r = ReadRecord(record);
    ASSERT_TRUE(r);
    // HasEnded and the empty zombie list together show that the program has ended and been reaped
    // by the time WaitIdle returns.
    EXPECT_TRUE(HasEnded(r->pid));
    EXPECT_TRUE(ZombieChildrenOf(getpid()).empty());
}

TEST_F(ForegroundStep, WindowsOfOtherProcessesAreLeftAlone)
{
    const Window cover = ShowCoverWindow();
    const std::string record = m_dir / "record";
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(kRecorder, "--record-to=" + record + " --linger-ms=300"));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(FocusWindow(), cover);
    EXPECT_EQ(TopWindow(), cover);
}

}  // namespace
}  // namespace brevola::test
