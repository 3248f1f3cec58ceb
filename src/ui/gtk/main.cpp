// Brevola: shows HTML pages in one or two panes and turns their links into
// program starts, document opens and commands.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "app/BrevolaApp.h"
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

}  // namespace

int main(int argc, char** argv)
{
    brevola::CBrevolaApp app;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    // Profile, settings, log (with its start record), layout and start
    // pages are settled before any window exists.
    brevola::StartupPlan plan = app.PrepareStart(args, brevola::CurrentExecutablePath());

    // The arguments are all the program's own; GTK gets none of them.
    if (argc > 0) {
        gchar* name = g_path_get_basename(argv[0]);
        g_set_prgname(name);
        g_free(name);
    }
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
        brevola::CMainFrame frame(app);
        g_frame = &frame;
        gdk_event_handler_set(&DispatchEvent, nullptr, nullptr);
        guint termSource = g_unix_signal_add(SIGTERM, &OnTerminate, nullptr);
        guint intSource = g_unix_signal_add(SIGINT, &OnTerminate, nullptr);
        guint hupSource = g_unix_signal_add(SIGHUP, &OnTerminate, nullptr);

        if (frame.Create()) {
            frame.Show(plan.maximize);
            frame.OnStartPages(plan.startPages);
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
        gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); },
                              nullptr, nullptr);
        g_frame = nullptr;
    }

    // The "Exit" list and the end record, after the window is gone.
    int exitCode = app.ExitInstance();
    return result != 0 ? result : exitCode;
}
