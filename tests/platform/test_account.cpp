// Account lookups against the system's own account database, compared with
// what the C library reports for the same accounts.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Account.h"
#include "platform/SystemInfo.h"

namespace brevola {
namespace {

// What the C library says about an account, copied out of its static
// buffer at once.
struct Expected {
    std::string name;
    uid_t uid;
    gid_t gid;
    std::string gecos;
    std::string home;
    std::string shell;
};

std::optional<Expected> FromPasswd(const passwd* pw)
{
    if (pw == nullptr)
        return std::nullopt;
    // Null gecos, home or shell fields become empty strings, so later comparisons never touch a
    // null pointer.
    return Expected{pw->pw_name,
                    pw->pw_uid,
                    pw->pw_gid,
                    pw->pw_gecos ? pw->pw_gecos : "",
                    pw->pw_dir ? pw->pw_dir : "",
                    pw->pw_shell ? pw->pw_shell : ""};
}

// The accounts every test system has, and the one running the test.
std::vector<std::string> KnownAccountNames()
{
    // root is always listed; nobody and the running user are added only when the passwd database
    // has them, so a tester running as root yields root twice.
    std::vector<std::string> names = {"root"};
    if (::getpwnam("nobody") != nullptr)
        names.push_back("nobody");
    if (const passwd* me = ::getpwuid(::getuid()))
        names.push_back(me->pw_name);
    return names;
}

// Each field must match what the C library reports, and the full name must never hold a comma.
void ExpectSame(const AccountEntry& entry, const Expected& expected)
{
    EXPECT_EQ(entry.name, expected.name);
    EXPECT_EQ(entry.uid, expected.uid) << expected.name;
    EXPECT_EQ(entry.gid, expected.gid) << expected.name;
    // The full name is the gecos field up to its first comma, so a gecos of "A,B,C" gives "A", and
    // one without a comma is taken whole.
    EXPECT_EQ(entry.fullName, expected.gecos.substr(0, expected.gecos.find(','))) << expected.name;
    EXPECT_EQ(entry.fullName.find(','), std::string::npos);
    EXPECT_EQ(entry.home, expected.home) << expected.name;
    EXPECT_EQ(entry.shell, expected.shell) << expected.name;
}

// A number no account has.
uid_t UnusedUid()
{
    // Counts down from a high number until getpwuid finds no account with that uid.
    uid_t uid = 4000000000u;
    while (::getpwuid(uid) != nullptr)
        --uid;
    return uid;
}

TEST(AccountTest, ByNameAndByIdAgreeWithTheSystem)
{
    for (const std::string& name : KnownAccountNames()) {
        const std::optional<Expected> expected = FromPasswd(::getpwnam(name.c_str()));
        ASSERT_TRUE(expected.has_value()) << name;
        const std::optional<AccountEntry> byName = AccountByName(name);
        ASSERT_TRUE(byName.has_value()) << name;
        ExpectSame(*byName, *expected);
        // The by-id result is compared with getpwuid's answer rather than with the by-name entry,
        // because another name can share the same uid.
        const std::optional<AccountEntry> byId = AccountById(expected->uid);
        ASSERT_TRUE(byId.has_value()) << name;
        // Two accounts may share a number; the lookup gives the first.
        ExpectSame(*byId, *FromPasswd(::getpwuid(expected->uid)));
    }
    const std::optional<AccountEntry> root = AccountById(0);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->uid, 0u);
}

TEST(AccountTest, UnknownAccounts)
{
    const char* names[] = {"brevola-no-such-account", "", "root\n", "ROOT-not-there"};
    for (const char* name : names) {
        // Unknown names, the empty name and a name with a trailing newline must all fail in both
        // lookup functions.
        EXPECT_EQ(AccountByName(name), std::nullopt) << name;
        AccountInfo info;
        info.name = "untouched";
        EXPECT_FALSE(LookupAccount(name, info)) << name;
    }
    EXPECT_FALSE(AccountById(UnusedUid()).has_value());
}

TEST(AccountTest, LookupGivesTheAccountWithItsGroups)
{
    for (const std::string& name : KnownAccountNames()) {
        const std::optional<Expected> expected = FromPasswd(::getpwnam(name.c_str()));
        ASSERT_TRUE(expected.has_value());
        AccountInfo info;
        ASSERT_TRUE(LookupAccount(name, info)) << name;
        EXPECT_EQ(info.name, expected->name);
        EXPECT_EQ(info.uid, expected->uid);
        EXPECT_EQ(info.gid, expected->gid);
        EXPECT_EQ(info.home, expected->home);
        // An account with an empty shell field is expected to report /bin/sh.
        EXPECT_EQ(info.shell, expected->shell.empty() ? "/bin/sh" : expected->shell);

        // getgrouplist fills at most 256 entries and sets count to the real number; it returns -1
        // when there are more, which fails the assertion.
        int count = 256;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        ASSERT_GE(::getgrouplist(name.c_str(), expected->gid, groups.data(), &count), 0) << name;
        groups.resize(static_cast<std::size_t>(count));
        std::vector<gid_t> got = info.groups;
        // Both lists are sorted, so only the set of groups is compared, not the order each call
        // gives them in.
        std::sort(got.begin(), got.end());
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(got, groups) << name;
        EXPECT_NE(std::find(info.groups.begin(), info.groups.end(), expected->gid),
                  info.groups.end())
            << "the primary group is among the groups of " << name;
    }
}

TEST(AccountTest, TrustedOwnersAreRootAndTheEffectiveUser)
{
    EXPECT_TRUE(IsTrustedOwner(0));
    EXPECT_TRUE(IsTrustedOwner(::geteuid()));
    // A uid with no account stands for any owner other than root and the tester.
    const uid_t other = UnusedUid();
    ASSERT_NE(other, ::geteuid());
    EXPECT_FALSE(IsTrustedOwner(other));
    if (const passwd* nobody = ::getpwnam("nobody");
        nobody != nullptr && nobody->pw_uid != ::geteuid()) {
        EXPECT_FALSE(IsTrustedOwner(nobody->pw_uid));
    }
}

TEST(AccountTest, DisplayNameIsTheFullNameOfTheRealUser)
{
    // The display name follows the real uid from getuid, not the effective one.
    const std::optional<Expected> me = FromPasswd(::getpwuid(::getuid()));
    ASSERT_TRUE(me.has_value());
    EXPECT_EQ(GetUserDisplayName(), me->gecos.substr(0, me->gecos.find(',')));
}

}  // namespace
}  // namespace brevola
