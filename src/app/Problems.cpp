/*
 * Builds the single-line problem reports that go to standard error. ErrorReason turns an error
 * number into text, and AppendPrintable escapes control bytes so each report stays one line.
 * ReportFileProblem and ReportProfileWriteFailure build a subject and a reason, then pass them to
 * ReportProblem, which does the one write.
 */
#include "app/Problems.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/Spawn.h"

namespace brevola {

namespace {

void AppendPrintable(std::string& out, std::string_view text)
{
    static const char* const kHex = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become \xHH, e.g. a line feed 0x0a gives "\x0a"; bytes from
        // 0x80 up pass unchanged, so UTF-8 names stay readable.
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string ErrorReason(int error)
{
    if (error == 0) {
        return "unknown error";
    }
    return SystemErrorText(error);
}

void ReportProblem(std::string_view subject, std::string_view reason)
{
    std::string line = kProblemPrefix;
    line += ": ";
    AppendPrintable(line, subject);
    line += ": ";
    AppendPrintable(line, reason);
    line += '\n';
    // Restoring errno keeps the caller's error visible after the write to standard error.
    const int saved = errno;
    // Nothing more can be done when standard error itself fails.
    static_cast<void>(WriteAll(STDERR_FILENO, line));
    errno = saved;
}

void ReportFileProblem(std::string_view what, std::string_view file, int error)
{
    std::string subject(what);
    subject += ' ';
    subject += file;
    ReportProblem(subject, ErrorReason(error));
}

bool ReportProfileWriteFailure(const std::string& file, int error, const std::string& reason)
{
    static std::mutex mutex;
    static std::set<std::pair<std::string, int>> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A pair already in the set makes emplace return false, so each file and error pair is
        // reported once. A different error for the same file still reports. The lock covers only
        // the set, not the write.
        if (!reported.emplace(file, error).second) {
            return false;
        }
    }
    ReportProblem("profile file " + file + " is not written",
                  reason.empty() ? ErrorReason(error) : reason);
    return true;
}

}  // namespace brevola
