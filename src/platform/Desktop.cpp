#include "platform/Desktop.h"

#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>

#include "platform/Paths.h"
#include "platform/Spawn.h"

namespace brevola {

namespace {

struct GObjectDeleter {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};

std::string TrimEnd(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// An anonymous file for pkexec's messages: nothing stays behind on disk.
int OpenCaptureFile()
{
    const char* tmp = getenv("TMPDIR");
    const std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = dir + "/brevola-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

std::string ReadCapture(int fd)
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    while (text.size() < 65536) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return TrimEnd(text);
}

std::string ProcessName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// pkexec from the system's own directories only: a file of that name
// elsewhere on the search path would be run by the user's trust in the
// elevation prompt. Empty when there is none.
std::string SystemPkexec()
{
    for (const char* path : {"/usr/bin/pkexec", "/bin/pkexec"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

}  // namespace

bool OpenWithDefaultApplication(const std::string& target, std::string& error)
{
    error.clear();
    std::string uri;
    if (HasUriScheme(target)) {
        uri = target;
    } else {
        std::unique_ptr<GFile, GObjectDeleter> file(g_file_new_for_path(target.c_str()));
        std::unique_ptr<char, GFreeDeleter> text(g_file_get_uri(file.get()));
        uri = text ? text.get() : target;
    }
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw))
        return true;
    error = raw && raw->message ? raw->message : "";
    if (raw)
        g_error_free(raw);
    return false;
}

bool RunElevated(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, std::string& error)
{
    error.clear();
    SpawnOptions options;
    options.program = SystemPkexec();
    if (options.program.empty()) {
        error = SystemErrorText(ENOENT);
        return false;
    }
    std::string target = program;
    if (program.find('/') == std::string::npos) {
        if (auto found = FindProgramOnPath(program, ProcessSearchPath()))
            target = *found;
    }
    if (!target.empty() && target[0] != '/' && target.find('/') != std::string::npos) {
        const std::string cwd = CurrentDirectory();
        if (!cwd.empty())
            target = cwd + "/" + target;
    }
    options.argv.push_back("pkexec");
    options.argv.push_back(target);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.directory = directory;
    const int capture = OpenCaptureFile();
    options.stderrFd = capture;
    // pkexec refuses to work for a parent that has gone, so it stays our
    // child and is collected here.
    SpawnResult result = SpawnChild(options);
    if (result.error != 0) {
        if (capture >= 0)
            close(capture);
        error = SystemErrorText(result.error);
        return false;
    }
    const pid_t pid = result.program.Pid();
    // pkexec either replaces itself by the program (its process name
    // changes) or ends with its message on standard error.
    bool started = false;
    bool ok = true;
    while (!started) {
        if (result.program.WaitForEnd(std::chrono::milliseconds(10))) {
            const int status = CollectChild(pid);
            if (capture >= 0)
                error = ReadCapture(capture);
            const bool failed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ok = !failed || error.empty();
            if (ok)
                error.clear();
            if (capture >= 0)
                close(capture);
            return ok;
        }
        const std::string name = ProcessName(pid);
        started = !name.empty() && name != "pkexec";
    }
    if (capture >= 0)
        close(capture);
    // The program runs; it is collected when it ends.
    CollectChild(pid);
    return true;
}

}  // namespace brevola
