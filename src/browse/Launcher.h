#pragma once
// Starts programs and documents on worker threads: directly as the current
// user, under another account (PAM, with a session that lasts as long as
// the program), or through the desktop (GIO; pkexec for "runas").
#include <memory>
#include <string>

#include "browse/FrameHost.h"
#include "browse/LinkDecision.h"

namespace brevola {

class Launcher {
public:
    // Starts under another account go through the PAM service "brevola"
    // or, with the second form, through the service named.
    explicit Launcher(IFrameHost& frame);
    Launcher(IFrameHost& frame, std::string logonService);
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Carries out a Program or Open decision as it stands, on a worker
    // thread of its own that owns the decision from now on (and overwrites
    // its password before it lets go of it). Returns at once: true when the
    // worker runs, false for any other action and when no thread could be
    // started (shown as a message).
    //
    // Program, Direct: the program with its parameters split into
    // arguments, as the current user; Logon: the same under the account of
    // user and password. Failures of both show the system's text. Shell:
    // the program (a document or an address) with its default application;
    // Runas: the program with its arguments through pkexec. Open: the file
    // with its default application. The desktop's and pkexec's failures
    // show their own texts.
    bool Start(LinkDecision decision);

    // Number of starts whose worker thread has not ended yet.
    int RunningStarts() const;

    // State shared with the worker threads (defined with the launcher).
    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace brevola
