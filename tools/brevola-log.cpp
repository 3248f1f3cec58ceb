// brevola-log: prints or checks a scrambled Brevola log file.
#include "log/LogDatei.h"
#include "log/LogReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: brevola-log [--check] FILE [KEY]\n"
    "       brevola-log --help\n"
    "\n"
    "Prints every record of the scrambled log FILE as its CSV line (time stamp,\n"
    "user, addresses, event text), one record a line. KEY is the key text as\n"
    "given after '|' in the LOG= argument (hexadecimal digits); without it the\n"
    "empty key is used. A wrong key gives unreadable lines, not an error.\n"
    "\n"
    "  --check  only verify that every record is whole; prints nothing when\n"
    "           it is. Exit 0 when whole, 1 naming the byte offset of the\n"
    "           first damaged record.\n"
    "  --help   show this text.\n"
    "\n"
    "Exit codes: 0 all records whole, 1 damaged file, 2 usage error or\n"
    "unreadable file.\n";

int UsageError(const std::string& message)
{
    std::cerr << "brevola-log: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool check = false;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (!optionsEnded && arg == "--check") {
            check = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty() || operands.size() > 2)
        return UsageError(operands.empty() ? "no log file given" : "too many arguments");

    const std::string& path = operands[0];
    std::string data;
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return UsageError("cannot open " + path + ": " + std::strerror(errno));
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            data.append(chunk, n);
        const bool failed = std::ferror(file) != 0;
        const int error = errno;
        std::fclose(file);
        if (failed)
            return UsageError("cannot read " + path + ": " + std::strerror(error));
    }

    const std::string key = brevola::DeriveKey(operands.size() > 1 ? operands[1] : std::string());
    const brevola::LogDecodeResult result = brevola::DecodeLogRecords(data, key);

    if (!check) {
        for (const brevola::LogRecord& record : result.records) {
            std::string_view line = record.line;
            if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n")
                line.remove_suffix(2);
            std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
            std::cout.put('\n');
        }
        std::cout.flush();
    }
    if (!result.complete) {
        std::cerr << "brevola-log: " << path << ": " << result.fault << "\n";
        return 1;
    }
    return 0;
}
