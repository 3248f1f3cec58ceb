/*
 * Runs one PAM transaction for another account and builds the environment of a program started
 * under it. Authenticate starts the transaction under AccountServicesLock, answers PAM's prompts
 * through Conversation, and checks the account with pam_acct_mgmt, keeping the handle and the last
 * PAM code in m_status. OpenSession and CloseSession then set up and take down credentials and
 * session in that order, with m_credentials and m_open recording which steps succeeded so that
 * closing undoes only those. Release ends this process's handle silently, and the destructor calls
 * it.
 */
#include "platform/Logon.h"

#include <security/pam_appl.h>
#include <string.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace brevola {

// explicit_bzero is a write the compiler may not drop, so the characters are zeroed in place
// before clear() empties the string.
void WipeText(std::string& text)
{
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

// Answers PAM's prompts: the hidden prompt with the password while the
// account is being authenticated (never afterwards), the visible one with
// the user name; messages need no answer. PAM frees the answers (and
// wipes the password answer) itself.
struct LogonSession::Conversation {
    static int Converse(int count, const pam_message** messages, pam_response** responses,
                        void* data)
    {
        // PAM hands over an array of count message pointers; without one to answer, the
        // conversation reports failure rather than returning an empty reply.
        if (count <= 0 || !messages || !responses)
            return PAM_CONV_ERR;
        const auto* session = static_cast<const LogonSession*>(data);
        // calloc leaves every resp null, which is the reply PAM expects for messages that get no
        // answer.
        auto* replies = static_cast<pam_response*>(
            calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
        if (!replies)
            return PAM_BUF_ERR;
        // Frees the first answered replies, zeroing each one first, so a failed conversation
        // leaves no copy of the password in freed memory.
        auto discard = [&](int answered) {
            for (int j = 0; j < answered; ++j) {
                if (replies[j].resp) {
                    explicit_bzero(replies[j].resp, strlen(replies[j].resp));
                    free(replies[j].resp);
                }
            }
            free(replies);
        };
        for (int i = 0; i < count; ++i) {
            const char* answer = nullptr;
            switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                // m_password is null outside pam_authenticate, so a password prompt from any later
                // PAM call fails the conversation.
                if (!session->m_password) {
                    discard(i);
                    return PAM_CONV_ERR;
                }
                answer = session->m_password->c_str();
                break;
            case PAM_PROMPT_ECHO_ON:
                answer = session->m_user.c_str();
                break;
            default:
                break;
            }
            if (answer) {
                // A strdup copy, because PAM frees each resp with free().
                replies[i].resp = strdup(answer);
                if (!replies[i].resp) {
                    discard(i);
                    return PAM_BUF_ERR;
                }
            }
        }
        *responses = replies;
        return PAM_SUCCESS;
    }
};

LogonSession::LogonSession(std::string service)
    : m_service(std::move(service))
{
}

LogonSession::~LogonSession()
{
    Release();
}

std::string LogonSession::ErrorText(int code)
{
    const char* text = pam_strerror(nullptr, code);
    return text ? text : "";
}

LogonResult LogonSession::Authenticate(const std::string& user, const std::string& password)
{
    LogonResult result;
    std::lock_guard<std::mutex> lock(AccountServicesLock());
    // A transaction left by an earlier call is aborted first, so the object never holds more than
    // one handle.
    if (m_handle) {
        pam_end(m_handle, PAM_ABORT | PAM_DATA_SILENT);
        m_handle = nullptr;
    }
    m_user = user;
    const pam_conv conversation{&Conversation::Converse, this};
    int rc = pam_start(m_service.c_str(), m_user.c_str(), &conversation, &m_handle);
    if (rc != PAM_SUCCESS) {
        result.error = ErrorText(rc);
        // pam_start can fail after filling in the handle, and that handle must still be ended.
        if (m_handle)
            pam_end(m_handle, rc);
        m_handle = nullptr;
        return result;
    }
    // Points at the caller's string only for the length of pam_authenticate, so the caller may
    // wipe its password as soon as this returns.
    m_password = &password;
    rc = pam_authenticate(m_handle, 0);
    m_password = nullptr;
    // The account is checked only after authentication succeeded, and the code of whichever step
    // ran last becomes m_status.
    if (rc == PAM_SUCCESS)
        rc = pam_acct_mgmt(m_handle, 0);
    m_status = rc;
    if (rc == PAM_SUCCESS) {
        result.ok = true;
    } else {
        result.error = ErrorText(rc);
        pam_end(m_handle, rc);
        m_handle = nullptr;
    }
    return result;
}

int LogonSession::OpenSession()
{
    if (!m_handle)
        return PAM_SYSTEM_ERR;
    // Credentials come before the session; m_credentials is set even when pam_open_session then
    // fails, so that CloseSession still deletes them.
    int rc = pam_setcred(m_handle, PAM_ESTABLISH_CRED);
    if (rc == PAM_SUCCESS) {
        m_credentials = true;
        rc = pam_open_session(m_handle, 0);
        m_open = rc == PAM_SUCCESS;
    }
    m_status = rc;
    return rc;
}

std::vector<std::string> LogonSession::SessionEnvironment() const
{
    std::vector<std::string> variables;
    if (!m_handle)
        return variables;
    // pam_getenvlist returns a malloc'd, null-terminated array; every entry is freed here,
    // including those without '=' that are not kept.
    char** list = pam_getenvlist(m_handle);
    if (!list)
        return variables;
    for (char** entry = list; *entry; ++entry) {
        if (std::strchr(*entry, '='))
            variables.emplace_back(*entry);
        free(*entry);
    }
    free(list);
    return variables;
}

void LogonSession::CloseSession()
{
    if (!m_handle)
        return;
    if (m_open) {
        const int rc = pam_close_session(m_handle, 0);
        // A close error replaces the status only when nothing failed before, so pam_end is told
        // about the first failure.
        if (m_status == PAM_SUCCESS)
            m_status = rc;
        m_open = false;
    }
    if (m_credentials) {
        pam_setcred(m_handle, PAM_DELETE_CRED);
        m_credentials = false;
    }
    pam_end(m_handle, m_status);
    m_handle = nullptr;
}

void LogonSession::Release()
{
    if (!m_handle)
        return;
    // The lock is taken only when there is a handle to end.
    std::lock_guard<std::mutex> lock(AccountServicesLock());
    pam_end(m_handle, m_status | PAM_DATA_SILENT);
    m_handle = nullptr;
}

std::vector<std::string> AccountEnvironment(const AccountInfo& info)
{
    std::vector<std::string> env;
    env.push_back("HOME=" + info.home);
    env.push_back("USER=" + info.name);
    env.push_back("LOGNAME=" + info.name);
    env.push_back("SHELL=" + info.shell);
    // The search paths of a fresh login (login.defs: ENV_SUPATH, ENV_PATH).
    env.push_back(info.uid == 0
                      ? "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                      : "PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games");
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        // The name runs up to the first '='; an entry without one is compared as a whole.
        const std::string name = entry.substr(0, entry.find('='));
        // rfind with position 0 tests for an "LC_" prefix, so every locale category is passed on.
        if (name == "DISPLAY" || name == "XAUTHORITY" || name == "LANG" || name == "LANGUAGE" ||
            name.rfind("LC_", 0) == 0)
            env.push_back(entry);
    }
    return env;
}

}  // namespace brevola
