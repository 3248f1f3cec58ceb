#pragma once
// Starts programs and documents on worker threads: directly as the current
// user, under another account (PAM, with a session that lasts as long as
// the program), or through the desktop (GIO; pkexec for "runas").
#include <memory>
#include <string>

#include "browse/FrameHost.h"

namespace brevola {

struct LaunchRequest {
    std::string program;
    std::string parameters;
    std::string directory;
    bool reportErrors = true;
    int flags = 0;  // bit 0: elevated ("runas")
    std::string user;
    std::string password;
};

class Launcher {
public:
    // Starts under another account go through the PAM service "brevola"
    // or, with the second form, through the service named.
    explicit Launcher(IFrameHost& frame);
    Launcher(IFrameHost& frame, std::string logonService);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Direct start (logon way when user is not empty). Returns at once.
    bool StartProgram(const std::string& program, const std::string& parameters,
                      const std::string& directory, const std::string& user,
                      const std::string& password, int flags, bool reportErrors);
    // Desktop start: documents with their default application, native
    // programs directly, bit 0 of flags through pkexec. Returns at once.
    bool StartProgramWithShell(const std::string& program, const std::string& parameters,
                               const std::string& directory, int flags);

    // Number of starts whose worker thread has not ended yet.
    int RunningStarts() const;

    // State shared with the worker threads (defined with the launcher).
    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace brevola
