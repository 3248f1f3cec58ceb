// Cost of a settings lookup in a large settings file (10,000 sections):
// served from the parsed copy, and after the file changed, against one
// plain stat of the same file. Reads of a large profile file (100,000
// sections) that was written just before, and saving an address history of
// 100,000 entries in one write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "platform/IniStore.h"
#include "ui/AddressHistory.h"
#include "support/TempDir.h"

namespace {

constexpr int kSections = 10000;

// The settings file, written once per run into a temporary directory.
class LargeSettingsFile {
public:
    LargeSettingsFile()
    {
        std::ofstream out(path_, std::ios::binary);
        out << "; Programmdefinitionen\r\n";
        for (int i = 0; i < kSections; ++i) {
            out << "[prog:Programm " << i << "]\r\n"
                << "Programm=%PathExe%tools\\werkzeug" << i << ".sh\r\n"
                << "Parameter=-n " << i << " \"%TEMP%datei.txt\"\r\n"
                << "Arbeitsverzeichnis=%PathExe%\r\n"
                << "Flags=0\r\n\r\n";
        }
        out.close();
        // An old file: its parsed copy is trusted from the first read on.
        Touch(1'000'000'000, 0);
    }
    const std::string& Path() const { return path_; }

    void Touch(time_t sec, long nsec) const
    {
        timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }

private:
    brevola::test::TempDir dir_;
    const std::string path_ = dir_.file("settings.ini");
};

const LargeSettingsFile& File()
{
    static LargeSettingsFile file;
    return file;
}

void BM_Stat(benchmark::State& state)
{
    const std::string& path = File().Path();
    for (auto _ : state) {
        struct stat st {};
        benchmark::DoNotOptimize(::stat(path.c_str(), &st));
        benchmark::DoNotOptimize(st.st_mtim);
    }
}
BENCHMARK(BM_Stat);

void BM_ReadSettingCached(benchmark::State& state)
{
    brevola::Settings settings;
    settings.m_strSettingsFile = File().Path();
    File().Touch(1'000'000'000, 0);
    settings.ReadSetting("prog:Programm 9999", "Parameter", "");  // parse once
    for (auto _ : state) {
        std::string v = settings.ReadSetting("prog:Programm 9999", "Parameter", "");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadSettingCached);

void BM_ReadSettingAfterChange(benchmark::State& state)
{
    brevola::Settings settings;
    settings.m_strSettingsFile = File().Path();
    long nsec = 0;
    for (auto _ : state) {
        // A new modification time each round: the file counts as changed.
        File().Touch(1'000'000'000, ++nsec % 1'000'000'000);
        std::string v = settings.ReadSetting("prog:Programm 9999", "Parameter", "");
        benchmark::DoNotOptimize(v);
    }
    File().Touch(1'000'000'000, 0);
}
BENCHMARK(BM_ReadSettingAfterChange)->Unit(benchmark::kMillisecond);

// A profile file of 100,000 sections, written through the store just
// before each round; then the reads that follow at once. A copy parsed
// while the file's times are current is parsed again at the next read, but
// only until the clock has moved past them. "parses" counts the parses per
// round.
void BM_ReadProfileWrittenJustBefore(benchmark::State& state)
{
    constexpr int kProfileSections = 100000;
    constexpr int kReads = 20;
    brevola::test::TempDir dir;
    const std::string file = dir.file("profile.ini");
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < kProfileSections; ++i)
            out << "[Bereich " << i << "]\nWert=" << i << "\n";
    }
    std::uint64_t parses = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        brevola::IniWriteValue(file, "Explorer", "Teiler", std::to_string(++round));
        const std::uint64_t before = brevola::IniParseCount();
        state.ResumeTiming();
        for (int i = 0; i < kReads; ++i) {
            auto v = brevola::IniReadValue(file, "Bereich 99999", "Wert");
            benchmark::DoNotOptimize(v);
        }
        parses += brevola::IniParseCount() - before;
    }
    state.counters["parses"] =
        benchmark::Counter(static_cast<double>(parses), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ReadProfileWrittenJustBefore)->Unit(benchmark::kMillisecond);

// Replacing an address history of 100,000 entries by another one of the
// same size: one write of 100,002 changes.
void BM_SaveAddressHistory(benchmark::State& state)
{
    constexpr int kEntries = 100000;
    brevola::test::TempDir dir;
    const std::string file = dir.file("profile.ini");
    brevola::IniWriteValue(file, "Allgemein", "Darstellung", "1");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<brevola::IniChange> changes;
        changes.reserve(kEntries + 2);
        changes.push_back(brevola::IniChange{"Adressen", "", std::nullopt, true});
        changes.push_back(brevola::IniChange{"Adressen", "Count", std::to_string(kEntries)});
        ++round;
        for (int i = 0; i < kEntries; ++i)
            changes.push_back(brevola::IniChange{
                "Adressen", std::to_string(i),
                "http://server/seite" + std::to_string(i) + "?r=" + std::to_string(round)});
        state.ResumeTiming();
        if (!brevola::IniWriteValues(file, changes))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_SaveAddressHistory)->Unit(benchmark::kMillisecond);

// What the start and the close do with a stored address history of
// 100,000 entries: load it into the address bar's list, and store it again
// after the user added one address (every key shifts by one).
std::string WriteHistoryProfile(const brevola::test::TempDir& dir, int entries)
{
    const std::string file = dir.file("history.ini");
    std::ofstream out(file);
    out << "[Explorer]\nX=0\nY=0\nCX=800\nCY=600\nMaximize=0\n[Adressen]\nCount=" << entries
        << "\n";
    for (int i = 0; i < entries; ++i)
        out << i << "=http://server/seite" << i << ".htm\n";
    return file;
}

void BM_LoadAddressHistory(benchmark::State& state)
{
    brevola::test::TempDir dir;
    brevola::Settings settings;
    settings.m_pszProfileName = WriteHistoryProfile(dir, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        brevola::AddressHistory history;
        history.LoadAddresses(settings);
        benchmark::DoNotOptimize(history.GetCount());
    }
}
BENCHMARK(BM_LoadAddressHistory)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StoreChangedAddressHistory(benchmark::State& state)
{
    brevola::test::TempDir dir;
    brevola::Settings settings;
    settings.m_pszProfileName = WriteHistoryProfile(dir, static_cast<int>(state.range(0)));
    brevola::AddressHistory history;
    history.LoadAddresses(settings);
    int round = 0;
    for (auto _ : state) {
        history.AddAddress("http://server/neu" + std::to_string(++round) + ".htm");
        if (!history.SaveAddresses(settings))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_StoreChangedAddressHistory)
    ->Arg(10)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
