#pragma once
// Opening documents and programs through the desktop.
#include <string>
#include <vector>

namespace brevola {

// Opens a document (a path, relative ones from the current directory) or an
// address with the desktop's default application for it. False with GIO's
// message in error when that fails.
bool OpenWithDefaultApplication(const std::string& target, std::string& error);

// Starts program with its arguments as another (by default the
// administrative) account through pkexec, which asks for the
// authorisation itself. Only /usr/bin/pkexec or /bin/pkexec is run, never
// a pkexec found on the search path; without either, the system's text
// for a missing file is the error. pkexec needs its parent alive, so the calling
// thread stays until the program has ended and collects it. False with
// pkexec's own text in error when pkexec gave up without starting it.
// The program's standard error goes to an anonymous temporary file.
bool RunElevated(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, std::string& error);

}  // namespace brevola
