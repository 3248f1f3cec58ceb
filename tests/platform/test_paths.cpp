// Paths on a real file system: the current directory, addresses told from
// paths, existence, and lookups along a search path.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

using test::TempDir;
using test::WriteFile;

// Changes the current directory for one test and goes back afterwards.
class CurrentDirectoryGuard {
public:
    // Records the directory at construction, so the destructor can return to it even when an
    // ASSERT ends the test early.
    CurrentDirectoryGuard()
        : m_old(fs::current_path())
    {
    }
    ~CurrentDirectoryGuard() { fs::current_path(m_old); }
    // Copying is removed so that only one object restores each recorded directory.
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    fs::path m_old;
};

// Sets $PATH for one test and puts the old value back afterwards.
class PathVariableGuard {
public:
    // A null value unsets PATH, which lets tests tell an unset variable from an empty one.
    explicit PathVariableGuard(const char* value)
    {
        // The old value is copied into a string before setenv runs, because POSIX lets setenv
        // overwrite the storage that getenv returned.
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        if (value)
            ::setenv("PATH", value, 1);
        else
            ::unsetenv("PATH");
    }
    ~PathVariableGuard()
    {
        // An empty optional means PATH was unset at construction, so it is unset again rather than
        // set to an empty string.
        if (m_old)
            ::setenv("PATH", m_old->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    PathVariableGuard(const PathVariableGuard&) = delete;
    PathVariableGuard& operator=(const PathVariableGuard&) = delete;

private:
    std::optional<std::string> m_old;
};

class PathsTest : public ::testing::Test {
protected:
    // Resolves links in the temporary directory's path, so paths built from base compare equal to
    // the current directory after chdir, since getcwd reports a path without symbolic links.
    void SetUp() override { base = fs::canonical(dir.path()).string(); }

    // Creates any missing parents, so "a/b" makes both levels; create_directories returns false
    // for a directory that already exists, so reusing a name in one test shows as a failure.
    std::string MakeDir(const std::string& name)
    {
        const std::string path = base + "/" + name;
        EXPECT_TRUE(fs::create_directories(path)) << path;
        return path;
    }
    // Writes a shell script header, then sets the mode with chmod, so the permission bits are
    // exactly mode rather than what the umask leaves.
    std::string MakeFile(const std::string& name, mode_t mode)
    {
        const std::string path = base + "/" + name;
        WriteFile(path, "#!/bin/sh\n");
        EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
        return path;
    }

    TempDir dir;
    std::string base;
};

TEST(HasUriSchemeTest, SchemesOfTwoOrMoreCharacters)
{
    // The expectations require a letter, then at least one more letter, digit, '+', '-' or '.',
    // then a colon; a single letter before the colon, as in "C:", counts as a drive, and a space,
    // a leading digit or a leading '+' rules the text out.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a.pdf", true},
        {"mailto:someone@example.org", true},
        {"file:///tmp/a.txt", true},
        {"x-scheme+v1.2:rest", true},
        {"ab:", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"C:\\docs\\manual.pdf", false},  // a drive
        {"C:/docs/manual.pdf", false},
        {"c:", false},
        {"/tmp/a:b.txt", false},
        {"docs/a:b.txt", false},
        {"1http://x", false},  // a scheme begins with a letter
        {"+ab:x", false},
        {"ab c:x", false},
        {"http", false},
        {"readme.txt", false},
        {":x", false},
        {"", false},
    };
    for (const auto& [text, scheme] : cases)
        EXPECT_EQ(HasUriScheme(text), scheme) << text;
}

TEST(SearchPathEntriesTest, EveryColonSeparates)
{
    using Entries = std::vector<std::string>;
    // Each colon ends one entry, so n colons give n+1 entries: the empty string yields one empty
    // entry and ":" yields two.
    const std::pair<const char*, Entries> cases[] = {
        {"", {""}},
        {"/bin", {"/bin"}},
        {"/bin:/usr/bin", {"/bin", "/usr/bin"}},
        {":/bin", {"", "/bin"}},
        {"/bin:", {"/bin", ""}},
        {"/bin::/usr/bin", {"/bin", "", "/usr/bin"}},
        {":", {"", ""}},
        {"rel/dir:.", {"rel/dir", "."}},
    };
    for (const auto& [list, entries] : cases)
        EXPECT_EQ(SearchPathEntries(list), entries) << list;
}

TEST_F(PathsTest, CurrentDirectoryIsAbsolute)
{
    CurrentDirectoryGuard guard;
    const std::string inner = MakeDir("a/b");
    ASSERT_EQ(::chdir(inner.c_str()), 0);
    // The result matches the canonical inner path, so CurrentDirectory returns an absolute path.
    EXPECT_EQ(CurrentDirectory(), inner);
}

TEST_F(PathsTest, CurrentDirectoryThatIsGoneIsEmpty)
{
    CurrentDirectoryGuard guard;
    const std::string gone = MakeDir("gone");
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    // Removing the directory the process stands in succeeds on Linux, and afterwards getcwd has no
    // path to report.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    // errno is cleared first, so ENOENT afterwards can only come from CurrentDirectory.
    errno = 0;
    EXPECT_EQ(CurrentDirectory(), "");
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PathsTest, ExistenceAndExecutableFiles)
{
    const std::string program = MakeFile("program", 0755);
    const std::string text = MakeFile("text", 0644);
    const std::string sub = MakeDir("sub");
    ASSERT_EQ(::symlink(program.c_str(), (base + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((base + "/missing").c_str(), (base + "/dangling").c_str()), 0);
    struct Case {
        std::string path;
        bool exists;
        bool executable;
    };
    // The dangling link counts as missing, so both checks follow links; a path below a regular
    // file fails as no directory and counts as missing; a directory exists but is no executable
    // file.
    const Case cases[] = {
        {program, true, true},
        {text, true, false},
        {sub, true, false},
        {base + "/link", true, true},  // links are followed
        {base + "/dangling", false, false},
        {base + "/missing", false, false},
        {text + "/below", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(IsExecutableFile(c.path), c.executable) << c.path;
    }
}

TEST_F(PathsTest, ProcessSearchPathIsTheVariable)
{
    {
        PathVariableGuard path("/one:/two");
        // A set but empty PATH comes back as an empty string, distinct from the nullopt of an
        // unset variable.
        EXPECT_EQ(ProcessSearchPath(), std::optional<std::string>("/one:/two"));
    }
    {
        PathVariableGuard path("");
        EXPECT_EQ(ProcessSearchPath(), std::optional<std::string>(""));
    }
    {
        PathVariableGuard path(nullptr);
        EXPECT_EQ(ProcessSearchPath(), std::nullopt);
    }
}

TEST_F(PathsTest, SearchPathOrder)
{
    CurrentDirectoryGuard guard;
    const std::string exe = MakeDir("exe");
    const std::string cwd = MakeDir("cwd");
    const std::string first = MakeDir("first");
    const std::string second = MakeDir("second");
    // Every file here is 0644, so SearchPath needs no executable bit; "both" lies in exe and cwd,
    // and "here" in cwd and first, to show which place wins.
    MakeFile("exe/both", 0644);
    MakeFile("cwd/both", 0644);
    MakeFile("cwd/here", 0644);
    MakeFile("first/here", 0644);
    MakeFile("second/listed", 0644);
    MakeDir("first/dir");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    const std::optional<std::string> path = first + ":" + second;
    struct Case {
        std::string name;
        std::string exeDir;
        std::optional<std::string> pathVar;
        std::optional<std::string> found;
    };
    // Traced: "both" is found in exe before cwd; "here" is absent from exe, so cwd beats first;
    // "listed" lies only in second. A trailing slash on exeDir gives the same joined path, and an
    // empty exeDir is passed over while the search path still applies.
    const Case cases[] = {
        {"both", exe, path, exe + "/both"},  // the executable's directory first
        {"both", exe + "/", path, exe + "/both"},
        {"here", exe, path, cwd + "/here"},         // then the current directory
        {"listed", exe, path, second + "/listed"},  // then the search path
        {"dir", exe, path, first + "/dir"},         // anything that exists
        {"listed", "", path, second + "/listed"},
        {"listed", exe, std::nullopt, std::nullopt},
        {"listed", exe, std::string(), std::nullopt},
        {"nowhere", exe, path, std::nullopt},
        {"second/listed", base, path, std::nullopt},  // names with '/' are no bare names
        {"", exe, path, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPath(c.name, c.exeDir, c.pathVar), c.found) << c.name << " in " << c.exeDir;
}

TEST_F(PathsTest, ProgramsOnTheSearchPath)
{
    CurrentDirectoryGuard guard;
    const std::string cwd = MakeDir("cwd");
    const std::string first = MakeDir("first");
    const std::string second = MakeDir("second");
    MakeFile("first/tool", 0644);  // not executable: passed over
    MakeFile("second/tool", 0755);
    MakeFile("first/run", 0755);
    MakeFile("second/run", 0755);
    MakeFile("cwd/local", 0755);
    MakeDir("first/folder");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    struct Case {
        std::string name;
        std::optional<std::string> pathVar;
        std::optional<std::string> found;
    };
    // "run" lies in both directories, so swapping the entry order swaps the result; "local" lies
    // only in cwd, which is searched only through an empty entry, whether leading, trailing or
    // between two colons; the directory "folder" is no program.
    const Case cases[] = {
        {"tool", first + ":" + second, second + "/tool"},
        {"run", first + ":" + second, first + "/run"},
        {"run", second + ":" + first, second + "/run"},
        {"local", first + ":" + second, std::nullopt},
        {"local", first + "::" + second,
         cwd + "/local"},  // an empty entry is the current directory
        {"local", ":" + first, cwd + "/local"},
        {"local", first + ":", cwd + "/local"},
        {"folder", first, std::nullopt},
        {"tool", std::nullopt, std::nullopt},
        {"tool", std::string(), std::nullopt},
        {"first/run", base, std::nullopt},
        {"", first, std::nullopt},
    };
    // value_or labels an unset variable as "(unset)" in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(FindProgramOnPath(c.name, c.pathVar), c.found)
            << c.name << " on " << c.pathVar.value_or("(unset)");
}

TEST_F(PathsTest, NativePrograms)
{
    const std::string bin = MakeDir("bin");
    const std::string program = MakeFile("bin/brevola-paths-test-tool", 0755);
    const std::string text = MakeFile("bin/brevola-paths-test-text", 0644);
    // PATH holds only bin, so the bare names resolve through it while the full paths are checked
    // directly; a non-executable or missing file is rejected either way.
    PathVariableGuard path(bin.c_str());
    EXPECT_TRUE(IsNativeProgram(program));
    EXPECT_TRUE(IsNativeProgram("brevola-paths-test-tool"));
    EXPECT_FALSE(IsNativeProgram(text));
    EXPECT_FALSE(IsNativeProgram("brevola-paths-test-text"));
    EXPECT_FALSE(IsNativeProgram(base + "/bin/missing"));
    EXPECT_FALSE(IsNativeProgram("brevola-paths-test-missing"));
}

}  // namespace
}  // namespace brevola
