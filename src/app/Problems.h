#pragma once
// Problems the program goes on after: a settings or profile file that is
// missing, a profile that cannot be written, a command-list line that
// fails. Nothing is shown in the window; each problem is one line on
// standard error, "brevola: <subject>: <reason>", so that whoever runs a
// kiosk finds it in the session log.
#include <string>
#include <string_view>

namespace brevola {

// The name that begins every line.
inline constexpr const char* kProblemPrefix = "brevola";

// The reason for an error number: the system's text (in the language of
// the process locale); "unknown error" for 0.
std::string ErrorReason(int error);

// Writes "brevola: <subject>: <reason>" and a line feed to standard error,
// in one write so that lines of several threads never mix. Control
// characters (a file name may hold a line feed) are written as \xHH, so a
// problem is always exactly one line.
void ReportProblem(std::string_view subject, std::string_view reason);

// "brevola: <what> <file>: <system's text for error>", e.g.
// "brevola: settings file /x/y.ini: No such file or directory".
void ReportFileProblem(std::string_view what, std::string_view file, int error);

// For the writers of the profile file: a write to file failed with error
// (errno of the failure, 0 when it is not known). The first failure of a
// file with an error is reported as "brevola: profile file <file> is not
// written: <reason>"; the same failure again in this run is not (the
// window's close writes many values, and one line tells it all). Returns
// whether a line was written. Callable from any thread.
// reason, when not empty, is said instead of the system's text for error.
bool ReportProfileWriteFailure(const std::string& file, int error,
                               const std::string& reason = std::string());

}  // namespace brevola
