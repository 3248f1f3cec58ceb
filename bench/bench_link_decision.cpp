// The decision for one address against a large settings file: 1,000
// program sections and an extension list of 200 entries. Every decision
// reads the files anew (the INI store reuses its parsed copy while a file
// is unchanged).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "browse/LinkDecision.h"
#include "browse/StatusText.h"
#include "support/TempDir.h"

namespace {

using namespace brevola;

struct Fixture {
    Fixture()
    {
        settings.m_strSettingsFile = dir + "/settings.ini";
        settings.m_pszProfileName = dir + "/profile.ini";
        std::ofstream out(settings.m_strSettingsFile);
        out << "[Allgemein]\nDarstellung=1\n[Ext]\nExt=";
        for (int i = 0; i < 200; ++i)
            out << (i ? "|" : "") << ".e" << i;
        out << "|.pdf\n";
        for (int i = 0; i < 1000; ++i) {
            out << "[prog:Programm " << i << "]\n"
                << "Programm=%PathExe%tools\\run" << i << ".sh\n"
                << "Parameter=--nummer " << i << " %PathTemp%ausgabe.txt\n"
                << "Arbeitsverzeichnis=%PathTemp%\n"
                << "Flags=0\n";
        }
        out.close();
        // A file changed within the last moments may be re-read on every
        // access; the settings file of a running program is older.
        std::filesystem::last_write_time(
            settings.m_strSettingsFile,
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::ofstream(dir + "/report.pdf") << "%PDF";
        ctx.exeDir = dir + "/";
        ctx.tempDir = "/tmp/";
    }
    test::TempDir tmp;
    const std::string dir = tmp.path().string();
    Settings settings;
    ExpansionContext ctx;
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_ProgLinkDecision(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string address = "prog:Programm%20" + std::to_string(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecideLink(address, f.settings, f.ctx));
}
BENCHMARK(BM_ProgLinkDecision)->Arg(0)->Arg(500)->Arg(999)->Unit(benchmark::kMicrosecond);

void BM_ProgLinkWithoutDefinition(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecideLink("prog:Fehlt", f.settings, f.ctx));
}
BENCHMARK(BM_ProgLinkWithoutDefinition)->Unit(benchmark::kMicrosecond);

void BM_ListedDocumentDecision(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string address = "file://" + f.dir + "/report.pdf";
    for (auto _ : state)
        benchmark::DoNotOptimize(DecideLink(address, f.settings, f.ctx));
}
BENCHMARK(BM_ListedDocumentDecision)->Unit(benchmark::kMicrosecond);

void BM_StatusText(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildLinkStatusText(f.settings, f.ctx, "prog:Programm%20500"));
}
BENCHMARK(BM_StatusText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
