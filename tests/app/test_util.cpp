/*
 * These tests cover the path and text helpers. CUtil::Split breaks a path into drive, directory,
 * name and extension, accepting both '/' and '\', and the four parts join back into the input.
 * ResolvePath uses the executable's split parts to complete relative names; with its last argument
 * true it keeps the completed name only if something exists there. GetField picks numbered fields
 * at a separator, and the case helpers fold ASCII letters only.
 */
#include <gtest/gtest.h>

#include "app/Util.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

struct SplitCase {
    std::string path, drive, dir, fname, ext;
};

TEST(CUtilSplit, TakesPathApartAsTheRuntimeSplitterDoes)
{
    // The drive is only a letter and a colon at the very start. The directory runs through the
    // last '/' or '\', and the extension starts at the last dot in the name, so ".hidden" is all
    // extension. "http:" is not a drive because it is more than one letter. The check below joins
    // the parts back together for each case.
    const SplitCase cases[] = {
        {"C:\\Prog\\Tool\\app.exe", "C:", "\\Prog\\Tool\\", "app", ".exe"},
        {"readme", "", "", "readme", ""},
        {"archive.tar.gz", "", "", "archive.tar", ".gz"},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
        {"http://host/path/page.html", "", "http://host/path/", "page", ".html"},
        {"/usr/local/bin/brevola", "", "/usr/local/bin/", "brevola", ""},
        {"C:", "C:", "", "", ""},
        {"D:sub\\f.htm", "D:", "sub\\", "f", ".htm"},
        {"", "", "", "", ""},
        {".hidden", "", "", "", ".hidden"},
        {"a/b\\c.d/e", "", "a/b\\c.d/", "e", ""},
        {"x:", "x:", "", "", ""},
        {"mixed/sep\\name.txt", "", "mixed/sep\\", "name", ".txt"},
        {"Büro/Übersicht.htm", "", "Büro/", "Übersicht", ".htm"},
    };
    for (const auto& c : cases) {
        CUtil u;
        u.Split(c.path);
        EXPECT_EQ(u.m_strDrive, c.drive) << c.path;
        EXPECT_EQ(u.m_strDir, c.dir) << c.path;
        EXPECT_EQ(u.m_strFName, c.fname) << c.path;
        EXPECT_EQ(u.m_strExt, c.ext) << c.path;
        EXPECT_EQ(u.m_strDrive + u.m_strDir + u.m_strFName + u.m_strExt, c.path);
    }
}

TEST(CUtilSplit, PartOverCapacityEmptiesAllFour)
{
    // 255 characters fit in any part and 256 do not. If one part is too long, all four come back
    // empty: "f." plus 254 'e' is a 255-character extension and fits, plus one more does not.
    const std::string dir255 = "/" + std::string(253, 'd') + "/";  // 255 characters
    const std::string dir256 = "/" + std::string(254, 'd') + "/";
    const std::string name255(255, 'n');
    struct Case {
        std::string path;
        bool fits;
    } cases[] = {
        {"C:" + dir255 + "f.htm", true},      {"C:" + dir256 + "f.htm", false},
        {dir255 + name255 + ".x", true},      {dir255 + name255 + "n.x", false},
        {"f." + std::string(254, 'e'), true}, {"f." + std::string(255, 'e'), false},
    };
    for (const auto& c : cases) {
        CUtil u;
        // The old name proves that Split overwrites every field, even when it fails.
        u.m_strFName = "stale";
        u.Split(c.path);
        const std::string joined = u.m_strDrive + u.m_strDir + u.m_strFName + u.m_strExt;
        if (c.fits) {
            EXPECT_EQ(joined, c.path);
        } else {
            EXPECT_TRUE(u.m_strDrive.empty() && u.m_strDir.empty() && u.m_strFName.empty() &&
                        u.m_strExt.empty())
                << c.path.size();
        }
    }
}

TEST(ResolvePath, BuildsFromTheExecutablesParts)
{
    CUtil exe;
    exe.Split("C:\\Prog\\Tool\\app.exe");
    // A relative name gets the executable's drive and directory. A leading separator takes only
    // the drive. A drive with a root stays as it is. A drive without a root takes that drive plus
    // the executable's directory. ".." is not collapsed. UNC paths and '/' roots still get "C:" in
    // front, and a URL counts as relative when there is no existence check. An empty name gives
    // the directory.
    const std::pair<std::string, std::string> cases[] = {
        {"start.htm", "C:\\Prog\\Tool\\start.htm"},
        {"html\\start.htm", "C:\\Prog\\Tool\\html\\start.htm"},
        {"\\Daten\\x.ini", "C:\\Daten\\x.ini"},
        {"D:\\x\\y.ini", "D:\\x\\y.ini"},
        {"D:y.ini", "D:\\Prog\\Tool\\y.ini"},
        {"D:sub\\f.htm", "D:\\Prog\\Tool\\sub\\f.htm"},
        {"..\\conf\\p.ini", "C:\\Prog\\Tool\\..\\conf\\p.ini"},
        // On Linux '/' is the root, like '\'.
        {"/x/y.htm", "C:/x/y.htm"},
        {"\\\\srv\\share\\a.htm", "C:\\\\srv\\share\\a.htm"},
        {"http://host/a.htm", "C:\\Prog\\Tool\\http://host/a.htm"},
        {"C:", "C:\\Prog\\Tool\\"},
        {"", "C:\\Prog\\Tool\\"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ResolvePath(path, exe, false), expected) << path;
    }
}

TEST(ResolvePath, LinuxExecutableDirectory)
{
    CUtil exe;
    exe.Split("/opt/brevola/brevola");
    // The executable has no drive here, so an absolute '/' path comes back unchanged.
    EXPECT_EQ(ResolvePath("html\\start.htm", exe, false), "/opt/brevola/html\\start.htm");
    EXPECT_EQ(ResolvePath("/srv/kiosk/a.htm", exe, false), "/srv/kiosk/a.htm");
    EXPECT_EQ(ResolvePath("a.htm", exe, false), "/opt/brevola/a.htm");
}

TEST(ResolvePath, ExistenceCheckOnRealFiles)
{
    test::TempDir dir;
    test::WriteFile(dir.file("here.htm"), "x");
    std::filesystem::create_directory(dir.file("html"));
    test::WriteFile(dir.file("html/start.htm"), "x");
    CUtil exe;
    exe.Split(dir.file("brevola"));

    // When the check is on, a name is completed only if something exists there; a missing file or
    // a URL comes back exactly as given.
    EXPECT_EQ(ResolvePath("here.htm", exe, true), dir.file("here.htm"));
    EXPECT_EQ(ResolvePath("missing.htm", exe, true), "missing.htm");
    // Windows-style separators are tested in the file system's form.
    EXPECT_EQ(ResolvePath("html\\start.htm", exe, true), dir.dir() + "html\\start.htm");
    // A directory counts as existing.
    EXPECT_EQ(ResolvePath("html", exe, true), dir.file("html"));
    EXPECT_EQ(ResolvePath("http://example.invalid/x.htm", exe, true),
              "http://example.invalid/x.htm");
    EXPECT_EQ(ResolvePath(dir.file("here.htm"), exe, true), dir.file("here.htm"));
}

// Fields count from 1, and n ≤ 0 is read as 1. If there are fewer fields, the result is false and
// out is emptied. Empty text holds one empty field, and neighbouring separators give an empty
// field between them.
TEST(GetField, PicksFieldsAtTheSeparator)
{
    struct Case {
        std::string text;
        int n;
        char separator;
        bool ok;
        std::string field;
    } cases[] = {
        {"a|b|c", 2, '|', true, "b"},    {"a|b|c", 3, '|', true, "c"},
        {"a|b|c", 4, '|', false, ""},    {"abc", 1, '|', true, "abc"},
        {"abc", 2, '|', false, ""},      {"a||c", 2, '|', true, ""},
        {"a|", 2, '|', true, ""},        {"", 1, '|', true, ""},
        {"", 2, '|', false, ""},         {"a|b", 0, '|', true, "a"},
        {"a|b", -5, '|', true, "a"},     {"|x", 1, '|', true, ""},
        {"x.exe##y", 2, '#', true, ""},  {"x.exe##y", 3, '#', true, "y"},
        {"x.exe##y", 4, '#', false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(GetField(out, c.text, c.n, c.separator), c.ok) << c.text << " " << c.n;
        EXPECT_EQ(out, c.field) << c.text << " " << c.n;
    }
}

TEST(CaseRules, AsciiOnly)
{
    // Only ASCII letters fold, so "Ä" and "ä" differ. A text shorter than the prefix does not
    // start with it. ToSystemPath turns every backslash into '/'.
    EXPECT_TRUE(EqualsNoCase("PROG:Editor", "prog:editor"));
    EXPECT_FALSE(EqualsNoCase("Ärger", "ärger"));
    EXPECT_TRUE(StartsWithNoCase("App:OK", "app:"));
    EXPECT_FALSE(StartsWithNoCase("ap:", "app:"));
    EXPECT_EQ(ToSystemPath("a\\b/c\\"), "a/b/c/");
}

}  // namespace
}  // namespace brevola
