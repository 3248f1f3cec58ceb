// The INI store on a real file: any file content and any write never
// crash, a write changes only its key (every other key reads back as
// before) and a read after the write gives the value written.
#include "FuzzSupport.h"

#include "platform/AsciiCase.h"
#include "platform/IniStore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace brevola;

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A name or value that the file form carries unchanged: printable ASCII,
// nothing trimmed away.
bool PlainText(std::string_view s)
{
    for (char c : s) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return s.empty() || (!IsBlank(s.front()) && !IsBlank(s.back()));
}

bool PlainSection(std::string_view s)
{
    return !s.empty() && PlainText(s) && s.find_first_of("[]") == std::string_view::npos;
}

bool PlainKey(std::string_view s)
{
    return !s.empty() && PlainText(s) && s.find('=') == std::string_view::npos &&
           s.front() != ';' && s.front() != '[';
}

bool PlainValue(std::string_view s)
{
    // One pair of equal outer quotes is removed on reading.
    const bool quoted =
        s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\'');
    return PlainText(s) && !quoted;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every section and key name the file lists.
Pairs ListedPairs(const std::string& file)
{
    Pairs pairs;
    if (const auto sections = IniListSections(file)) {
        for (const IniSectionKeys& section : *sections) {
            for (const std::string& key : section.keys)
                pairs.emplace_back(section.name, key);
        }
    }
    return pairs;
}

bool SameName(const std::pair<std::string, std::string>& a, std::string_view section,
              std::string_view key)
{
    return EqualsNoCase(a.first, section) && EqualsNoCase(a.second, key);
}

// Every key but (section, key) reads the same from before and from after.
void CheckOthersUnchanged(const std::string& before, const std::string& after,
                          std::string_view section, std::string_view key)
{
    Pairs pairs = ListedPairs(before);
    const Pairs later = ListedPairs(after);
    pairs.insert(pairs.end(), later.begin(), later.end());
    for (const auto& pair : pairs) {
        if (SameName(pair, section, key))
            continue;
        FUZZ_CHECK(IniReadValue(before, pair.first, pair.second) ==
                   IniReadValue(after, pair.first, pair.second));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::ScratchDir dir;
    static const std::string before = dir.file("before.ini");
    static const std::string work = dir.file("work.ini");

    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const bool remove = input.ConsumeIntegralInRange(0, 7) == 0;
    const std::optional<std::string> value =
        remove ? std::nullopt : std::optional<std::string>(input.ConsumeRandomLengthString(60));
    const std::string content = input.ConsumeRemainingBytesAsString();

    fuzz::WriteWholeFile(before, content);
    fuzz::WriteWholeFile(work, content);
    const bool written = IniWriteValue(work, section, key, value);
    FUZZ_CHECK(written);

    // The properties hold for names and values the file form carries
    // unchanged, in a file read as UTF-8.
    const bool plain = PlainSection(section) && PlainKey(key) && (!value || PlainValue(*value)) &&
                       IsValidUtf8(content);
    if (!plain)
        return 0;

    CheckOthersUnchanged(before, work, section, key);
    if (value) {
        FUZZ_CHECK(IniReadValue(work, section, key) == value);
        // Writing the same again leaves the file as it is.
        const std::string once = fuzz::ReadWholeFile(work);
        FUZZ_CHECK(IniWriteValue(work, section, key, value));
        FUZZ_CHECK(fuzz::ReadWholeFile(work) == once);
    } else {
        // Each delete removes one line of the name; a section may hold
        // several, so deleting again ends with none, changing nothing else.
        for (std::size_t lines = 0; IniReadValue(work, section, key); ++lines) {
            FUZZ_CHECK(lines <= content.size());
            FUZZ_CHECK(IniWriteValue(work, section, key, std::nullopt));
        }
        CheckOthersUnchanged(before, work, section, key);
    }
    return 0;
}
