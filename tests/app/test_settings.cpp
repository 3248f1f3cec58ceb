// Settings file, profile file and the lookup rules, on real INI files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "app/Settings.h"
#include "support/IniFiles.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

using test::IniFiles;
using test::ReadFile;
using test::TempDir;

// Uses stat, so a symbolic link to a directory also counts; a missing path or one that is not a
// directory gives false. The LocateProfileFile tests use it to see which directories were created.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A settings file and a profile file in a temporary directory.
class SettingsTest : public ::testing::Test {
protected:
    // Each call rewrites the whole file through IniFiles. Tests call these again partway through,
    // and the reads after that see the new text.
    void Settings_(const std::string& text) { files.WriteSettings(text); }
    void Profile(const std::string& text) { files.WriteProfile(text); }

    IniFiles files;
    // These three refer into files, so files must stay declared above them: members are built in
    // declaration order, and moving files below would bind the references to an object not yet
    // built.
    const TempDir& dir = files.dir;
    const std::string settingsFile = files.SettingsPath();
    Settings& s = files.settings;
};

// ---------------------------------------------------------------------------
// ReadSetting

TEST_F(SettingsTest, NoSettingsFileGivesEmptyEvenWithDefault)
{
    Profile("[Allgemein]\nDarstellung=0\n");
    // With the name cleared, no settings file is in use. ReadSetting then gives an empty string
    // whatever the default, and it does not fall back to the profile, which holds Darstellung
    // here.
    s.m_strSettingsFile.clear();
    EXPECT_EQ(s.ReadSetting("Allgemein", "Darstellung", "7"), "");
    EXPECT_EQ(s.ReadSetting("Allgemein", "Darstellung", kAbsentKeyMarker), "");
}

TEST_F(SettingsTest, MissingKeyGivesDefaultEmptyValueGivesEmpty)
{
    // The blanks around key and value are dropped. As the last check shows, section and key also
    // match without regard to ASCII case.
    Settings_("[Allgemein]\nMitAdressenZeile=\nDarstellung = 0 \n");
    EXPECT_EQ(s.ReadSetting("Allgemein", "Vollbild", "1"), "1");
    EXPECT_EQ(s.ReadSetting("Allgemein", "Vollbild", "dflt  "), "dflt");  // trailing blanks dropped
    EXPECT_EQ(s.ReadSetting("Fehlt", "Vollbild", "x"), "x");
    // A key that is present with an empty value gives "", not the default; only a missing key or
    // section gives the default.
    EXPECT_EQ(s.ReadSetting("Allgemein", "MitAdressenZeile", "0"), "");
    EXPECT_EQ(s.ReadSetting("allgemein", "DARSTELLUNG", ""), "0");
}

TEST_F(SettingsTest, SettingsFileThatDoesNotExistGivesDefaults)
{
    // A name that points at no file differs from a cleared name: here the default comes back
    // instead of "".
    s.m_strSettingsFile = dir.file("nicht-da.ini");
    EXPECT_EQ(s.ReadSetting("Init", "1", ""), "");
    EXPECT_EQ(s.ReadSetting("Allgemein", "MitAdressenZeile", "0"), "0");
}

TEST_F(SettingsTest, ValuesAreCutTo1023Characters)
{
    // The lambda builds 1100 two-byte UTF-8 characters (2200 bytes), which is past the
    // 1023-character cut.
    Settings_("[S]\nA=" + std::string(2000, 'x') + "\nB=" + std::string(1023, 'y') + "\nU=" + [] {
        std::string u;
        for (int i = 0; i < 1100; ++i)
            u += "\xC3\xA4";  // ä
        return u;
    }() + "\n");
    EXPECT_EQ(s.ReadSetting("S", "A", ""), std::string(1023, 'x'));
    EXPECT_EQ(s.ReadSetting("S", "B", ""), std::string(1023, 'y'));
    // Characters, not bytes: an umlaut is never split.
    const std::string u = s.ReadSetting("S", "U", "");
    // 1023 characters of two bytes each give 2046 bytes, and the last two bytes must still form
    // one whole character.
    EXPECT_EQ(u.size(), 2 * 1023u);
    EXPECT_EQ(u.substr(u.size() - 2), "\xC3\xA4");
    // The default is cut to 1023 characters as well, not only values read from the file.
    EXPECT_EQ(s.ReadSetting("S", "Missing", std::string(1500, 'd')), std::string(1023, 'd'));
}

// ---------------------------------------------------------------------------
// Lookup rules

TEST_F(SettingsTest, IntegerSettingRule)
{
    // Worked through: Darstellung is 0 in the settings file, so 0 wins over default 1 and profile
    // 1. Vollbild=abc is present and not empty, so it reads as 0 and the profile is not asked.
    // Randlos is empty, so the profile's 0x10 is used and read as hex, giving 16. Fehlt is in
    // neither file, so the default -3 comes back.
    Profile("[Allgemein]\nDarstellung=1\nVollbild=1\nRandlos=0x10\n");
    Settings_("[Allgemein]\nDarstellung=0\nVollbild=abc\nRandlos=\n");
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Darstellung", 1), 0);  // settings file wins
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Vollbild", 0), 0);     // non-numeric: 0, no profile
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Randlos", 0), 16);     // empty: profile (hex there)
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Fehlt", -3), -3);

    // In the settings file the value is read like atoi with clamping: 0x10 stops at 'x' and gives
    // 0, leading blanks are skipped in "  12abc" to give 12, and out-of-range numbers clamp to
    // INT_MAX or INT_MIN.
    Settings_(
        "[Allgemein]\nDarstellung=0x10\nVollbild=  12abc\nRandlos=99999999999\nX=-99999999999\n");
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Darstellung", 1), 0);  // atoi: no hex
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Vollbild", 0), 12);
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Randlos", 0), INT_MAX);
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "X", 0), INT_MIN);

    // Unlike ReadSetting, the integer rule still falls back to the profile when no settings file
    // is in use, so Darstellung=1 from the profile comes back.
    s.m_strSettingsFile.clear();
    EXPECT_EQ(s.ReadIntSetting("Allgemein", "Darstellung", 0), 1);
}

TEST_F(SettingsTest, TextSettingWithProfileFallback)
{
    // A non-empty value in the settings file wins. An empty value, a missing key or no settings
    // file at all falls through to the profile, and a key that is in neither file gives "".
    Profile("[Ext]\nExt=doc;xls\n");
    Settings_("[Ext]\nExt=pdf\n");
    EXPECT_EQ(s.ReadTextSetting("Ext", "Ext"), "pdf");
    Settings_("[Ext]\nExt=\n");
    EXPECT_EQ(s.ReadTextSetting("Ext", "Ext"), "doc;xls");
    Settings_("[Allgemein]\n");
    EXPECT_EQ(s.ReadTextSetting("Ext", "Ext"), "doc;xls");
    s.m_strSettingsFile.clear();
    EXPECT_EQ(s.ReadTextSetting("Ext", "Ext"), "doc;xls");
    EXPECT_EQ(s.ReadTextSetting("Ext", "Fehlt"), "");
}

// Here only the absence of the key in the settings file sends the lookup to the profile; a key
// that is present but empty gives "". With no settings file in use, the profile is not read at
// all.
TEST_F(SettingsTest, TextSettingWithAbsentKeyMarker)
{
    Profile("[prog:Editor]\nProgramm=profil.sh\nParameter=-p\nFlags=1\n");
    Settings_("[prog:Editor]\nProgramm=editor.sh\nParameter=\n");
    EXPECT_EQ(s.ReadMarkedSetting("prog:Editor", "Programm"), "editor.sh");
    EXPECT_EQ(s.ReadMarkedSetting("prog:Editor", "Parameter"),
              "");                                                // present but empty: no profile
    EXPECT_EQ(s.ReadMarkedSetting("prog:Editor", "Flags"), "1");  // absent: profile
    EXPECT_EQ(s.ReadMarkedSetting("prog:Editor", "User"), "");    // absent everywhere
    s.m_strSettingsFile.clear();
    EXPECT_EQ(s.ReadMarkedSetting("prog:Editor", "Flags"), "");  // profile not consulted
}

// ---------------------------------------------------------------------------
// Profile file

struct ProfileIntCase {
    // With "<absent>" the test writes the section without any K line.
    std::string stored;  // "<absent>": no such key
    int expected;
};

// googletest finds this PrintTo through argument-dependent lookup and uses it to show a parameter
// as its stored text in quotes.
void PrintTo(const ProfileIntCase& c, std::ostream* os)
{
    *os << '\'' << c.stored << '\'';
}

class ProfileIntTest : public SettingsTest, public ::testing::WithParamInterface<ProfileIntCase> {};

TEST_P(ProfileIntTest, ReadsLikeGetPrivateProfileInt)
{
    const ProfileIntCase& c = GetParam();
    // For "<absent>" only the section header is written. Otherwise K holds the text exactly as
    // stored, blanks and quotes included.
    Profile(c.stored == "<absent>" ? "[S]\n" : "[S]\nK=" + c.stored + "\n");
    EXPECT_EQ(s.GetProfileInt("S", "K", 42), c.expected) << "value '" << c.stored << "'";
}

// Unlike AtoiClamped, the profile reader wraps modulo 2^32 instead of clamping: 4294967297 gives
// 1, 0xffffffff gives -1 and 2147483648 gives INT_MIN. Hex needs a lowercase "0x" prefix, so
// "0X1F" gives 0. Quotes around the value are removed before reading. An empty or blank value
// gives the default 42, while text with no digits gives 0. A sign must come directly before the
// digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileIntTest,
    ::testing::Values(ProfileIntCase{"<absent>", 42}, ProfileIntCase{"", 42},
                      ProfileIntCase{"  ", 42}, ProfileIntCase{"123", 123},
                      ProfileIntCase{"  -7  ", -7}, ProfileIntCase{"+5", 5},
                      ProfileIntCase{"0x1F", 31}, ProfileIntCase{"0x1f", 31},
                      ProfileIntCase{"0X1F", 0}, ProfileIntCase{"-0x10", -16},
                      ProfileIntCase{"0xffffffff", -1}, ProfileIntCase{"0x100000001", 1},
                      ProfileIntCase{"4294967296", 0}, ProfileIntCase{"4294967297", 1},
                      ProfileIntCase{"2147483648", INT_MIN}, ProfileIntCase{"-2147483648", INT_MIN},
                      ProfileIntCase{"12abc", 12}, ProfileIntCase{"abc", 0},
                      ProfileIntCase{"\"15\"", 15}, ProfileIntCase{"'0x10'", 16},
                      ProfileIntCase{"- 5", 0}, ProfileIntCase{"--5", 0}, ProfileIntCase{"0x", 0},
                      ProfileIntCase{"0xg", 0}, ProfileIntCase{"1 2", 1}, ProfileIntCase{"07", 7}));

// No profile file has been written yet, so defaults come back, and a default's trailing blanks are
// dropped as well.
TEST_F(SettingsTest, ProfileStringDefaultsAndMissingFile)
{
    EXPECT_EQ(s.GetProfileString("Explorer", "Teiler", "50"), "50");  // no profile file yet
    EXPECT_EQ(s.GetProfileInt("Explorer", "X", INT_MIN), INT_MIN);
    EXPECT_EQ(s.GetProfileString("Explorer", "Teiler", "50  "), "50");
    Profile("[Explorer]\nTeiler = 33 \nLeer=\n");
    // Section and key match regardless of case and the value's blanks are trimmed; an empty value
    // gives "", not the default.
    EXPECT_EQ(s.GetProfileString("explorer", "teiler", "50"), "33");
    EXPECT_EQ(s.GetProfileString("Explorer", "Leer", "50"), "");
}

TEST_F(SettingsTest, WriteProfileRoundTripAndDelete)
{
    // The file is compared byte for byte. Keys follow their section in the order they were
    // written, and sections appear in the order of their first write, so a later write to Explorer
    // goes under the existing header.
    EXPECT_TRUE(s.WriteProfileInt("Explorer", "X", -5));
    EXPECT_TRUE(s.WriteProfileString("Adressen", "Count", "2"));
    EXPECT_TRUE(s.WriteProfileString("Adressen", "0", "http://a/"));
    EXPECT_TRUE(s.WriteProfileInt("Explorer", "Maximize", 1));
    EXPECT_EQ(ReadFile(s.m_pszProfileName),
              "[Explorer]\nX=-5\nMaximize=1\n[Adressen]\nCount=2\n0=http://a/\n");
    EXPECT_EQ(s.GetProfileInt("Explorer", "X", 0), -5);
    EXPECT_EQ(s.GetProfileString("Adressen", "0"), "http://a/");

    // nullopt removes just that key's line. The section and its other keys stay in place.
    EXPECT_TRUE(s.WriteProfileString("Adressen", "0", std::nullopt));
    EXPECT_EQ(s.GetProfileString("Adressen", "0", "weg"), "weg");
    EXPECT_EQ(ReadFile(s.m_pszProfileName), "[Explorer]\nX=-5\nMaximize=1\n[Adressen]\nCount=2\n");
    // The settings file is never written.
    Settings_("[Allgemein]\n");
    EXPECT_TRUE(s.WriteProfileInt("Allgemein", "Darstellung", 0));
    EXPECT_EQ(ReadFile(settingsFile), "[Allgemein]\n");
}

TEST_F(SettingsTest, WriteToProfileInMissingDirectoryFails)
{
    // Writing does not create missing directories: the write reports false, and a later read finds
    // nothing and gives the default.
    s.m_pszProfileName = dir.file("gibt/es/nicht.ini");
    EXPECT_FALSE(s.WriteProfileInt("Explorer", "X", 1));
    EXPECT_EQ(s.GetProfileInt("Explorer", "X", 7), 7);
}

// ---------------------------------------------------------------------------
// AtoiClamped

TEST(AtoiClamped, ReadsLikeAtoiAndClamps)
{
    // Leading blanks and tabs are skipped and one sign is taken; only decimal digits count, and
    // reading stops at the first other character. Results past the int range clamp rather than
    // wrap. Leading zeros do not count toward overflow, so the long run of zeros before 12 still
    // gives -12.
    const std::pair<const char*, int> cases[] = {{"", 0},
                                                 {"abc", 0},
                                                 {"42", 42},
                                                 {"  \t-17x", -17},
                                                 {"+8", 8},
                                                 {"0x10", 0},
                                                 {"- 1", 0},
                                                 {"2147483647", INT_MAX},
                                                 {"2147483648", INT_MAX},
                                                 {"-2147483648", INT_MIN},
                                                 {"-2147483649", INT_MIN},
                                                 {"99999999999999999999999", INT_MAX},
                                                 {"-000000000000000000000000012", -12}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AtoiClamped(text), expected) << text;
}

// ---------------------------------------------------------------------------
// LocateProfileFile

EnvLookup MapEnv(std::map<std::string, std::string> values)
{
    // The map is moved into the lambda, so the lookup stays valid after the caller's map is gone.
    // A name given with "" returns "", and the LocateProfileFile tests show that such a value is
    // handled like an unset one.
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv runs, because setenv may invalidate the
    // pointer that getenv returned. Only the pointer to the name is kept, so the name must outlive
    // the object; the tests pass string literals.
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Puts the variable back as it was before, or unsets it if it did not exist then.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// ProcessEnvironment reads the real process environment, which is why ScopedEnv sets the
// variables. The profile goes straight into the U3 directory, named after the executable's base
// name with ".ini" in place of ".exe". That directory is created, no subdirectory is made, and
// APPDATA is left untouched.
TEST(LocateProfileFile, U3PathWinsOverAppData)
{
    TempDir dir;
    ScopedEnv u3("U3_APP_DATA_PATH", dir.file("u3"));
    ScopedEnv appData("APPDATA", dir.file("appdata"));
    Settings s;
    LocateProfileFile(s, "/opt/werkzeug/Viewer.exe", ProcessEnvironment());
    EXPECT_EQ(s.m_pszProfileName, dir.file("u3") + "/Viewer.ini");
    EXPECT_TRUE(IsDirectory(dir.file("u3")));
    EXPECT_FALSE(IsDirectory(dir.file("u3/Viewer")));
    EXPECT_FALSE(IsDirectory(dir.file("appdata")));
}

TEST(LocateProfileFile, AppDataWhenU3EmptyOrUnset)
{
    TempDir dir;
    fs::create_directory(dir.file("ad"));
    // An empty U3 value is handled like an unset one. Under APPDATA a subdirectory named after the
    // executable holds the file.
    for (const auto& env : {MapEnv({{"U3_APP_DATA_PATH", ""}, {"APPDATA", dir.file("ad")}}),
                            MapEnv({{"APPDATA", dir.file("ad")}})}) {
        Settings s;
        LocateProfileFile(s, "/usr/bin/brevola", env);
        EXPECT_EQ(s.m_pszProfileName, dir.file("ad") + "/brevola/brevola.ini");
        EXPECT_TRUE(IsDirectory(dir.file("ad/brevola")));
    }
    // Only one level is created under APPDATA.
    Settings s;
    // The APPDATA path itself is not created, so "neu/tief/brevola" cannot be made. The profile
    // name is still set, but writes to it then fail.
    LocateProfileFile(s, "/usr/bin/brevola", MapEnv({{"APPDATA", dir.file("neu/tief")}}));
    EXPECT_EQ(s.m_pszProfileName, dir.file("neu/tief") + "/brevola/brevola.ini");
    EXPECT_FALSE(IsDirectory(dir.file("neu/tief/brevola")));
    EXPECT_FALSE(s.WriteProfileInt("Explorer", "X", 1));  // fails silently
}

TEST(LocateProfileFile, XdgFallbackCreatesDirectories)
{
    TempDir dir;
    Settings s;
    // With U3 unset and APPDATA empty, XDG_CONFIG_HOME is used and every missing level is created,
    // since "cfg/deep" did not exist before. The ".bin" extension is dropped from the name too.
    LocateProfileFile(s, "/opt/Viewer.bin",
                      MapEnv({{"APPDATA", ""},
                              {"XDG_CONFIG_HOME", dir.file("cfg/deep")},
                              {"HOME", dir.file("home")}}));
    EXPECT_EQ(s.m_pszProfileName, dir.file("cfg/deep") + "/Viewer/Viewer.ini");
    EXPECT_TRUE(IsDirectory(dir.file("cfg/deep/Viewer")));
    EXPECT_TRUE(s.WriteProfileInt("Allgemein", "Darstellung", 0));
    EXPECT_EQ(s.GetProfileInt("Allgemein", "Darstellung", 1), 0);

    // Without XDG_CONFIG_HOME (or with a relative one): ~/.config.
    for (const auto& env : {MapEnv({{"HOME", dir.file("home")}}),
                            MapEnv({{"HOME", dir.file("home")}, {"XDG_CONFIG_HOME", "rel/cfg"}})}) {
        Settings t;
        LocateProfileFile(t, "/opt/Viewer", env);
        EXPECT_EQ(t.m_pszProfileName, dir.file("home") + "/.config/Viewer/Viewer.ini");
        EXPECT_TRUE(IsDirectory(dir.file("home/.config/Viewer")));
    }
}

TEST(LocateProfileFile, LongValuesAreUsedInFull)
{
    TempDir dir;
    // Each component is 200 characters long, so the executable's directory is over 255 characters.
    // The profile name still keeps the whole U3 path.
    const std::string longDir = dir.file(std::string(200, 'a') + "/" + std::string(200, 'b'));
    fs::create_directories(longDir);
    const std::string exe =
        longDir + "/" + std::string(10, 'c') + "/Viewer.exe";  // directory > 255
    Settings s;
    LocateProfileFile(s, exe, MapEnv({{"U3_APP_DATA_PATH", longDir}}));
    EXPECT_EQ(s.m_pszProfileName, longDir + "/Viewer.ini");
    EXPECT_TRUE(s.WriteProfileString("Ext", "Ext", "pdf"));
    EXPECT_EQ(s.GetProfileString("Ext", "Ext"), "pdf");
}

}  // namespace
}  // namespace brevola
