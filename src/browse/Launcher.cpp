#include "browse/Launcher.h"
#include "platform/Utf8.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/CommandLineSplit.h"
#include "platform/Account.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/Logon.h"
#include "platform/Spawn.h"
#include "platform/X11Foreground.h"

namespace brevola {

// Shared by the launcher and its worker threads. A worker may outlive the
// launcher (nobody waits for it); from then on its messages go to standard
// error instead of the destroyed frame.
struct Launcher::Impl {
    Impl(IFrameHost& host, std::string service)
        : frame(&host),
          logonService(std::move(service))
    {
    }

    void ShowMessage(const std::string& text);

    std::mutex mutex;
    std::condition_variable messagesClosed;
    IFrameHost* frame;
    const std::string logonService;
    int messagesShowing = 0;
    std::atomic<int> running{0};
};

void Launcher::Impl::ShowMessage(const std::string& text)
{
    IFrameHost* host = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        host = frame;
        if (host)
            ++messagesShowing;
    }
    if (!host) {
        StderrFrameHost().ShowMessage(text);
        return;
    }
    struct Closed {
        Impl& impl;
        ~Closed()
        {
            {
                std::lock_guard<std::mutex> lock(impl.mutex);
                --impl.messagesShowing;
            }
            impl.messagesClosed.notify_all();
        }
    } closed{*this};
    host->ShowMessage(text);
}

namespace {

// The decision a worker carries out dies with it; the password is
// overwritten first.
struct RequestDisposer {
    void operator()(LinkDecision* request) const
    {
        WipeText(request->password);
        std::default_delete<LinkDecision>()(request);
    }
};
using RequestPtr = std::unique_ptr<LinkDecision, RequestDisposer>;

using Procedure = void (*)(Launcher::Impl&, LinkDecision&);

// The command line of the direct ways: the program in double quotes (kept
// as it is when it already begins with one), a blank, the parameters.
std::string CommandLineOf(const LinkDecision& request)
{
    if (!request.program.empty() && request.program[0] == '"')
        return request.program + " " + request.parameters;
    return "\"" + request.program + "\" " + request.parameters;
}

// The file to run and the arguments it receives: what a program built for
// the Microsoft C runtime would have read from that command line.
void ArgumentsOf(const LinkDecision& request, std::string& file, std::vector<std::string>& argv)
{
    if (!request.program.empty() && request.program[0] == '"') {
        argv = SplitCommandLine(CommandLineOf(request));
        file = argv[0];
        return;
    }
    file = request.program;
    argv = SplitParameters(request.parameters);
    argv.insert(argv.begin(), file);
}

// Polls until the program shows its first visible window, which is then
// brought to the front, or until the program ends.
void ForegroundStep(const StartedProgram& program)
{
    X11Foreground foreground;
    if (!foreground.Available())
        return;
    while (true) {
        const bool raised = foreground.RaiseFirstVisibleWindow(program.Pid());
        if (program.WaitForEnd(std::chrono::milliseconds(10)))
            break;
        if (raised)
            break;
    }
}

// The message for a failed start: the system's text for the error. When
// the file is there but the system says "not found", what is missing is
// its interpreter (the program of its "#!" line, or the loader of a
// program built for another system); the message names the program and,
// where it can be read, that interpreter, and keeps the system's text.
std::string StartFailureText(const SpawnResult& result)
{
    const std::string systemText = SystemErrorText(result.error);
    if (result.fileWithoutInterpreter.empty())
        return systemText;
    const std::string interpreter = InterpreterOf(result.fileWithoutInterpreter);
    std::string text = "Programm \"" + result.fileWithoutInterpreter + "\": ";
    if (interpreter.empty())
        text += "Interpreter nicht gefunden";
    else
        text += "Interpreter \"" + interpreter + "\" nicht gefunden";
    return text + " (" + systemText + ")";
}

void ProcessLaunchThread(Launcher::Impl& impl, LinkDecision& request)
{
    SpawnOptions options;
    ArgumentsOf(request, options.program, options.argv);
    options.directory = request.directory;
    SpawnResult result = SpawnDetached(options);
    if (result.error != 0) {
        // An exec never asks for elevation on this system, so there is no
        // case of handing the start on to the desktop's elevated way.
        impl.ShowMessage(StartFailureText(result));
        return;
    }
    ForegroundStep(result.program);
}

void LogonLaunchThread(Launcher::Impl& impl, LinkDecision& request)
{
    auto fail = [&](const std::string& text) { impl.ShowMessage(text); };
    // The limits of the account start: 127 characters for user name and
    // password, 259 for the command line and the working directory.
    if (Utf16Length(request.user) > 127 || Utf16Length(request.password) > 127 ||
        Utf16Length(CommandLineOf(request)) > 259 || Utf16Length(request.directory) > 259) {
        fail(SystemErrorText(E2BIG));
        return;
    }
    // Switching to another account needs the privilege to do so.
    if (geteuid() != 0) {
        fail(SystemErrorText(EPERM));
        return;
    }
    LogonSession session(impl.logonService);
    const LogonResult logon = session.Authenticate(request.user, request.password);
    WipeText(request.password);
    if (!logon.ok) {
        fail(logon.error);
        return;
    }
    AccountInfo account;
    if (!LookupAccount(request.user, account)) {
        fail(SystemErrorText(ENOENT));
        return;
    }
    SpawnOptions options;
    ArgumentsOf(request, options.program, options.argv);
    options.directory = request.directory;
    options.environment = AccountEnvironment(account);
    options.identity = SpawnIdentity{account.uid, account.gid, account.groups};
    // Nothing of ours (a session log, a terminal) reaches the account.
    options.nullStandardStreams = true;
    // The supervisor holds the account's PAM session for as long as the
    // program runs, the way a login program does, and closes it then.
    Supervision supervision;
    supervision.begin = [&session](std::vector<std::string>& variables) {
        const int code = session.OpenSession();
        if (code == 0)
            variables = session.SessionEnvironment();
        return code;
    };
    supervision.end = [&session] { session.CloseSession(); };
    supervision.forkGuard = &AccountServicesLock();
    SpawnResult result = SpawnSupervised(options, supervision);
    session.Release();
    if (result.error != 0) {
        fail(result.step == SpawnStep::Session ? LogonSession::ErrorText(result.error)
                                               : StartFailureText(result));
        return;
    }
    ForegroundStep(result.program);
}

// A document or an address with its default application (the desktop's
// own text when that fails).
void OpenWithDesktop(Launcher::Impl& impl, const std::string& target)
{
    if (target.empty()) {
        impl.ShowMessage(SystemErrorText(ENOENT));
        return;
    }
    std::string error;
    if (!OpenWithDefaultApplication(target, error))
        impl.ShowMessage(error);
}

void ShellLaunchThread(Launcher::Impl& impl, LinkDecision& request)
{
    OpenWithDesktop(impl, request.program);
}

void DocumentLaunchThread(Launcher::Impl& impl, LinkDecision& request)
{
    OpenWithDesktop(impl, request.file);
}

void ElevatedLaunchThread(Launcher::Impl& impl, LinkDecision& request)
{
    std::string error;
    if (!RunElevated(request.program, SplitParameters(request.parameters), request.directory,
                     error) &&
        !error.empty())
        impl.ShowMessage(error);
}

// The worker procedure that carries out a decision; none for the actions
// that start nothing.
Procedure ProcedureFor(const LinkDecision& decision)
{
    if (decision.action == LinkAction::Open)
        return &DocumentLaunchThread;
    if (decision.action != LinkAction::Program)
        return nullptr;
    switch (decision.way) {
    case StartWay::Direct:
        return &ProcessLaunchThread;
    case StartWay::Logon:
        return &LogonLaunchThread;
    case StartWay::Shell:
        return &ShellLaunchThread;
    case StartWay::Runas:
        return &ElevatedLaunchThread;
    }
    return nullptr;
}

bool StartWorker(const std::shared_ptr<Launcher::Impl>& impl, RequestPtr request,
                 Procedure procedure)
{
    ++impl->running;
    try {
        std::thread([impl, request = std::move(request), procedure]() mutable {
            try {
                procedure(*impl, *request);
            } catch (const std::exception& e) {
                impl->ShowMessage(e.what());
            } catch (...) {
            }
            request.reset();
            --impl->running;
        }).detach();
    } catch (const std::system_error& e) {
        --impl->running;
        impl->ShowMessage(SystemErrorText(e.code().value()));
        return false;
    }
    return true;
}

}  // namespace

Launcher::Launcher(IFrameHost& frame)
    : Launcher(frame, kLogonService)
{
}

Launcher::Launcher(IFrameHost& frame, std::string logonService)
    : m_impl(std::make_shared<Impl>(frame, std::move(logonService)))
{
}

Launcher::~Launcher()
{
    // Workers go on by themselves; only a message that is being shown right
    // now still uses the frame, and the frame must outlive it.
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    m_impl->frame = nullptr;
    m_impl->messagesClosed.wait(lock, [this] { return m_impl->messagesShowing == 0; });
}

bool Launcher::Start(LinkDecision decision)
{
    const Procedure procedure = ProcedureFor(decision);
    if (!procedure)
        return false;
    RequestPtr request(std::make_unique<LinkDecision>(std::move(decision)).release());
    return StartWorker(m_impl, std::move(request), procedure);
}

int Launcher::RunningStarts() const
{
    return m_impl->running.load();
}

}  // namespace brevola
