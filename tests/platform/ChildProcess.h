#pragma once
// Running part of a test in a forked child process, optionally as the
// unprivileged account "nobody".
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace brevola::test {

struct Account {
    uid_t uid;
    gid_t gid;
};

// The account "nobody", when it exists.
inline std::optional<Account> Nobody()
{
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr || pw->pw_uid == 0)
        return std::nullopt;
    return Account{pw->pw_uid, pw->pw_gid};
}

// Drops every privilege for good: groups, group and user.
inline bool BecomeAccount(const Account& account)
{
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(account.gid, account.gid, account.gid) == 0 &&
           ::setresuid(account.uid, account.uid, account.uid) == 0;
}

// Starts fn in a child process (as account when given) and returns its pid.
// The child ends with fn's result as exit status; 100 means it could not
// change its account.
inline pid_t StartChild(const std::function<int()>& fn,
                        std::optional<Account> account = std::nullopt)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (account && !BecomeAccount(*account))
            ::_exit(100);
        ::_exit(fn());
    }
    return pid;
}

// The exit status of the child, or -1 when it did not exit normally.
inline int WaitChild(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs fn in a child process (as account when given) and returns its exit
// status.
inline int RunInChild(const std::function<int()>& fn, std::optional<Account> account = std::nullopt)
{
    return WaitChild(StartChild(fn, account));
}

}  // namespace brevola::test
