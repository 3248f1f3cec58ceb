#pragma once
// What the fuzz targets share: a scratch directory for the run and a check
// that turns a broken property into a crash libFuzzer reports and keeps.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace brevola::fuzz {

// Aborts with what and where when cond does not hold.
#define FUZZ_CHECK(cond)                                                                      \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

// A directory of its own under $TMPDIR (else /tmp) for the whole run,
// removed when the run ends normally.
class ScratchDir {
public:
    ScratchDir()
    {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        std::string pattern = (base / "brevola-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("brevola-fuzz: mkdtemp");
            std::abort();
        }
        m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(std::string_view name) const { return (m_path / name).string(); }
    // The directory with a trailing '/'.
    std::string dir() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// Writes data to path whole (replacing what was there); aborts on failure,
// since every later check would be meaningless.
void WriteWholeFile(const std::string& path, std::string_view data);

// The whole content of path; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace brevola::fuzz
