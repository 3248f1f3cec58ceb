#pragma once
// The system's account database: the entry of an account found by name or
// by number, an account's groups, and which owners a file or directory may
// have without another user being able to change it.
#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brevola {

// One entry of the account database.
struct AccountEntry {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string fullName;  // the GECOS field up to its first ','
    std::string home;      // empty when the entry has none
    std::string shell;     // as the entry has it, possibly empty
};

// An account as a program started under it needs it.
struct AccountInfo {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // all groups of the account, its primary group included
    std::string home;
    std::string shell;  // "/bin/sh" when the entry names none
};

// Held by every call into PAM or the account database in this process, and
// by the thread that forks a process which goes on to use them (the
// supervisor of a started program): the forked copy must not inherit those
// libraries in the middle of another thread's call. The functions below
// take it themselves.
std::mutex& AccountServicesLock();

// The entry of the account of that name; nullopt when there is none or the
// database cannot be read.
std::optional<AccountEntry> AccountByName(const std::string& name);

// The entry of the account with that number; nullopt when there is none or
// the database cannot be read.
std::optional<AccountEntry> AccountById(uid_t uid);

// The account entry and group list; false when there is no such account.
bool LookupAccount(const std::string& user, AccountInfo& info);

// Whether an owner is one that a process may trust with what it creates,
// writes or follows: root or the process's effective user. Anybody else
// could swap the file, directory or link for one of their own.
bool IsTrustedOwner(uid_t uid);

}  // namespace brevola
