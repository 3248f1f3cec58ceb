// Cost of a settings lookup in a large settings file (10,000 sections):
// served from the parsed copy, and after the file changed, against one
// plain stat of the same file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Settings.h"
#include "support/TempDir.h"

namespace {


constexpr int kSections = 10000;

// The settings file, written once per run into a temporary directory.
class LargeSettingsFile {
public:
    LargeSettingsFile() {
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

    void Touch(time_t sec, long nsec) const {
        timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }

private:
    brevola::test::TempDir dir_;
    const std::string path_ = dir_.file("settings.ini");
};

const LargeSettingsFile& File() {
    static LargeSettingsFile file;
    return file;
}

void BM_Stat(benchmark::State& state) {
    const std::string& path = File().Path();
    for (auto _ : state) {
        struct stat st{};
        benchmark::DoNotOptimize(::stat(path.c_str(), &st));
        benchmark::DoNotOptimize(st.st_mtim);
    }
}
BENCHMARK(BM_Stat);

void BM_ReadSettingCached(benchmark::State& state) {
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

void BM_ReadSettingAfterChange(benchmark::State& state) {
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

}  // namespace

BENCHMARK_MAIN();
