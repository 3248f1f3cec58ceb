#pragma once
// Logging on to another account: checking user name and password with PAM,
// the PAM session of a program started under that account, and what that
// program gets from the account.
#include <string>
#include <vector>

#include "platform/Account.h"

struct pam_handle;
typedef struct pam_handle pam_handle_t;

namespace brevola {

// The PAM service of starts under another account. The system's "other"
// rules apply when /etc/pam.d has no file of that name.
inline constexpr const char* kLogonService = "brevola";

struct LogonResult {
    bool ok = false;
    std::string error;  // PAM's text for the failure
};

// One PAM transaction for an account, as a login program runs it. This
// process authenticates the account and checks that it may be used now;
// the process that watches the started program opens the session (with
// the account's credentials) before the program starts and closes it when
// the program has ended. This process then lets go of its own copy of the
// transaction without touching that session.
class LogonSession {
public:
    explicit LogonSession(std::string service = kLogonService);
    ~LogonSession();  // Release()
    LogonSession(const LogonSession&) = delete;
    LogonSession& operator=(const LogonSession&) = delete;

    // pam_start, pam_authenticate and pam_acct_mgmt. The password is handed
    // to PAM only as the answer of its password prompt, and only here:
    // later prompts get no answer, so the caller may wipe it right after.
    LogonResult Authenticate(const std::string& user, const std::string& password);

    // In the watching process only (they take no lock: the lock was held,
    // by another thread, when that process was forked).
    // pam_setcred(PAM_ESTABLISH_CRED), then pam_open_session. 0
    // (PAM_SUCCESS) or the PAM code of the failing step; then the session
    // is not open.
    int OpenSession();
    // The variables the session's modules set, "NAME=value".
    std::vector<std::string> SessionEnvironment() const;
    // pam_close_session and pam_setcred(PAM_DELETE_CRED) as far as they
    // were opened and established, then pam_end.
    void CloseSession();

    // Ends this process's copy of the transaction (pam_end with
    // PAM_DATA_SILENT): a session or credentials that a forked process
    // holds stay as they are.
    void Release();

    // PAM's text for a code.
    static std::string ErrorText(int code);

    // Answers PAM's prompts (defined with the session).
    struct Conversation;

private:
    std::string m_service;
    std::string m_user;
    const std::string* m_password = nullptr;  // only while Authenticate runs
    pam_handle_t* m_handle = nullptr;
    int m_status = 0;
    bool m_credentials = false;
    bool m_open = false;
};

// The environment of a program started under the account: HOME, USER,
// LOGNAME, SHELL and PATH of the account; the display (DISPLAY,
// XAUTHORITY) and the language settings (LANG, LANGUAGE, LC_*) are taken
// over from this process so that the program can show its window in the
// same session and language.
std::vector<std::string> AccountEnvironment(const AccountInfo& info);

// Overwrites the text's characters before it goes away.
void WipeText(std::string& text);

}  // namespace brevola
