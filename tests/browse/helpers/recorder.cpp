// Test helper: records how it was started. Writes its arguments, working
// directory, ids, session, standard descriptors and environment to the
// file named by --record-to=PATH (any argument) or $BREVOLA_RECORD_FILE;
// texts are written in hexadecimal so that every byte survives. With
// --linger-ms=N it stays N milliseconds before it ends; with
// --wait-for=PATH it stays until that file exists. With --append-to=PATH
// it appends the line "start" to that file once the record is written and
// "end" just before it ends.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out.empty() ? "-" : out;
}

void AppendLine(const char* path, const char* line)
{
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    const std::string text = std::string(line) + "\n";
    if (write(fd, text.data(), text.size()) < 0) {}
    close(fd);
}

// Where a standard descriptor leads, and whether that is the null device.
std::string DescriptorLine(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    const std::string where =
        n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    struct stat own {
    }, null{};
    const bool isNull = fstat(fd, &own) == 0 && stat("/dev/null", &null) == 0 &&
                        S_ISCHR(own.st_mode) && own.st_rdev == null.st_rdev;
    return "fd " + std::to_string(fd) + " " + Hex(where) + " " + (isNull ? "1" : "0") + "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const char* target = std::getenv("BREVOLA_RECORD_FILE");
    long lingerMs = 0;
    const char* waitFor = nullptr;
    const char* appendTo = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--record-to=", 12) == 0)
            target = argv[i] + 12;
        if (std::strncmp(argv[i], "--linger-ms=", 12) == 0)
            lingerMs = std::atol(argv[i] + 12);
        if (std::strncmp(argv[i], "--wait-for=", 11) == 0)
            waitFor = argv[i] + 11;
        if (std::strncmp(argv[i], "--append-to=", 12) == 0)
            appendTo = argv[i] + 12;
    }
    if (!target || !*target)
        return 2;

    std::string text;
    text += "pid " + std::to_string(getpid()) + "\n";
    text += "ppid " + std::to_string(getppid()) + "\n";
    text += "sid " + std::to_string(getsid(0)) + "\n";
    text += "uid " + std::to_string(getuid()) + "\n";
    text += "gid " + std::to_string(getgid()) + "\n";
    std::vector<gid_t> groups(256);
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    text += "groups";
    for (int i = 0; i < count; ++i)
        text += " " + std::to_string(groups[static_cast<std::size_t>(i)]);
    text += "\n";
    char cwd[4096];
    text += "cwd " + Hex(getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    for (int fd = 0; fd <= 2; ++fd)
        text += DescriptorLine(fd);
    for (int i = 0; i < argc; ++i)
        text += "arg " + Hex(argv[i]) + "\n";
    for (char** e = environ; e && *e; ++e)
        text += "env " + Hex(*e) + "\n";

    // Written beside the target and renamed, so readers see all or nothing.
    const std::string temporary = std::string(target) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return 3;
    std::fwrite(text.data(), 1, text.size(), file);
    if (std::fclose(file) != 0)
        return 3;
    if (std::rename(temporary.c_str(), target) != 0)
        return 3;

    AppendLine(appendTo, "start");
    if (lingerMs > 0)
        usleep(static_cast<useconds_t>(lingerMs) * 1000);
    // The limit only keeps a broken test from leaving the helper behind.
    for (int i = 0; waitFor && access(waitFor, F_OK) != 0 && i < 24000; ++i)
        usleep(5000);
    AppendLine(appendTo, "end");
    return 0;
}
