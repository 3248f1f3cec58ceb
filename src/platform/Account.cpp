/*
 * Reads the account database through the reentrant getpw*_r calls, and each public function takes
 * AccountServicesLock before it looks anything up. FindEntry handles the buffer for both the
 * lookup by name and the lookup by number, and it copies the entry into owned strings, so nothing
 * points into its buffer after it returns. LookupAccount adds the account's group list.
 */
#include "platform/Account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

namespace brevola {

namespace {

// The largest buffer an entry may need before the lookup gives up.
constexpr std::size_t kMaxEntryBuffer = std::size_t{1} << 22;

// Looks an entry up with lookup (getpwnam_r or getpwuid_r bound to its key),
// giving it a larger buffer while the entry does not fit. The caller holds
// AccountServicesLock.
template <typename Lookup>
std::optional<AccountEntry> FindEntry(Lookup lookup)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // When sysconf gives no size (-1), the first try uses 16384 bytes.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int rc = lookup(&entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit, so the buffer doubles (16384, 32768, and so on)
        // until it reaches kMaxEntryBuffer (4 MiB); after that, ERANGE counts as failure.
        if (rc == ERANGE && buffer.size() < kMaxEntryBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // found stays null when no such account exists, even when rc is 0.
        if (rc != 0 || found == nullptr)
            return std::nullopt;
        break;
    }
    AccountEntry result;
    result.name = entry.pw_name != nullptr ? entry.pw_name : "";
    result.uid = entry.pw_uid;
    result.gid = entry.pw_gid;
    if (entry.pw_gecos != nullptr) {
        const std::string gecos = entry.pw_gecos;
        // A GECOS field of "Admin,Room 4,," gives fullName "Admin"; without a comma, find gives
        // npos and substr keeps the whole field.
        result.fullName = gecos.substr(0, gecos.find(','));
    }
    result.home = entry.pw_dir != nullptr ? entry.pw_dir : "";
    result.shell = entry.pw_shell != nullptr ? entry.pw_shell : "";
    return result;
}

std::optional<AccountEntry> FindByName(const std::string& name)
{
    return FindEntry([&name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
    });
}

}  // namespace

std::mutex& AccountServicesLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<AccountEntry> AccountByName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(AccountServicesLock());
    return FindByName(name);
}

std::optional<AccountEntry> AccountById(uid_t uid)
{
    std::lock_guard<std::mutex> lock(AccountServicesLock());
    return FindEntry([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwuid_r(uid, entry, buffer, size, found);
    });
}

bool LookupAccount(const std::string& user, AccountInfo& info)
{
    std::lock_guard<std::mutex> lock(AccountServicesLock());
    const std::optional<AccountEntry> entry = FindByName(user);
    if (!entry)
        return false;
    info.name = entry->name;
    info.uid = entry->uid;
    info.gid = entry->gid;
    info.home = entry->home;
    info.shell = entry->shell.empty() ? "/bin/sh" : entry->shell;

    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // getgrouplist returns -1 when the list does not fit and sets count to the number needed. If
    // count did not grow, the buffer doubles so the loop still makes progress, and the resize
    // after the loop trims the list to the count actually filled.
    while (::getgrouplist(info.name.c_str(), info.gid, groups.data(), &count) < 0) {
        if (count <= static_cast<int>(groups.size()))
            count = static_cast<int>(groups.size()) * 2;
        groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(count));
    info.groups = std::move(groups);
    return true;
}

bool IsTrustedOwner(uid_t uid)
{
    return uid == 0 || uid == ::geteuid();
}

}  // namespace brevola
