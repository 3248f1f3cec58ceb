#include "platform/Logon.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

extern char** environ;

namespace brevola {

void WipeText(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

namespace {

struct Credentials {
    const std::string* user;
    const std::string* password;
};

// Answers PAM's prompts: the hidden prompt with the password, the visible
// one with the user name; messages need no answer. PAM frees the answers
// (and wipes the password answer) itself.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || !messages || !responses) return PAM_CONV_ERR;
    const auto* credentials = static_cast<const Credentials*>(data);
    auto* replies = static_cast<pam_response*>(calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char* answer = nullptr;
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                answer = credentials->password->c_str();
                break;
            case PAM_PROMPT_ECHO_ON:
                answer = credentials->user->c_str();
                break;
            default:
                break;
        }
        if (answer) {
            replies[i].resp = strdup(answer);
            if (!replies[i].resp) {
                for (int j = 0; j < i; ++j) {
                    if (replies[j].resp) {
                        explicit_bzero(replies[j].resp, strlen(replies[j].resp));
                        free(replies[j].resp);
                    }
                }
                free(replies);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

}  // namespace

LogonResult AuthenticateAccount(const std::string& user, const std::string& password) {
    LogonResult result;
    Credentials credentials{&user, &password};
    const pam_conv conversation{&Converse, &credentials};
    pam_handle_t* handle = nullptr;
    int rc = pam_start("brevola", user.c_str(), &conversation, &handle);
    if (rc != PAM_SUCCESS) {
        result.error = pam_strerror(handle, rc);
        if (handle) pam_end(handle, rc);
        return result;
    }
    rc = pam_authenticate(handle, 0);
    if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, 0);
    if (rc == PAM_SUCCESS) {
        result.ok = true;
    } else {
        const char* text = pam_strerror(handle, rc);
        result.error = text ? text : "";
    }
    pam_end(handle, rc);
    return result;
}

bool LookupAccount(const std::string& user, AccountInfo& info) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        const int rc = getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 22)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found) return false;
        break;
    }
    info.name = entry.pw_name;
    info.uid = entry.pw_uid;
    info.gid = entry.pw_gid;
    info.home = entry.pw_dir ? entry.pw_dir : "";
    info.shell = (entry.pw_shell && *entry.pw_shell) ? entry.pw_shell : "/bin/sh";

    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (getgrouplist(info.name.c_str(), info.gid, groups.data(), &count) < 0) {
        if (count <= static_cast<int>(groups.size())) count = static_cast<int>(groups.size()) * 2;
        groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(count));
    info.groups = std::move(groups);
    return true;
}

std::vector<std::string> AccountEnvironment(const AccountInfo& info) {
    std::vector<std::string> env;
    env.push_back("HOME=" + info.home);
    env.push_back("USER=" + info.name);
    env.push_back("LOGNAME=" + info.name);
    env.push_back("SHELL=" + info.shell);
    // The search paths of a fresh login (login.defs: ENV_SUPATH, ENV_PATH).
    env.push_back(info.uid == 0 ? "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                                : "PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games");
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "XAUTHORITY" || name == "LANG" || name == "LANGUAGE" ||
            name.rfind("LC_", 0) == 0)
            env.push_back(entry);
    }
    return env;
}

}  // namespace brevola
