/* The floor of the start-up benchmark: the least a GTK 3 program needs to
 * show one page with WebKit as the panes do (ephemeral web context,
 * document-viewer cache model, no GL compositing, scripts may open
 * windows) in a window of 800 x 600 at the top left corner. SIGTERM, SIGINT
 * and SIGHUP close the window and end the program normally.
 *
 *   bench_floor PAGE      PAGE is a file name or a URI
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean on_terminate(gpointer unused)
{
    (void)unused;
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

static void on_destroy(GtkWidget* window, gpointer unused)
{
    (void)window;
    (void)unused;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        g_printerr("usage: %s PAGE\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(NULL, NULL)) {
        g_printerr("%s: cannot open the display\n", argv[0]);
        return 1;
    }

    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bench_floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
    g_unix_signal_add(SIGTERM, on_terminate, NULL);
    g_unix_signal_add(SIGINT, on_terminate, NULL);
    g_unix_signal_add(SIGHUP, on_terminate, NULL);

    GFile* page = g_file_new_for_commandline_arg(argv[1]);
    gchar* uri = g_file_get_uri(page);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
    g_object_unref(page);

    /* Held past a close by the window manager, which destroys the window. */
    g_object_ref(window);
    gtk_widget_show_all(window);
    gtk_main();
    gtk_widget_destroy(window);
    g_object_unref(window);
    g_object_unref(context);
    return 0;
}
