// The INI store against the rules of the Win32 private-profile functions,
// on real files in a temporary directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileStat.h"
#include "platform/IniStore.h"
#include "support/TempDir.h"

namespace brevola {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::StatOf;
using test::TempDir;
using test::WriteFile;

// Sets the modification time to a fixed moment in the past (seconds, ns).
void SetMtime(const std::string& path, time_t sec, long nsec)
{
    // The access time and the modification time are both set to the same moment. With AT_FDCWD a
    // relative path is resolved from the working directory, and flags 0 means a symbolic link is
    // followed to its target.
    timespec times[2] = {{sec, nsec}, {sec, nsec}};
    // ASSERT_EQ in a void helper returns only from this helper, so the calling test goes on after
    // a failed time change.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
    // Used as the test's name by PrintTo and by the instantiation's name generator, so each name
    // must be unique and made only of letters, digits or underscores.
    const char* name;
    // Written to the file byte for byte, so it may hold NUL bytes, CR endings or a byte-order
    // mark.
    std::string content;
    std::string section;
    std::string key;
    // std::nullopt means the key must be reported absent, while an empty string means it is
    // present with an empty value.
    std::optional<std::string> expected;
};

// Found by gtest through argument-dependent lookup, so a failing case prints its name instead of
// the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each instantiated case runs the body below with its own fresh temporary directory.
class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeWin32)
{
    TempDir dir;
    const ReadCase& c = GetParam();
    const std::string file = dir.file("test.ini");
    WriteFile(file, c.content);
    // Compares optionals, so a present value must match exactly, including any blanks or quotes
    // the reader kept.
    EXPECT_EQ(IniReadValue(file, c.section, c.key), c.expected);
}

// A named empty optional, so rows read as "absent" instead of a bare std::nullopt.
const std::optional<std::string> kAbsent;
using std::string_literals::operator""s;

// Each row gives the file content, the section and key asked for, and the expected result. Many
// cases come in pairs: one spelling that fails and one that succeeds. Examples are
// case-insensitive ASCII section and key names but byte-exact non-ASCII letters, blanks trimmed
// around a name but counted inside it, and outer quotes removed only when the same quote both
// opens and closes the trimmed value. Only the first section and the first key of a given name are
// read.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniReadTest,
    ::testing::Values(
        ReadCase{"SectionCaseInsensitive", "[Allgemein]\nDarstellung=0\n", "ALLGEMEIN",
                 "darstellung", "0"},
        ReadCase{"UmlautCaseSensitive", "[B\xC3\xBCro]\n\xC3\x84=1\n", "B\xC3\x9CRO", "\xC3\x84",
                 kAbsent},
        ReadCase{"UmlautKeyCaseSensitive", "[B\xC3\xBCro]\n\xC3\x84=1\n", "b\xC3\xBCRO", "\xC3\xA4",
                 kAbsent},
        ReadCase{"UmlautExact", "[B\xC3\xBCro]\n\xC3\x84=1\n", "b\xC3\xBCRO", "\xC3\x84", "1"},
        ReadCase{"BlanksAroundNameAndValue", "[S]\n  Key \t=  some value \t\n", "S", "key",
                 "some value"},
        ReadCase{"BlanksInsideNameCount", "[S]\nMy Key=1\n", "S", "MyKey", kAbsent},
        ReadCase{"BlanksInsideNameFound", "[S]\nMy Key=1\n", "S", "my key", "1"},
        ReadCase{"OuterQuotesRemoved", "[S]\nK=\"a\"b\"\n", "S", "K", "a\"b"},
        ReadCase{"QuotesNotAtBothEnds", "[S]\nK=\"x\" y\n", "S", "K", "\"x\" y"},
        ReadCase{"SingleQuotes", "[S]\nK=' q '\n", "S", "K", " q "},
        ReadCase{"MixedQuotesStay", "[S]\nK=\"a'\n", "S", "K", "\"a'"},
        ReadCase{"OneQuoteStays", "[S]\nK=\"\n", "S", "K", "\""},
        ReadCase{"EmptyQuotes", "[S]\nK=\"\"\n", "S", "K", ""},
        ReadCase{"QuotesAfterTrim", "[S]\nK=  \"v\"  \n", "S", "K", "v"},
        ReadCase{"FirstSectionWins", "[S]\nA=1\n[T]\n[s]\nA=2\nB=3\n", "S", "A", "1"},
        ReadCase{"LaterSectionNotRead", "[S]\nA=1\n[T]\n[s]\nA=2\nB=3\n", "S", "B", kAbsent},
        ReadCase{"FirstKeyWins", "[S]\nA=1\na=2\n", "S", "A", "1"},
        ReadCase{"SectionNameTrimmed", "[ Allgemein ]\nX=1\n", "Allgemein", "X", "1"},
        ReadCase{"IndentedSection", "  [S]\nX=1\n", "S", "X", "1"},
        ReadCase{"TextAfterBracket", "[S] ignored text\nX=1\n", "S", "X", "1"},
        ReadCase{"NameToLastBracket", "[a]b] tail\nX=1\n", "a]b", "X", "1"},
        ReadCase{"LineWithoutBracketNoSection", "[S]\nA=1\n[T\nB=2\n", "S", "B", "2"},
        ReadCase{"LineWithoutBracketNoSection2", "[S]\nA=1\n[T\nB=2\n", "T", "B", kAbsent},
        ReadCase{"CommentLine", "[S]\n;A=1\n", "S", "A", kAbsent},
        ReadCase{"CommentLineSemicolonName", "[S]\n;A=1\n", "S", ";A", kAbsent},
        ReadCase{"IndentedComment", "[S]\n   ; B=2\n", "S", "; B", kAbsent},
        ReadCase{"NoInlineComment", "[S]\nK=a ; b\n", "S", "K", "a ; b"},
        ReadCase{"ValueWithEquals", "[S]\nK=a=b\n", "S", "K", "a=b"},
        ReadCase{"LineWithoutEquals", "[S]\nJustText\n", "S", "JustText", kAbsent},
        ReadCase{"KeysBeforeFirstSection", "A=1\n[S]\nB=2\n", "S", "A", kAbsent},
        ReadCase{"EmptyValue", "[S]\nK=\n", "S", "K", ""},
        ReadCase{"BlankValue", "[S]\nK=   \n", "S", "K", ""},
        ReadCase{"MissingKey", "[S]\nK=1\n", "S", "L", kAbsent},
        ReadCase{"MissingSection", "[S]\nK=1\n", "T", "K", kAbsent},
        ReadCase{"EmptySection", "[S]\n[T]\nK=1\n", "S", "K", kAbsent},
        ReadCase{"CrLf", "[S]\r\nA=1\r\nB=2\r\n", "S", "B", "2"},
        ReadCase{"CrLfValueHasNoCr", "[S]\r\nA=1\r\n", "S", "A", "1"},
        ReadCase{"CrOnly", "[S]\rA=1\rB=2", "S", "B", "2"},
        ReadCase{"MixedEndings", "[S]\rA=1\r\nB=2\nC=3", "S", "C", "3"},
        ReadCase{"NoFinalLineBreak", "[S]\nA=1", "S", "A", "1"},
        ReadCase{"Bom", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "1"},
        ReadCase{"BomOnlyAtStart",
                 "\xEF\xBB\xBF[S]\n\xEF\xBB\xBF"
                 "A=1\n",
                 "S", "A", kAbsent},
        ReadCase{"NulCutsValue", "[S]\nK=ab\0cd\n"s, "S", "K", "ab"},
        ReadCase{"Utf8Value",
                 "[S]\nK=Gr\xC3\xBC\xC3\x9F"
                 "e\n",
                 "S", "K",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e"},
        ReadCase{"Windows1252", "[B\xFCro]\nName=M\xFCller \x80 \x84x\x93\n", "B\xC3\xBCro", "name",
                 "M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C"},
        ReadCase{"Windows1252Unassigned", "[S]\nK=\x81\xE4\n", "S", "K", "\xC2\x81\xC3\xA4"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Reading many keys at once gives what reading each one gives.
TEST(IniStoreRead, SeveralKeysAtOnceReadLikeOneByOne)
{
    test::TempDir dir;
    const std::string file = dir.file("p.ini");
    // The content has a duplicate key "0" where the first wins, a blank-padded quoted value, and a
    // later section of the same name in other case. That later section holds the only "2" for
    // Adressen, and reads never reach it.
    test::WriteFile(file,
                    "[Adressen]\nCount=3\n0=a\n0=second\n 1 = \"b\" \n[adressen]\n2=later section\n"
                    "[Other]\n2=x\n");
    // The list includes differently cased duplicates, an empty key and a key that is in no
    // section. The batch must keep order and length and put nullopt where a single read gives
    // nullopt.
    const std::vector<std::string> keys = {"0", "1", "2", "COUNT", "count", "", "x"};
    // "None" names no section, so every slot is expected empty.
    for (const char* section : {"Adressen", "ADRESSEN", "Other", "None"}) {
        SCOPED_TRACE(section);
        std::vector<std::optional<std::string>> expected;
        for (const std::string& key : keys)
            expected.push_back(IniReadValue(file, section, key));
        // The batch is compared with single reads rather than with literal values, so both must
        // follow the same rules.
        EXPECT_EQ(IniReadValues(file, section, keys), expected);
    }
    // A missing file gives one nullopt per key, not an empty vector.
    EXPECT_EQ(IniReadValues(dir.file("missing.ini"), "Adressen", keys),
              std::vector<std::optional<std::string>>(keys.size()));
}

// Each unreadable path gives nullopt, not an empty value. This covers a missing file, a missing
// directory, an empty path and a directory.
TEST(IniStoreRead, MissingFileOrDirectory)
{
    TempDir dir;
    EXPECT_EQ(IniReadValue(dir.file("none.ini"), "S", "K"), std::nullopt);
    EXPECT_EQ(IniReadValue(dir.file("no/such/dir.ini"), "S", "K"), std::nullopt);
    EXPECT_EQ(IniReadValue("", "S", "K"), std::nullopt);
    EXPECT_EQ(IniReadValue(dir.path().string(), "S", "K"), std::nullopt);  // a directory
}

// A FIFO with no writer would make a plain open for reading wait for one. Both calls must return:
// the read with nullopt and the write with false.
TEST(IniStoreRead, FifoDoesNotBlock)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(IniReadValue(fifo, "S", "K"), std::nullopt);
    EXPECT_FALSE(IniWriteValue(fifo, "S", "K", "v"));
}

// ---------------------------------------------------------------------------
// Listing sections and keys

using Listed = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Flattens the listing into name/keys pairs for direct comparison. A nullopt listing records a
// failure and yields an empty list.
Listed ListOf(const std::string& file)
{
    Listed out;
    const auto sections = IniListSections(file);
    // EXPECT rather than ASSERT, since this function returns a value; the file name is streamed to
    // identify the failing call.
    EXPECT_TRUE(sections.has_value()) << file;
    if (sections)
        for (const IniSectionKeys& s : *sections)
            out.emplace_back(s.name, s.keys);
    return out;
}

TEST(IniStoreList, SectionsAndKeysInFileOrderWithTheReadRules)
{
    TempDir dir;
    const std::string file = dir.file("l.ini");
    // The content starts with a byte-order mark and mixes CRLF, CR-only and LF endings. It has a
    // key before any section, a comment, a line without '=', an empty name, a header lacking ']'
    // and a header with two closing brackets.
    WriteFile(file,
              "\xEF\xBB\xBF"
              "before=1\r\n"
              "  [ Allgemein ] trailing\r\n"
              " Darstellung = 0\r\n"
              "; Kommentar=1\r\n"
              "darstellung=1\r"
              "[Init=\n"  // no ']': a key line of Allgemein
              "\n"
              "=leer\n"
              "ohne Gleich\n"
              "[prog:a]]\n"
              "[]\n"
              "k\t=v\n"
              "[ALLGEMEIN]\n"  // later section of the same name
              "Vollbild=1\n");
    // The key before the first section is not listed. The header's name is trimmed and its
    // trailing text ignored. The bracketless "[Init=" line is key "[Init" of Allgemein, and
    // "=leer" gives an empty key. "prog:a]]" ends at the last bracket. "darstellung" is left out
    // as a duplicate of "Darstellung". The later ALLGEMEIN section is listed on its own.
    const Listed expected = {
        {"Allgemein", {"Darstellung", "[Init", ""}},
        {"prog:a]", {}},
        {"", {"k"}},
        {"ALLGEMEIN", {"Vollbild"}},
    };
    EXPECT_EQ(ListOf(file), expected);
    // The listing agrees with what reads see.
    EXPECT_EQ(IniReadValue(file, "allgemein", "darstellung"), "0");
    EXPECT_EQ(IniReadValue(file, "Allgemein", "[Init"), "");
    // Vollbild is only in the second section of that name, which reads never search.
    EXPECT_EQ(IniReadValue(file, "Allgemein", "Vollbild"), std::nullopt);
}

TEST(IniStoreList, KeysOfASectionAsTheReadsSeeThem)
{
    TempDir dir;
    const std::string file = dir.file("k.ini");
    WriteFile(file,
              "[Adressen]\nCount=3\n0=a\nCOUNT=9\n; 5=no\n2=c\n"
              "[adressen]\n1=later section\n[Other]\nx=1\n");
    // Keys come back folded to lower case, once per name, without comment lines and only from the
    // first matching section; "Count" and "COUNT" yield a single "count". Order is not checked,
    // hence the sort.
    std::vector<std::string> keys = IniReadKeys(file, "ADRESSEN");
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "2", "count"}));
    // A missing section and a missing file both give an empty vector.
    EXPECT_TRUE(IniReadKeys(file, "Missing").empty());
    EXPECT_TRUE(IniReadKeys(dir.file("none.ini"), "Adressen").empty());
    // A changed file is listed as it is now.
    WriteFile(file, "[Adressen]\n7=x\n");
    EXPECT_EQ(IniReadKeys(file, "Adressen"), (std::vector<std::string>{"7"}));
}

TEST(IniStoreList, Windows1252NamesComeBackAsUtf8)
{
    TempDir dir;
    const std::string file = dir.file("w.ini");
    // The file holds single-byte, non-UTF-8 names; the listing converts them to UTF-8 as reads do
    // with values.
    WriteFile(file, "[B\xFCro]\n\xC4nderung=1\n");
    const Listed expected = {{"B\xC3\xBCro", {"\xC3\x84nderung"}}};
    EXPECT_EQ(ListOf(file), expected);
}

// An empty file is readable, so its listing is present and empty, unlike the nullopt for
// unreadable paths below.
TEST(IniStoreList, EmptyFileHasNoSections)
{
    TempDir dir;
    WriteFile(dir.file("e.ini"), "");
    EXPECT_EQ(ListOf(dir.file("e.ini")), Listed{});
}

// A missing file, a directory and a FIFO all give nullopt, which sets them apart from an empty
// file.
TEST(IniStoreList, UnreadableFileGivesNothing)
{
    TempDir dir;
    EXPECT_EQ(IniListSections(dir.file("none.ini")), std::nullopt);
    EXPECT_EQ(IniListSections(dir.path().string()), std::nullopt);  // a directory
    const std::string fifo = dir.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(IniListSections(fifo), std::nullopt);
}

// ---------------------------------------------------------------------------
// Cache

TEST(IniStoreCache, SameSizeEditInPlaceIsSeen)
{
    TempDir dir;
    const std::string file = dir.file("c.ini");
    // Repeated in-place edits in quick succession: same size, same inode,
    // often the same tick of the file system's clock.
    for (int i = 0; i < 20; ++i) {
        // Values 10 to 29 all have two digits, so every edit keeps the file the same size.
        const std::string v = std::to_string(10 + i);
        {
            // Opening for both input and output overwrites an existing file in place without
            // truncating it, which keeps the inode. That open fails on the first pass, when the
            // file does not exist yet, so the fallback creates it.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            if (!f)
                f.open(file, std::ios::out | std::ios::binary);
            f << "[S]\nK=" << v << "\n";
        }
        // A reader that reused its parsed copy on matching size, inode and a coarse time would
        // return the previous value here.
        EXPECT_EQ(IniReadValue(file, "S", "K"), v) << "edit " << i;
    }
}

TEST(IniStoreCache, OnlyNanosecondsOfMtimeDiffer)
{
    TempDir dir;
    const std::string file = dir.file("c.ini");
    WriteFile(file, "[S]\nK=aaa\n");
    const ino_t ino = StatOf(file).st_ino;
    SetMtime(file, 1'000'000'000, 100);  // long ago: the parsed copy is trusted
    // The second read may be served from the parsed copy made by the first.
    EXPECT_EQ(IniReadValue(file, "S", "K"), "aaa");
    EXPECT_EQ(IniReadValue(file, "S", "K"), "aaa");
    {
        // The new content has the same length as the old, so the size stays equal.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f << "[S]\nK=bbb\n";
    }
    // Only the nanosecond part of the modification time moves, by one, and the next read must
    // notice it.
    SetMtime(file, 1'000'000'000, 101);
    // Guards the premise that the in-place write kept the inode.
    ASSERT_EQ(StatOf(file).st_ino, ino);
    EXPECT_EQ(IniReadValue(file, "S", "K"), "bbb");
}

TEST(IniStoreCache, ReplacedFileIsSeen)
{
    TempDir dir;
    const std::string file = dir.file("c.ini");
    const std::string other = dir.file("other.ini");
    WriteFile(file, "[S]\nK=old\n");
    WriteFile(other, "[S]\nK=new\n");
    // Both files get the same old time, so the rename below changes nothing but the inode behind
    // the path.
    SetMtime(file, 1'000'000'000, 0);
    SetMtime(other, 1'000'000'000, 0);  // same size, same time: only the inode differs
    EXPECT_EQ(IniReadValue(file, "S", "K"), "old");
    // rename puts the other file's inode under the path in one step.
    ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
    EXPECT_EQ(IniReadValue(file, "S", "K"), "new");
    ASSERT_EQ(::unlink(file.c_str()), 0);
    // Once the file is removed the read gives nullopt, so no parsed copy outlives the file.
    EXPECT_EQ(IniReadValue(file, "S", "K"), std::nullopt);
}

TEST(IniStoreCache, OwnWriteIsSeenAtOnce)
{
    TempDir dir;
    const std::string file = dir.file("c.ini");
    for (int i = 0; i < 10; ++i) {
        // Each write is followed at once by a read, likely within the same clock tick, so the
        // store's own write must not leave a stale copy behind.
        ASSERT_TRUE(IniWriteValue(file, "S", "K", std::to_string(i)));
        EXPECT_EQ(IniReadValue(file, "S", "K"), std::to_string(i));
    }
    // nullopt as the value deletes the key.
    ASSERT_TRUE(IniWriteValue(file, "S", "K", std::nullopt));
    EXPECT_EQ(IniReadValue(file, "S", "K"), std::nullopt);
}

TEST(IniStoreCache, ConcurrentReadersAndWriter)
{
    TempDir dir;
    const std::string file = dir.file("c.ini");
    ASSERT_TRUE(IniWriteValue(file, "S", "K", "0"));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        // Readers capture by reference; stop and bad are atomics and file is only read, so the
        // threads share no plain writes.
        readers.emplace_back([&] {
            while (!stop) {
                auto v = IniReadValue(file, "S", "K");
                // Every read must see a complete value. A missing key, an empty value or a
                // non-digit would mean a partly written file was seen.
                if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos)
                    ++bad;
            }
        });
    }
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(IniWriteValue(file, "S", "K", std::to_string(i)));
    // Readers are stopped and joined before bad is checked, so all their counts are in.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
    // The last write is the one that stays.
    EXPECT_EQ(IniReadValue(file, "S", "K"), "30");
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
    const char* name;
    std::string before;  // "<none>": no file
    std::string section;
    std::string key;
    // nullopt deletes the key, while an empty string stores an empty value.
    std::optional<std::string> value;
    // The exact bytes the file must hold after the write.
    std::string after;
};

// Prints only the case name when a case fails.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyTheConcernedLine)
{
    TempDir dir;
    const WriteCase& c = GetParam();
    const std::string file = dir.file("w.ini");
    if (c.before != "<none>")
        WriteFile(file, c.before);
    ASSERT_TRUE(IniWriteValue(file, c.section, c.key, c.value));
    EXPECT_EQ(ReadFile(file), c.after);
    // Only the file itself is left in the directory (no temporary file).
    int entries = 0;
    // Every entry in the directory is counted, so any temporary or backup file left over from the
    // write fails the test.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// Only the affected line may change; other lines, comments, blank lines, the byte-order mark and
// line endings stay. A new key goes after the last non-blank line of the first matching section,
// with the file's line ending. A new section goes at the end, and each CR or LF in names and
// values becomes a blank. The file's key spelling is kept. A single-byte encoded file stays in
// that encoding, and characters it cannot hold become '?'.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniWriteTest,
    ::testing::Values(
        WriteCase{"NewFile", "<none>", "Allgemein", "Darstellung", "0",
                  "[Allgemein]\nDarstellung=0\n"},
        WriteCase{"EmptyFile", "", "A", "k", "v", "[A]\nk=v\n"},
        WriteCase{"ChangeKeepsEverythingElse",
                  "\xEF\xBB\xBF; head\r\n[A]\r\n; c\r\n  Key = old ; "
                  "x\r\nkey=dup\r\n\r\n[B]\r\nKey=b\r\n",
                  "a", "KEY", "new",
                  "\xEF\xBB\xBF; head\r\n[A]\r\n; c\r\nKey=new\r\nkey=dup\r\n\r\n[B]\r\nKey=b\r\n"},
        WriteCase{"ChangeLastLineWithoutBreak", "[A]\nk=1", "A", "k", "22", "[A]\nk=22"},
        WriteCase{"ChangeInFirstSectionOnly", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "3",
                  "[A]\nk=3\n[A]\nk=2\n"},
        WriteCase{"NewKeyAfterLastNonBlankLine", "[A]\nx=1\n; note\n\n\n[B]\ny=2\n[A]\nz=3\n", "A",
                  "new", "v", "[A]\nx=1\n; note\nnew=v\n\n\n[B]\ny=2\n[A]\nz=3\n"},
        WriteCase{"NewKeyHeaderOnly", "[A]\n\n[B]\n", "A", "k", "v", "[A]\nk=v\n\n[B]\n"},
        WriteCase{"NewKeyHeaderAtEndWithoutBreak", "[A]", "A", "k", "v", "[A]\nk=v"},
        WriteCase{"NewKeyCrOnly", "[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\ry=2\r"},
        WriteCase{"NewKeyCrLf", "[A]\r\nx=1\r\n[B]\r\n", "A", "y", "2",
                  "[A]\r\nx=1\r\ny=2\r\n[B]\r\n"},
        WriteCase{"NewSectionAtEnd", "[A]\nx=1\n\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
        WriteCase{"NewSectionNoFinalBreak", "[A]\r\nx=1", "B", "k", "v",
                  "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"NewSectionBomOnly", "\xEF\xBB\xBF", "B", "k", "v", "\xEF\xBB\xBF[B]\nk=v\n"},
        WriteCase{"NewSectionAfterTextWithoutSection", "x=1\n", "B", "x", "2", "x=1\n[B]\nx=2\n"},
        WriteCase{"DeleteKey", "[A]\nx=1\ny=2\n", "A", "x", std::nullopt, "[A]\ny=2\n"},
        WriteCase{"DeleteLastKeyKeepsHeader", "[A]\r\nx=1\r\n", "A", "X", std::nullopt, "[A]\r\n"},
        WriteCase{"DeleteLineWithoutBreak", "[A]\nx=1\ny=2", "A", "y", std::nullopt, "[A]\nx=1\n"},
        WriteCase{"DeleteFirstOfDuplicates", "[A]\nx=1\nx=2\n", "A", "x", std::nullopt,
                  "[A]\nx=2\n"},
        WriteCase{"DeleteAbsentKey", "[A]\nx=1", "A", "y", std::nullopt, "[A]\nx=1"},
        WriteCase{"DeleteInAbsentSection", "[A]\nx=1", "B", "x", std::nullopt, "[A]\nx=1"},
        WriteCase{"ValueLineBreaksBecomeBlanks", "[A]\n", "A", "x", "a\nb\r\nc\rd",
                  "[A]\nx=a b  c d\n"},
        WriteCase{"NamesLineBreaksBecomeBlanks", "", "A\nB", "k\r", "v", "[A B]\nk =v\n"},
        WriteCase{"KeySpellingKept", "[a]\nKEY=1\n", "A", "key", "2", "[a]\nKEY=2\n"},
        WriteCase{"EmptyValue", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
        WriteCase{"Utf8Value", "[A]\n", "A", "x", "\xC3\xA4\xE2\x82\xAC",
                  "[A]\nx=\xC3\xA4\xE2\x82\xAC\n"},
        WriteCase{"MalformedValueIntoUtf8File", "[A]\nu=\xC3\xA4\n", "A", "x", "\xE4",
                  "[A]\nu=\xC3\xA4\nx=\xC3\xA4\n"},
        WriteCase{"Windows1252FileStaysWindows1252", "[B\xFCro]\nName=x\n", "b\xC3\xBCro", "Name",
                  "M\xC3\xBCller \xE2\x82\xAC \xE4\xB8\xAD", "[B\xFCro]\nName=M\xFCller \x80 ?\n"},
        WriteCase{"Windows1252NewSection", "[A]\nk=\xE4\n", "\xC3\x9C", "\xC3\xA4", "1",
                  "[A]\nk=\xE4\n[\xDC]\n\xE4=1\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(IniStoreWrite, StoredValueLeavesFileUntouched)
{
    TempDir dir;
    const std::string file = dir.file("u.ini");
    // The stored value has outer blanks and quotes that reads remove, so writing the bare value
    // already matches what reads see.
    const std::string content = "[A]\r\n  X = \"v 1\"  \r\nY=\r\n";
    WriteFile(file, content);
    // An old, nanosecond-exact time, so any rewrite would show in the modification time, even one
    // that kept the bytes.
    SetMtime(file, 1'000'000'000, 5);
    const struct stat before = StatOf(file);
    // Section and key are given in other case, and the value equals what a read returns, so
    // nothing needs to be written.
    EXPECT_TRUE(IniWriteValue(file, "a", "x", "v 1"));
    // Y is already present with an empty value.
    EXPECT_TRUE(IniWriteValue(file, "A", "Y", ""));
    // Deleting an absent key changes nothing and still reports success.
    EXPECT_TRUE(IniWriteValue(file, "A", "Z", std::nullopt));
    const struct stat after = StatOf(file);
    // An unchanged inode and modification time show the file was neither replaced nor rewritten.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(file), content);
    // Deleting from or writing to a file that does not exist creates nothing
    // when there is nothing to store.
    EXPECT_TRUE(IniWriteValue(dir.file("none.ini"), "A", "x", std::nullopt));
    EXPECT_FALSE(fs::exists(dir.file("none.ini")));
}

TEST(IniStoreWrite, ReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    const std::string file = dir.file("ro.ini");
    WriteFile(file, "[A]\nx=1\n");
    // Mode 0444 makes the file itself unwritable, while its directory stays writable.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const ino_t ino = StatOf(file).st_ino;
    // Changing a key, deleting it and adding a new section all fail.
    EXPECT_FALSE(IniWriteValue(file, "A", "x", "2"));
    EXPECT_FALSE(IniWriteValue(file, "A", "x", std::nullopt));
    EXPECT_FALSE(IniWriteValue(file, "B", "y", "1"));
    EXPECT_EQ(ReadFile(file), "[A]\nx=1\n");
    // The inode and mode are unchanged, so the file was not swapped for a writable copy.
    EXPECT_EQ(StatOf(file).st_ino, ino);
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0444u);
    // Reads still work on the read-only file.
    EXPECT_EQ(IniReadValue(file, "A", "x"), "1");
    int entries = 0;
    // No temporary file is left after the failed writes.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(IniStoreWrite, MissingDirectoryFails)
{
    TempDir dir;
    const std::string file = dir.file("missing/p.ini");
    EXPECT_FALSE(IniWriteValue(file, "A", "x", "1"));
    // The write creates no parent directories.
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    // An empty path fails too.
    EXPECT_FALSE(IniWriteValue("", "A", "x", "1"));
}

TEST(IniStoreWrite, PermissionsAndLinkKept)
{
    TempDir dir;
    const std::string file = dir.file("p.ini");
    WriteFile(file, "[A]\nx=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(IniWriteValue(file, "A", "x", "2"));
    // The 0640 mode survives the write.
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(file), "[A]\nx=2\n");

    const std::string link = dir.file("link.ini");
    // A relative target, resolved from the link's own directory.
    ASSERT_EQ(::symlink("p.ini", link.c_str()), 0);
    ASSERT_TRUE(IniWriteValue(link, "A", "x", "3"));
    // The link stays a link, and the write lands in its target p.ini.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(file), "[A]\nx=3\n");
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
}

TEST(IniStoreWrite, NewFileFollowsUmask)
{
    TempDir dir;
    const std::string file = dir.file("n.ini");
    // umask returns the previous mask, which is restored right after the write. A result of 0640
    // shows that mask 027 was applied, clearing group write and all bits for others.
    const mode_t old = ::umask(027);
    // The result is saved and asserted only after the mask is restored, so a failing assertion
    // cannot leave the changed mask behind.
    const bool ok = IniWriteValue(file, "A", "x", "1");
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
}

// ---------------------------------------------------------------------------
// Bad input

TEST(IniStoreBadInput, RandomBytesAndNulBytes)
{
    TempDir dir;
    const std::string file = dir.file("r.ini");
    // A fixed seed makes the noise the same on every run.
    std::mt19937 rng(12345);
    // One mebibyte of random bytes, which will include NULs, stray line breaks, brackets and
    // equals signs.
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    // Some structure among the noise, NULs included.
    bytes += "\n[Known]\nKey=va\0lue\n"s + std::string(1000, '\0') + "\n[Zz]\n";
    // The structured tail follows the noise, so it comes after whatever section headers the random
    // bytes happen to hold.
    WriteFile(file, bytes);
    (void)IniReadValue(file, "S", "K");
    // The NUL inside the value ends it.
    EXPECT_EQ(IniReadValue(file, "Known", "Key"), "va");
    ASSERT_TRUE(IniWriteValue(file, "Known", "Key", "fine"));
    EXPECT_EQ(IniReadValue(file, "Known", "Key"), "fine");
    // Zz is the last section and ends the file, so the new key goes after its header.
    ASSERT_TRUE(IniWriteValue(file, "Zz", "new", "x"));
    EXPECT_EQ(IniReadValue(file, "Zz", "new"), "x");
    // Everything else kept byte for byte.
    const std::size_t firstBreak = bytes.find_first_of("\r\n");
    const std::string eol = bytes[firstBreak] == '\n'                   ? "\n"
                            : bytes.compare(firstBreak, 2, "\r\n") == 0 ? "\r\n"
                                                                        : "\r";
    std::string expected = bytes;
    // 10 is the length of "Key=va\0lue", the whole line without its break. The write replaces all
    // of it, including the bytes after the NUL.
    expected.replace(expected.find("Key=va"), 10, "Key=fine");
    // The file ends with the Zz header line, so "new=x" is appended after it with the detected
    // ending.
    expected += "new=x" + eol;
    EXPECT_EQ(ReadFile(file), expected);
}

TEST(IniStoreBadInput, FiftyMegabyteFile)
{
    TempDir dir;
    const std::string file = dir.file("big.ini");
    // 50 MiB.
    const std::size_t big = 50u << 20;
    {
        std::string content = "[A]\nbig=";
        content.append(big, 'x');
        // The CRLF after the long value must not become part of it.
        content += "\r\n[B]\nk=1\n";
        WriteFile(file, content);
    }
    SetMtime(file, 1'000'000'000, 0);  // an old file: parsed once, then served from the copy
    EXPECT_EQ(IniReadValue(file, "B", "k"), "1");
    auto v = IniReadValue(file, "A", "big");
    ASSERT_TRUE(v.has_value());
    // The whole 50 MiB value comes back, so no line length limit cuts it.
    EXPECT_EQ(v->size(), big);
    ASSERT_TRUE(IniWriteValue(file, "B", "k", "2"));
    EXPECT_EQ(IniReadValue(file, "B", "k"), "2");
    // "[A]\nbig=" is 8 bytes, the CRLF 2 and "[B]\nk=2\n" 8, giving big + 18. The write therefore
    // changed only the one digit.
    EXPECT_EQ(StatOf(file).st_size, static_cast<off_t>(big + 18));
}

TEST(IniStoreBadInput, ManyLineBreaks)
{
    TempDir dir;
    const std::string file = dir.file("lines.ini");
    // The header is followed by 5 × 2^20 empty LF lines, then the key, then 2^20 CR-only empty
    // lines; all of this must parse.
    WriteFile(file, "[S]\n" + std::string(5u << 20, '\n') + "k=1\n" + std::string(1u << 20, '\r'));
    EXPECT_EQ(IniReadValue(file, "S", "k"), "1");
    // Only the read-back is checked here, not where the new line is placed.
    ASSERT_TRUE(IniWriteValue(file, "S", "j", "2"));
    EXPECT_EQ(IniReadValue(file, "S", "j"), "2");
}

}  // namespace
}  // namespace brevola
