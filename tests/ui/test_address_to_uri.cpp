/*
 * Checks how AddressToUri turns typed addresses into URIs. Addresses with a scheme pass through
 * unchanged. Absolute paths become file URIs: backslashes turn into slashes, dot segments are
 * resolved, and reserved or non-ASCII bytes are percent-encoded, while everything from the first
 * '#' on is kept verbatim. A relative name becomes a file URI only when such a file or directory
 * exists under the current directory, and otherwise gets an http prefix, so TempCurrentDir makes a
 * fresh directory current for the test's lifetime. NormalizePath and PathToFileUri are also
 * checked directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ui/AddressToUri.h"

namespace brevola {
namespace {

// A temporary directory that is the current directory while it lives.
class TempCurrentDir {
public:
    // Creates the directory, saves the old working directory, then switches into the new one. The
    // destructor undoes these steps in reverse order.
    TempCurrentDir()
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/brevola-uri-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_dir = made != nullptr ? made : "/tmp";
        char old[4096];
        // If getcwd fails, for example because the path needs more than 4096 bytes, the destructor
        // returns to "/" instead.
        m_old = getcwd(old, sizeof old) != nullptr ? old : "/";
        EXPECT_EQ(chdir(m_dir.c_str()), 0);
    }
    ~TempCurrentDir()
    {
        // Leaves the directory before deleting it, then removes the entries newest first. Files
        // inside "unter" therefore go before "unter" itself, because a directory can only be
        // removed once it is empty.
        EXPECT_EQ(chdir(m_old.c_str()), 0);
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            remove(it->c_str());
        rmdir(m_dir.c_str());
    }
    // Paths are built from m_dir, not the working directory. The full path is recorded so the
    // destructor can remove it. A failed ASSERT here only returns from this helper, not from the
    // calling test.
    void File(const std::string& name)
    {
        int fd = open((m_dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << name;
        close(fd);
        m_made.push_back(m_dir + "/" + name);
    }
    // Must be called before File is used for names inside this directory, since open does not
    // create parent directories.
    void Dir(const std::string& name)
    {
        ASSERT_EQ(mkdir((m_dir + "/" + name).c_str(), 0700), 0) << name;
        m_made.push_back(m_dir + "/" + name);
    }
    const std::string& Path() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_old;
    std::vector<std::string> m_made;
};

TEST(AddressToUri, AddressesWithASchemeAndAbsolutePaths)
{
    struct Case {
        const char* address;
        const char* uri;
    };
    // "%" itself becomes %25, and the two UTF-8 bytes of "Ü" each become an escape. Characters in
    // the "!$&'()*+,-.=@_~:" row stay literal, while ";?[]^`{}|\"<>" are encoded. "/../start.htm"
    // shows that ".." cannot climb above the root.
    const Case cases[] = {
        {"", ""},
        {"http://www.example.com/a b", "http://www.example.com/a b"},
        {"file:///tmp/x.htm", "file:///tmp/x.htm"},
        {"app:ok", "app:ok"},
        {"about:blank", "about:blank"},
        {"/srv/seiten/start.htm", "file:///srv/seiten/start.htm"},
        {"\\srv\\seiten\\start.htm", "file:///srv/seiten/start.htm"},
        {"/srv/./a/../b//start.htm", "file:///srv/b/start.htm"},
        {"/../start.htm", "file:///start.htm"},
        {"/srv/mit leer.htm", "file:///srv/mit%20leer.htm"},
        {"/srv/100%.htm", "file:///srv/100%25.htm"},
        {"/srv/Übersicht.htm", "file:///srv/%C3%9Cbersicht.htm"},
        {"/srv/a;b?c[d]^e`f{g}|h\"i<j>.htm",
         "file:///srv/a%3Bb%3Fc%5Bd%5D%5Ee%60f%7Bg%7D%7Ch%22i%3Cj%3E.htm"},
        {"/srv/a!$&'()*+,-.=@_~:b.htm", "file:///srv/a!$&'()*+,-.=@_~:b.htm"},
        // The text from the first '#' on stays as written.
        {"/srv/start.htm#prog=a b", "file:///srv/start.htm#prog=a b"},
        {"/srv/mit leer.htm#x#y%", "file:///srv/mit%20leer.htm#x#y%"},
        {"#nur", "#nur"},
        // One letter before ':' is a drive, not a scheme.
        {"C:/seite.htm", "http://C:/seite.htm"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the address that produced it.
        SCOPED_TRACE(c.address);
        EXPECT_EQ(AddressToUri(c.address), c.uri);
    }
}

TEST(AddressToUri, RelativeNamesAreFilesWhenTheyExistElseHostNames)
{
    // Must be constructed before any call to AddressToUri, so relative names are looked up in the
    // temporary directory.
    TempCurrentDir dir;
    dir.File("start.htm");
    dir.Dir("unter");
    dir.File("unter/seite 1.htm");
    // The expected prefix is derived from the actual mkdtemp result, so the cases do not depend on
    // the generated name.
    std::string base = PathToFileUri(dir.Path());
    struct Case {
        const char* address;
        std::string uri;
    };
    // "fehlt.htm#x" does not exist, so it gets the http prefix and keeps its fragment. "unter"
    // resolves as a file URI because a directory also counts as existing.
    const Case cases[] = {
        {"start.htm", base + "/start.htm"},
        {"./start.htm#a", base + "/start.htm#a"},
        {"unter\\seite 1.htm", base + "/unter/seite%201.htm"},
        {"unter/../start.htm", base + "/start.htm"},
        {"unter", base + "/unter"},
        {"www.example.com", "http://www.example.com"},
        {"fehlt.htm#x", "http://fehlt.htm#x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(AddressToUri(c.address), c.uri);
    }
}

// Relative paths are joined onto the base before steps are resolved. With "/base/d", "../../../x"
// climbs to "/base", then "/", then stays at "/", giving "/x". A trailing slash is dropped, so
// "a/" on "/" gives "/a". A relative path has no file URI and yields "".
TEST(NormalizePath, ResolvesStepsAgainstTheBase)
{
    EXPECT_EQ(NormalizePath("a/b", "/base"), "/base/a/b");
    EXPECT_EQ(NormalizePath("../../../x", "/base/d"), "/x");
    EXPECT_EQ(NormalizePath("/", "/base"), "/");
    EXPECT_EQ(NormalizePath("/a/..", "/base"), "/");
    EXPECT_EQ(NormalizePath("a/", "/"), "/a");
    EXPECT_EQ(PathToFileUri("relativ"), "");
}

}  // namespace
}  // namespace brevola
