#pragma once
// Logging on to another account: checking user name and password with PAM,
// and what a program started under that account gets from it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace brevola {

struct AccountInfo {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // all groups of the account, its primary group included
    std::string home;
    std::string shell;
};

struct LogonResult {
    bool ok = false;
    std::string error;  // PAM's text for the failure
};

// Authenticates the account with the PAM service "brevola" (the system's
// "other" rules apply when there is no file of that name) and checks that
// the account may be used now. The password is handed to PAM only as the
// answer of its password prompt. Needs the privilege to read the
// account database, i.e. root.
LogonResult AuthenticateAccount(const std::string& user, const std::string& password);

// The account entry and group list; false when there is no such account.
bool LookupAccount(const std::string& user, AccountInfo& info);

// The environment of a program started under the account: HOME, USER,
// LOGNAME, SHELL and PATH of the account; the display (DISPLAY,
// XAUTHORITY) and the language settings (LANG, LANGUAGE, LC_*) are taken
// over from this process so that the program can show its window in the
// same session and language.
std::vector<std::string> AccountEnvironment(const AccountInfo& info);

// Overwrites the text's characters before it goes away.
void WipeText(std::string& text);

}  // namespace brevola
