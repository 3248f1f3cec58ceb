/* Phase marks for the start-up benchmark (bench/startup.sh): preloaded
 * (LD_PRELOAD) into the measured program, it notes the CLOCK_MONOTONIC time
 * of the start-up steps that a GTK program with a WebKit view goes through,
 * the same way for every program measured:
 *   gtk_init      gtk_init_check() or gtk_init() has returned
 *   web_view      the first web view's settings are asked for (every
 *                 program measured does so right after making its view)
 *   load_started  the first webkit_web_view_load_uri()/_load_request()
 *   main_loop     gtk_main() is entered
 * One line "NAME SECONDS" per step, appended to the file named by
 * BENCH_PHASE_FILE. The variables are taken out of the environment at
 * load, so the programs the measured one starts (WebKit's helpers) run
 * without it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int gboolean;
typedef void* gpointer;

static char g_file[4096];

__attribute__((constructor)) static void phase_marks_init(void)
{
    const char* file = getenv("BENCH_PHASE_FILE");
    if (file != NULL && strlen(file) < sizeof g_file)
        strcpy(g_file, file);
    unsetenv("BENCH_PHASE_FILE");
    unsetenv("LD_PRELOAD");
}

static void mark(const char* name)
{
    static unsigned done;
    static const char* const names[] = {"gtk_init", "web_view", "load_started", "main_loop"};
    unsigned bit = 0;
    while (bit < sizeof names / sizeof names[0] && strcmp(names[bit], name) != 0)
        ++bit;
    if (g_file[0] == '\0' || (done & (1u << bit)) != 0)
        return;
    done |= 1u << bit;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    int n = snprintf(line, sizeof line, "%s %lld.%09ld\n", name, (long long)now.tv_sec,
                     now.tv_nsec);
    int fd = open(g_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (write(fd, line, (size_t)n) != n) {
            /* A mark that cannot be written is missing from the table. */
        }
        close(fd);
    }
}

#define REAL(name) ((name##_fn)dlsym(RTLD_NEXT, #name))

typedef gboolean (*gtk_init_check_fn)(int*, char***);
gboolean gtk_init_check(int* argc, char*** argv)
{
    gboolean ok = REAL(gtk_init_check)(argc, argv);
    mark("gtk_init");
    return ok;
}

typedef void (*gtk_init_fn)(int*, char***);
void gtk_init(int* argc, char*** argv)
{
    REAL(gtk_init)(argc, argv);
    mark("gtk_init");
}

typedef gpointer (*webkit_web_view_get_settings_fn)(gpointer);
gpointer webkit_web_view_get_settings(gpointer view)
{
    mark("web_view");
    return REAL(webkit_web_view_get_settings)(view);
}

typedef void (*webkit_web_view_load_uri_fn)(gpointer, const char*);
void webkit_web_view_load_uri(gpointer view, const char* uri)
{
    mark("load_started");
    REAL(webkit_web_view_load_uri)(view, uri);
}

typedef void (*webkit_web_view_load_request_fn)(gpointer, gpointer);
void webkit_web_view_load_request(gpointer view, gpointer request)
{
    mark("load_started");
    REAL(webkit_web_view_load_request)(view, request);
}

typedef void (*gtk_main_fn)(void);
void gtk_main(void)
{
    mark("main_loop");
    REAL(gtk_main)();
}
