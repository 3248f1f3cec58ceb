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
#include <stdexcept>
#include <string>

#include "app/Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSections = 10000;

// The settings file, written once per run into a temporary directory.
class LargeSettingsFile {
public:
    LargeSettingsFile() {
        std::string tmpl = (fs::temp_directory_path() / "brevola-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        path_ = dir_ + "/settings.ini";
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
    ~LargeSettingsFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }

    void Touch(time_t sec, long nsec) const {
        timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }

private:
    std::string dir_;
    std::string path_;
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
