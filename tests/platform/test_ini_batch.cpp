// Several changes in one write: the same content as the changes written one
// by one, one rewrite, and no rewrite at all when nothing changes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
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

// Set gives a key a value and Delete gives it none; Clear names no key and marks the whole section
// through its fourth field.
IniChange Set(std::string section, std::string key, std::string value)
{
    return IniChange{std::move(section), std::move(key), std::move(value)};
}
IniChange Delete(std::string section, std::string key)
{
    return IniChange{std::move(section), std::move(key), std::nullopt};
}
IniChange Clear(std::string section)
{
    return IniChange{std::move(section), "", std::nullopt, true};
}

// The content that the changes give when written one at a time.
std::string OneByOne(const TempDir& dir, const std::string& before,
                     const std::vector<IniChange>& changes)
{
    // Each change gets its own IniWriteValues call on a separate file, giving the reference
    // content that the batch in AllAtOnce must match.
    const std::string file = dir.file("one-by-one.ini");
    WriteFile(file, before);
    for (const IniChange& c : changes)
        EXPECT_TRUE(IniWriteValues(file, {c}));
    return ReadFile(file);
}

std::string AllAtOnce(const TempDir& dir, const std::string& before,
                      const std::vector<IniChange>& changes)
{
    const std::string file = dir.file("batch.ini");
    WriteFile(file, before);
    EXPECT_TRUE(IniWriteValues(file, changes));
    return ReadFile(file);
}

struct BatchCase {
    const char* name;
    std::string before;
    std::vector<IniChange> changes;
    std::string after;
};

// gtest uses this to show a case by its name instead of dumping its bytes.
void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(IniBatchTest, SameContentAsOneByOne)
{
    TempDir dir;
    const BatchCase& c = GetParam();
    const std::string batch = AllAtOnce(dir, c.before, c.changes);
    EXPECT_EQ(batch, c.after);
    EXPECT_EQ(batch, OneByOne(dir, c.before, c.changes));
    // Nothing but the two files is left in the directory.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

// The cases pin down the rules. Section and key names match regardless of case. A new key goes
// after the last key of its section, and a key added again after a delete goes to the section's
// end. A new section goes to the end of the file with the file's own line break, and a byte order
// mark stays in front. Clear keeps the comments and blank lines of the section and empties only
// the first section of that name.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniBatchTest,
    ::testing::Values(
        BatchCase{"SetDeleteAddAndNewSection",
                  "[A]\nx=1\ny=2\n\n[B]\nk=v\n",
                  {Set("A", "x", "10"), Delete("a", "Y"), Set("A", "z", "3"), Set("B", "k", "w"),
                   Set("C", "n", "1")},
                  "[A]\nx=10\nz=3\n\n[B]\nk=w\n[C]\nn=1\n"},
        BatchCase{"NewSectionThenMoreKeysIntoIt",
                  "",
                  {Set("S", "a", "1"), Set("s", "b", "2"), Set("S", "A", "3")},
                  "[S]\na=3\nb=2\n"},
        BatchCase{"KeysAtTheEndOfAFileWithoutLineBreak",
                  "[A]\nx=1",
                  {Set("A", "y", "2"), Set("A", "z", "3"), Delete("A", "x")},
                  "[A]\ny=2\nz=3"},
        BatchCase{"NewSectionsAfterAFileWithoutLineBreak",
                  "[A]\rx=1",
                  {Set("B", "y", "1"), Set("A", "z", "2")},
                  "[A]\rx=1\rz=2\r[B]\ry=1\r"},
        BatchCase{"CrLfFile",
                  "[A]\r\nx=1\r\n",
                  {Set("A", "y", "2"), Set("B", "z", "3")},
                  "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n"},
        BatchCase{"ByteOrderMarkOnly",
                  "\xEF\xBB\xBF",
                  {Set("A", "x", "1"), Set("A", "y", "2")},
                  "\xEF\xBB\xBF[A]\nx=1\ny=2\n"},
        BatchCase{"HistoryReplacedKeepsCommentsAndBlankLines",
                  "[Adressen]\n; Verlauf\nCount=3\n0=a\n1=b\n2=c\n\n[X]\nq=1\n",
                  {Clear("Adressen"), Set("Adressen", "Count", "2"), Set("Adressen", "0", "b"),
                   Set("Adressen", "1", "d")},
                  "[Adressen]\n; Verlauf\nCount=2\n0=b\n1=d\n\n[X]\nq=1\n"},
        BatchCase{"ClearOnlyTheFirstSectionOfAName",
                  "[A]\nx=1\n[a]\ny=2\n",
                  {Clear("A")},
                  "[A]\n[a]\ny=2\n"},
        BatchCase{
            "ClearAbsentSection", "[A]\nx=1\n", {Clear("B"), Set("A", "x", "2")}, "[A]\nx=2\n"},
        BatchCase{"ClearThenAddToTheEndOfTheFile",
                  "[A]\nx=1\ny=2",
                  {Clear("A"), Set("A", "z", "3")},
                  "[A]\nz=3\n"},
        BatchCase{"DuplicateKeysOneAfterTheOther",
                  "[A]\nx=1\nX=2\nx=3\n",
                  {Delete("A", "x"), Delete("A", "x"), Set("A", "x", "9")},
                  "[A]\nx=9\n"},
        BatchCase{"DeleteThenAddAgain",
                  "[A]\nx=1\ny=2\n",
                  {Delete("A", "x"), Set("A", "x", "1")},
                  "[A]\ny=2\nx=1\n"},
        BatchCase{"Windows1252FileBecomesUtf8",
                  "[A]\nk=\xE4\n",
                  {Set("A", "k", "x"), Set("A", "j", "\xC3\xA4")},
                  "[A]\nk=x\nj=\xC3\xA4\n"},
        BatchCase{"NamesReadAgainWhenTheFileBecomesUtf8",
                  "[B\xC3\xBCro]\nk=\xE4\n",
                  // As Windows-1252 the section is "BÃ¼ro"; once the only
                  // other byte is gone, the file is UTF-8 and it is "Büro".
                  {Delete("B\xC3\x83\xC2\xBCro", "k"), Set("B\xC3\xBCro", "n", "1")},
                  "[B\xC3\xBCro]\nn=1\n"},
        BatchCase{"KeyLineTurnsIntoSectionLine",
                  "[A]\n[k=1\nm=2\n",
                  {Set("A", "[k", "x]"), Set("A", "m", "3")},
                  "[A]\nm=3\n[k=x]\nm=2\n"},
        BatchCase{"NewKeyLineReadsAsSectionLine",
                  "[A]\nx=1\n",
                  {Set("A", "[n", "]"), Set("A", "y", "2")},
                  "[A]\nx=1\ny=2\n[n=]\n"},
        BatchCase{"CommentLikeKeyIsAddedEachTime",
                  "[A]\n",
                  {Set("A", ";c", "1"), Set("A", ";c", "1")},
                  "[A]\n;c=1\n;c=1\n"},
        BatchCase{"BlankPaddedNamesAreNeverFound",
                  "",
                  {Set(" S ", " k ", "1"), Set(" S ", " k ", "2"), Set("s", "K", "3")},
                  "[ S ]\nk=3\n[ S ]\n k =2\n"},
        BatchCase{"LineBreaksBecomeBlanks", "", {Set("A\nB", "k\r", "a\r\nb")}, "[A B]\nk =a  b\n"},
        BatchCase{"StoredValueThenChange",
                  "[A]\nx=\"1\"\n",
                  {Set("A", "x", "1"), Set("A", "x", "2")},
                  "[A]\nx=2\n"},
        BatchCase{"DeleteAbsentKeysAndSections",
                  "[A]\nx=1\n",
                  {Delete("A", "y"), Delete("B", "x"), Set("A", "x", "1"), Delete("A", "x")},
                  "[A]\n"}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// Random files and random changes, with all the odd lines the rules know:
// the batch must always give what the changes one by one give.
TEST(IniBatch, RandomChangesGiveTheSameContentAsOneByOne)
{
    TempDir dir;
    // A fixed seed makes every round repeatable, so a failing round comes back with the same file
    // and the same changes.
    std::mt19937 rng(20240611);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    // Sections and keys include case variants, blank-padded names, names starting with a bracket
    // or semicolon, empty names, and the same word in UTF-8 and in a single byte, so the odd lines
    // come up often.
    const std::vector<std::string> sections = {"A",           "a",       "B",   " A",
                                               "B\xC3\xBCro", "B\xFCro", "[x]", ""};
    const std::vector<std::string> keys = {"k",  "K",  "x",  "0",        "1",    "Count",
                                           "[k", ";c", " k", "\xC3\xA4", "\xE4", ""};
    const std::vector<std::string> values = {"1",        "2",    "",     "\"1\"", "a]",
                                             "\xC3\xA4", "\xE4", "x\ny", "v v"};
    const std::vector<std::string> eols = {"\n", "\r\n", "\r"};
    for (int round = 0; round < 100; ++round) {
        // One round in four starts with a UTF-8 byte order mark.
        std::string before = (rng() % 4 == 0) ? "\xEF\xBB\xBF" : "";
        const int lines = static_cast<int>(rng() % 12);
        for (int i = 0; i < lines; ++i) {
            switch (rng() % 6) {
            case 0:
                before += "[" + pick(sections) + "]";
                break;
            case 1:
            case 2:
                // Values in the file are cut to their first two bytes, so a quoted value may lose
                // its closing quote and a value with a line break keeps only the break.
                before += pick(keys) + "=" + pick(values).substr(0, 2);
                break;
            case 3:
                before += "; note";
                break;
            case 4:
                before += (rng() % 2) ? "" : "  ";
                break;
            default:
                // A lone high byte that is not valid UTF-8, which makes the file read as
                // Windows-1252, as in the cases above.
                before += "k=\xE4";
                break;
            }
            // The last line ends without a line break in about half of the rounds.
            if (i + 1 < lines || rng() % 2)
                before += pick(eols);
        }
        std::vector<IniChange> changes;
        const int count = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < count; ++i) {
            // Of eight kinds, one clears a section, two delete a key and five set a value.
            const unsigned kind = rng() % 8;
            if (kind == 0)
                changes.push_back(Clear(pick(sections)));
            else if (kind <= 2)
                changes.push_back(Delete(pick(sections), pick(keys)));
            else
                changes.push_back(Set(pick(sections), pick(keys), pick(values)));
        }
        // Both sides start from the same content in separate files of the same directory.
        const std::string batch = AllAtOnce(dir, before, changes);
        ASSERT_EQ(batch, OneByOne(dir, before, changes)) << "round " << round << ", file:\n"
                                                         << before;
    }
}

// A file the reads hold a parsed copy of: written, aged past the file
// system clock's step so the copy is trusted, then read.
void WriteAndRead(const std::string& file, const std::string& content)
{
    WriteFile(file, content);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    (void)IniReadValue(file, "A", "k");
}

TEST(IniBatch, CachedReadGivesTheSameContentAsOneByOne)
{
    // A write whose changes the parsed copy already reads as done leaves the
    // file alone; every other write must still come out as without a copy.
    TempDir dir;
    std::mt19937 rng(20261217);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    const std::vector<std::string> sections = {"A", "a", "B", "A\nB", "B\xC3\xBCro", ""};
    const std::vector<std::string> keys = {"k", "K", "x", "x\ny", "\xC3\xA4", "\xE4", ""};
    const std::vector<std::string> values = {"1", "2", "", "v v", "v\nv", "\xC3\xA4", "\xE4"};
    const std::string file = dir.file("cached.ini");
    for (int round = 0; round < 80; ++round) {
        std::string before;
        const int lines = static_cast<int>(rng() % 10);
        for (int i = 0; i < lines; ++i) {
            if (rng() % 4 == 0)
                before += "[" + pick(sections) + "]\n";
            else
                before += pick(keys) + "=" + pick(values) + "\n";
        }
        // Half of the rounds change only what the file holds already.
        std::vector<IniChange> changes;
        const int count = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < count; ++i) {
            const std::string section = pick(sections);
            const std::string key = pick(keys);
            if (round % 2 == 0) {
                // On even rounds, each change sets a key to the value the content already gives it
                // or deletes a key the content lacks, so each change on its own matches what the
                // file holds.
                const std::optional<std::string> held = IniSnapshot(before).Value(section, key);
                changes.push_back(held ? Set(section, key, *held) : Delete(section, key));
            } else if (rng() % 3 == 0) {
                changes.push_back(Delete(section, key));
            } else {
                changes.push_back(Set(section, key, pick(values)));
            }
        }
        // The file is written and read afresh each round, so the parsed copy reflects before; the
        // batch must then give exactly what the changes written one by one give.
        WriteAndRead(file, before);
        ASSERT_TRUE(IniWriteValues(file, changes));
        ASSERT_EQ(ReadFile(file), OneByOne(dir, before, changes))
            << "round " << round << ", file:\n"
            << before;
    }
}

TEST(IniBatch, CopyOfAnOlderVersionDoesNotHideAChange)
{
    // The copy was read when the file held 1; another writer has put 2
    // there since (same size): writing 1 again must land.
    TempDir dir;
    const std::string file = dir.file("older.ini");
    WriteAndRead(file, "[A]\nk=1\n");
    ASSERT_EQ(IniReadValue(file, "A", "k"), "1");
    // The new content has the same size as the old, so size alone cannot tell the two apart.
    WriteFile(file, "[A]\nk=2\n");
    EXPECT_TRUE(IniWriteValues(file, {Set("A", "k", "1")}));
    EXPECT_EQ(ReadFile(file), "[A]\nk=1\n");
    // A delete after that outside write must land as well.
    EXPECT_TRUE(IniWriteValues(file, {Delete("A", "k")}));
    EXPECT_EQ(ReadFile(file), "[A]\n");
}

TEST(IniBatch, ChangesThatChangeNothingLeaveTheFileUntouched)
{
    TempDir dir;
    const std::string file = dir.file("u.ini");
    // Blanks around the equals sign and CRLF line ends are included because the file is compared
    // byte for byte afterwards.
    const std::string content = "[A]\r\nx = 1\r\ny=2\r\n[Adressen]\r\nCount=2\r\n0=a\r\n1=b\r\n";
    WriteFile(file, content);
    // Setting both times to a fixed old value means any rewrite would show in the modification
    // time.
    const timespec old[2] = {{1'000'000'000, 5}, {1'000'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    const struct stat before = StatOf(file);
    // Taken together, the changes leave the content as it is: a case-different key with its
    // current value, deletes of absent keys and sections, a value set and then set back, and a
    // history cleared and refilled with the same entries.
    EXPECT_TRUE(IniWriteValues(
        file, {Set("a", "X", "1"), Delete("A", "z"), Delete("C", "x"), Set("A", "y", "3"),
               Set("A", "y", "2"), Clear("Adressen"), Set("Adressen", "Count", "2"),
               Set("Adressen", "0", "a"), Set("Adressen", "1", "b")}));
    // An empty batch must also succeed and change nothing.
    EXPECT_TRUE(IniWriteValues(file, {}));
    const struct stat after = StatOf(file);
    // The same inode and unchanged times show that the file was neither replaced nor written,
    // since a write changes ctime.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(ReadFile(file), content);
    // Nothing to store creates no file.
    EXPECT_TRUE(IniWriteValues(dir.file("none.ini"), {Delete("A", "x"), Clear("A")}));
    EXPECT_FALSE(fs::exists(dir.file("none.ini")));
}

TEST(IniBatch, LargeHistoryIsReplacedInOneWrite)
{
    TempDir dir;
    const std::string file = dir.file("h.ini");
    // Adressen goes from 30000 numbered entries to 20000 in one batch of a clear, a new count and
    // 20000 sets, while the sections before and after it stay as they were.
    constexpr int kOld = 30000;
    constexpr int kNew = 20000;
    std::string content =
        "[Allgemein]\nDarstellung=1\n[Adressen]\nCount=" + std::to_string(kOld) + "\n";
    for (int i = 0; i < kOld; ++i)
        content += std::to_string(i) + "=http://old/" + std::to_string(i) + "\n";
    content += "[Explorer]\nTeiler=50\n";
    WriteFile(file, content);

    std::vector<IniChange> changes = {Clear("Adressen"),
                                      Set("Adressen", "Count", std::to_string(kNew))};
    std::string expected =
        "[Allgemein]\nDarstellung=1\n[Adressen]\nCount=" + std::to_string(kNew) + "\n";
    for (int i = 0; i < kNew; ++i) {
        changes.push_back(Set("Adressen", std::to_string(i), "file:///new/" + std::to_string(i)));
        expected += std::to_string(i) + "=file:///new/" + std::to_string(i) + "\n";
    }
    expected += "[Explorer]\nTeiler=50\n";
    ASSERT_TRUE(IniWriteValues(file, changes));
    EXPECT_EQ(ReadFile(file), expected);
    // The last new entry, 19999, reads back, while 20000, the first past the new end, is gone.
    EXPECT_EQ(IniReadValue(file, "Adressen", std::to_string(kNew - 1)),
              "file:///new/" + std::to_string(kNew - 1));
    EXPECT_EQ(IniReadValue(file, "Adressen", std::to_string(kNew)), std::nullopt);
}

// A writer killed at any moment leaves the old file or the new one, never
// a mix and never a part.
TEST(IniBatch, KilledWriterLeavesOldOrNewContent)
{
    TempDir dir;
    const std::string file = dir.file("k.ini");
    // Values of 1 MiB make each write take a while, so a random kill can fall inside one.
    const std::string big(1 << 20, 'a');
    const std::string other(1 << 20, 'b');
    // In every written content n and m carry the same number and big is all one letter, so a mix
    // of two writes or a cut-off write cannot equal any contentWith result.
    auto contentWith = [](const std::string& v, int n) {
        return "[S]\nbig=" + v + "\nn=" + std::to_string(n) + "\nm=" + std::to_string(n) + "\n";
    };
    ASSERT_TRUE(
        IniWriteValues(file, {Set("S", "big", big), Set("S", "n", "0"), Set("S", "m", "0")}));
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        // The child rewrites the file without end and swaps big between the two values each time;
        // only a failed write ends it, with status 1.
        const pid_t pid = test::StartChild([&] {
            for (int i = 1;; ++i)
                if (!IniWriteValues(
                        file, {Set("S", "big", i % 2 ? other : big),
                               Set("S", "n", std::to_string(i)), Set("S", "m", std::to_string(i))}))
                    return 1;
        });
        ASSERT_GT(pid, 0);
        ::usleep(static_cast<useconds_t>(rng() % 30000));
        ::kill(pid, SIGKILL);
        // A child killed by a signal has no normal exit, so WaitChild gives -1; a child that
        // stopped on a failed write would give 1 instead.
        EXPECT_EQ(test::WaitChild(pid), -1);
        const std::string now = ReadFile(file);
        const std::size_t n = now.find("\nn=");
        ASSERT_NE(n, std::string::npos) << "round " << round;
        // The n read back decides which i the content must belong to; i is 0 when the kill came
        // before the child's first write.
        const int i = std::atoi(now.c_str() + n + 3);
        EXPECT_TRUE(now == contentWith(big, i) || now == contentWith(other, i))
            << "round " << round << ": " << now.size() << " bytes";
    }
}

TEST(IniBatch, BatchesOfTwoProcessesBothLand)
{
    TempDir dir;
    const std::string file = dir.file("two.ini");
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        // Each child writes 25 batches; batch b sets keys 4b to 4b+3 of the child's own section to
        // b and the child's own key in the shared section to b.
        children.push_back(test::StartChild([&file, p] {
            for (int b = 0; b < 25; ++b) {
                std::vector<IniChange> batch;
                for (int k = 0; k < 4; ++k)
                    batch.push_back(
                        Set("P" + std::to_string(p), std::to_string(b * 4 + k), std::to_string(b)));
                batch.push_back(Set("Both", "last" + std::to_string(p), std::to_string(b)));
                if (!IniWriteValues(file, batch))
                    return 1;
            }
            return 0;
        }));
    }
    for (pid_t pid : children)
        EXPECT_EQ(test::WaitChild(pid), 0);
    // Every key must hold the number of the batch that wrote it, so key 13 holds 3, and both last
    // keys hold 24; a batch lost to the other process's rewrite would leave keys missing or stale.
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < 100; ++k)
            EXPECT_EQ(IniReadValue(file, "P" + std::to_string(p), std::to_string(k)),
                      std::to_string(k / 4))
                << p << "/" << k;
        EXPECT_EQ(IniReadValue(file, "Both", "last" + std::to_string(p)), "24");
    }
}

}  // namespace
}  // namespace brevola
