/*
 * Whole-file helpers for the fuzz targets: writing replaces the file's content and aborts when the
 * stream fails; reading returns the bytes unchanged, or nothing.
 */
#include "FuzzSupport.h"

#include <fstream>
#include <iterator>

namespace brevola::fuzz {

void WriteWholeFile(const std::string& path, std::string_view data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    // Checked after close, so a failure while flushing the buffered data at close also aborts.
    if (!out) {
        std::fprintf(stderr, "brevola-fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace brevola::fuzz
