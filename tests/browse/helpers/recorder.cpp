// Test helper: records how it was started. Writes its arguments, working
// directory, ids, session and environment to the file named by
// --record-to=PATH (any argument) or $BREVOLA_RECORD_FILE; texts are
// written in hexadecimal so that every byte survives. With
// --linger-ms=N it stays N milliseconds before it ends.
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out.empty() ? "-" : out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* target = std::getenv("BREVOLA_RECORD_FILE");
    long lingerMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--record-to=", 12) == 0) target = argv[i] + 12;
        if (std::strncmp(argv[i], "--linger-ms=", 12) == 0) lingerMs = std::atol(argv[i] + 12);
    }
    if (!target || !*target) return 2;

    std::string text;
    text += "pid " + std::to_string(getpid()) + "\n";
    text += "ppid " + std::to_string(getppid()) + "\n";
    text += "sid " + std::to_string(getsid(0)) + "\n";
    text += "uid " + std::to_string(getuid()) + "\n";
    text += "gid " + std::to_string(getgid()) + "\n";
    std::vector<gid_t> groups(256);
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    text += "groups";
    for (int i = 0; i < count; ++i) text += " " + std::to_string(groups[static_cast<std::size_t>(i)]);
    text += "\n";
    char cwd[4096];
    text += "cwd " + Hex(getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    for (int i = 0; i < argc; ++i) text += "arg " + Hex(argv[i]) + "\n";
    for (char** e = environ; e && *e; ++e) text += "env " + Hex(*e) + "\n";

    // Written beside the target and renamed, so readers see all or nothing.
    const std::string temporary = std::string(target) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return 3;
    std::fwrite(text.data(), 1, text.size(), file);
    if (std::fclose(file) != 0) return 3;
    if (std::rename(temporary.c_str(), target) != 0) return 3;

    if (lingerMs > 0) usleep(static_cast<useconds_t>(lingerMs) * 1000);
    return 0;
}
