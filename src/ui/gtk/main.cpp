// Brevola: shows HTML pages in one or two panes and turns their links into
// program starts, document opens and commands.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "app/BrevolaApp.h"
#include "app/CommandLine.h"
#include "ui/gtk/MainFrame.h"
#include "platform/X11Foreground.h"

namespace {

brevola::CMainFrame* g_frame = nullptr;

// Every event passes the frame first (the reset gesture), then GTK.
void DispatchEvent(GdkEvent* event, gpointer)
{
    if (g_frame != nullptr && g_frame->PreTranslateMessage(event))
        return;
    gtk_main_do_event(event);
}

gboolean OnTerminate(gpointer)
{
    if (g_frame != nullptr)
        g_frame->RequestClose();
    return G_SOURCE_CONTINUE;
}

// Prints text on standard output; exit code 0 when all of it got there.
int PrintAndExit(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::perror("brevola: standard output");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    // --help and --version answer on standard output and end the program
    // before anything else happens: no profile, no log, no display.
    switch (brevola::FindInformationRequest(args)) {
    case brevola::InformationRequest::Help:
        return PrintAndExit(brevola::UsageText());
    case brevola::InformationRequest::Version:
        return PrintAndExit(brevola::VersionText());
    case brevola::InformationRequest::None:
        break;
    }

    // Problems reported on standard error use the user's language, from
    // the start on; numbers are always read and written with a decimal
    // point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    // The panes draw without GL, but the web process still sets up Mesa,
    // which would keep a shader cache below ~/.cache: a kiosk run leaves
    // no trace in the home directory. (Set while the program has one
    // thread; an explicit setting of the user's stays.)
    g_setenv("MESA_SHADER_CACHE_DISABLE", "true", FALSE);

    brevola::CBrevolaApp app;

    // Profile, settings, log (with its start record), layout and start
    // pages are settled before any window exists.
    brevola::StartupPlan plan = app.PrepareStart(args, brevola::CurrentExecutablePath());

    // The arguments are all the program's own; GTK gets none of them.
    if (argc > 0) {
        gchar* name = g_path_get_basename(argv[0]);
        g_set_prgname(name);
        g_free(name);
    }
    // Window class, placement, the raising of started programs and the
    // left-Ctrl test need X11: where an X server is reachable (XWayland
    // included) it is used; where there is only a Wayland compositor, the
    // program runs there natively (GDK_BACKEND still decides when set).
    gdk_set_allowed_backends("x11,wayland,*");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", brevola::kAppName);
        app.ExitInstance();
        return 1;
    }
    // Messages follow the user's language; numbers are always read and
    // written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    gdk_set_program_class(brevola::kMainWindowClass);
    g_set_application_name(brevola::kAppName);
    // Launcher threads talk to the X server on connections of their own;
    // their error handler is installed here, on the toolkit's thread.
    brevola::X11Foreground::PrepareOnUiThread();

    int result = 0;
    {
        brevola::CMainFrame frame(app.Context());
        g_frame = &frame;
        gdk_event_handler_set(&DispatchEvent, nullptr, nullptr);
        guint termSource = g_unix_signal_add(SIGTERM, &OnTerminate, nullptr);
        guint intSource = g_unix_signal_add(SIGINT, &OnTerminate, nullptr);
        guint hupSource = g_unix_signal_add(SIGHUP, &OnTerminate, nullptr);

        if (frame.Create(&plan.startPages)) {
            frame.Show(plan.maximize);
            app.StartInitList();
            if (frame.Window() != nullptr)
                gtk_main();
        } else {
            result = 1;
        }

        frame.OnMainLoopEnded();
        g_source_remove(termSource);
        g_source_remove(intSource);
        g_source_remove(hupSource);
        gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                              nullptr);
        g_frame = nullptr;
    }

    // The "Exit" list and the end record, after the window is gone.
    int exitCode = app.ExitInstance();
    return result != 0 ? result : exitCode;
}
