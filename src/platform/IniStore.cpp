#include "platform/IniStore.h"

#include "platform/AsciiCase.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace brevola {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A parsed copy is trusted only when the file's modification time lies at
// least this far before the moment it was read. A file changed again within
// the same tick of the file system's clock (coarse kernel clock, 2 s on FAT)
// can keep size and time; such a "racy" copy is read again next time.
constexpr long long kRacyMarginNs = 2'000'000'000LL;

// At most this many files keep a parsed copy.
constexpr std::size_t kMaxCachedFiles = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ---------------------------------------------------------------------------
// Encodings

bool IsValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        if (i + len > n) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1
// control of the same number, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

// UTF-8 text as Windows-1252; characters that code page cannot hold (and
// malformed bytes) become '?', as Windows' own conversion does.
std::string Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        char32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (std::size_t k = 0; k < 32; ++k) {
            if (kCp1252High[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Lines

struct Line {
    std::size_t begin;  // first byte of the text
    std::size_t end;    // one past the text; the terminator follows
    std::size_t next;   // one past the terminator
};

// Splits text at CR LF, LF and CR, starting at offset start.
template <class Fn>
void ForEachLine(std::string_view text, std::size_t start, Fn&& fn) {
    std::size_t pos = start;
    const std::size_t size = text.size();
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
        Line line;
        line.begin = pos;
        if (end == size) {
            line.end = line.next = text.size();
        } else {
            line.end = end;
            line.next = end + 1;
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++line.next;
        }
        if (!fn(line)) return;
        pos = line.next;
    }
}

enum class LineKind { Other, Section, Key };

struct Classified {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;  // key lines: trimmed, outer quotes removed
};

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

Classified Classify(std::string_view line) {
    Classified out;
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size()) return out;
    if (line[first] == '[') {
        std::size_t close = line.rfind(']');
        if (close != std::string_view::npos && close > first) {
            out.kind = LineKind::Section;
            out.name = Trim(line.substr(first + 1, close - first - 1));
            return out;
        }
    }
    if (line[first] == ';') return out;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return out;
    out.kind = LineKind::Key;
    out.name = Trim(line.substr(0, eq));
    out.value = Unquote(Trim(line.substr(eq + 1)));
    return out;
}

// The value as a caller sees it: up to an embedded NUL.
std::string_view CutAtNul(std::string_view v) {
    std::size_t nul = v.find('\0');
    return nul == std::string_view::npos ? v : v.substr(0, nul);
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

// ---------------------------------------------------------------------------
// Parsed copies

// Lower-cased section name -> lower-cased key name -> value (UTF-8).
using ParsedIni = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

ParsedIni Parse(std::string_view text) {
    ParsedIni ini;
    std::unordered_map<std::string, std::string>* current = nullptr;
    ForEachLine(text, 0, [&](const Line& l) {
        Classified c = Classify(text.substr(l.begin, l.end - l.begin));
        if (c.kind == LineKind::Section) {
            // Only the first section of a name is read.
            auto [it, inserted] = ini.try_emplace(LowerAscii(c.name));
            current = inserted ? &it->second : nullptr;
        } else if (c.kind == LineKind::Key && current != nullptr) {
            current->try_emplace(LowerAscii(c.name), CutAtNul(c.value));
        }
        return true;
    });
    return ini;
}

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;

    bool operator==(const FileStamp&) const = default;
};

long long ToNs(const timespec& ts) {
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, ToNs(st.st_mtim)};
}

struct CacheEntry {
    FileStamp stamp;
    bool trusted = false;
    std::shared_ptr<const ParsedIni> ini;
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, CacheEntry> entries;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Reads a whole regular file. Opening never blocks (FIFOs, devices are
// refused).
bool ReadWholeFile(const std::string& path, std::string& content, struct stat& st, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = false;
    error = 0;
    try {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // Read straight into the string; a file that grows meanwhile is
            // read to its end.
            std::size_t used = 0;
            content.resize(static_cast<std::size_t>(st.st_size) + 1);
            for (;;) {
                if (used == content.size()) content.resize(content.size() * 2);
                ssize_t n = ::read(fd, content.data() + used, content.size() - used);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    error = errno;
                    break;
                }
                if (n == 0) {
                    ok = true;
                    break;
                }
                used += static_cast<std::size_t>(n);
            }
            content.resize(used);
        } else {
            error = EINVAL;
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    } catch (const std::length_error&) {
        error = ENOMEM;
    }
    ::close(fd);
    return ok;
}

// The text of a file's content as UTF-8, without a byte-order mark; a
// conversion is kept in converted.
std::string_view DecodedText(std::string_view content, std::string& converted) {
    if (content.starts_with(kBom)) content.remove_prefix(kBom.size());
    if (IsValidUtf8(content)) return content;
    converted = Cp1252ToUtf8(content);
    return converted;
}

std::shared_ptr<const ParsedIni> LoadParsed(const std::string& file, FileStamp& stamp,
                                            bool& trusted) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::string content;
    struct stat st{};
    int error = 0;
    if (!ReadWholeFile(file, content, st, error)) return nullptr;
    stamp = StampOf(st);
    trusted = stamp.mtimeNs <= ToNs(now) - kRacyMarginNs;
    try {
        std::string converted;
        return std::make_shared<const ParsedIni>(Parse(DecodedText(content, converted)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ForgetFile(const std::string& file) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.erase(file);
}

// ---------------------------------------------------------------------------
// Editing

std::string NoLineBreaks(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// The new content of the file, or nullopt when the file stays as it is.
//
// Encoding of what is written: into a file read as UTF-8 (this includes
// every new, empty or plain-ASCII file) text goes as UTF-8; text given in a
// malformed encoding is taken as Windows-1252 first, so the file stays valid
// UTF-8 and its other values keep reading the same. Into a file read as
// Windows-1252 (a file written on Windows) text goes as Windows-1252, so the
// file keeps one encoding and still reads correctly on both systems;
// characters that code page cannot hold are written as '?'.
std::optional<std::string> Edit(const std::string& content, std::string_view sectionIn,
                                std::string_view keyIn, const std::optional<std::string>& valueIn) {
    const std::string_view text(content);
    const std::size_t start = text.starts_with(kBom) ? kBom.size() : 0;
    const bool utf8 = IsValidUtf8(text.substr(start));
    auto decode = [&](std::string_view s) { return utf8 ? std::string(s) : Cp1252ToUtf8(s); };
    auto encode = [&](const std::string& s) {
        if (utf8) return IsValidUtf8(s) ? s : Cp1252ToUtf8(s);
        return Utf8ToCp1252(IsValidUtf8(s) ? s : Cp1252ToUtf8(s));
    };

    const std::string section = NoLineBreaks(sectionIn);
    const std::string key = NoLineBreaks(keyIn);
    std::optional<std::string> value;
    if (valueIn) value = NoLineBreaks(*valueIn);

    std::string eol = "\n";
    if (std::size_t t = text.find_first_of("\r\n", start); t != std::string_view::npos)
        eol = (text[t] == '\r') ? (t + 1 < text.size() && text[t + 1] == '\n' ? "\r\n" : "\r")
                                : "\n";

    bool sectionFound = false;
    bool inSection = false;
    Line lastNonBlank{};
    std::optional<Line> keyLine;
    std::string_view keyName;
    std::string storedValue;
    ForEachLine(text, start, [&](const Line& l) {
        std::string_view lineText = text.substr(l.begin, l.end - l.begin);
        Classified c = Classify(lineText);
        if (c.kind == LineKind::Section) {
            if (inSection) return false;  // end of the first section of that name
            if (EqualsNoCase(decode(c.name), section)) {
                sectionFound = inSection = true;
                lastNonBlank = l;
            }
            return true;
        }
        if (!inSection) return true;
        if (!IsBlankLine(lineText)) lastNonBlank = l;
        if (c.kind == LineKind::Key && EqualsNoCase(decode(c.name), key)) {
            keyLine = l;
            keyName = c.name;
            storedValue = decode(CutAtNul(c.value));
            return false;
        }
        return true;
    });

    std::string out;
    if (keyLine) {
        if (!value) {
            out.reserve(content.size());
            out.append(text.substr(0, keyLine->begin));
            out.append(text.substr(keyLine->next));
            return out;
        }
        if (storedValue == *value) return std::nullopt;
        std::string newLine = std::string(keyName) + "=" + encode(*value);
        if (newLine == text.substr(keyLine->begin, keyLine->end - keyLine->begin))
            return std::nullopt;
        out.reserve(content.size() + newLine.size());
        out.append(text.substr(0, keyLine->begin));
        out.append(newLine);
        out.append(text.substr(keyLine->end));
        return out;
    }
    if (!value) return std::nullopt;

    const std::string keyText = encode(key) + "=" + encode(*value);
    if (sectionFound) {
        out.reserve(content.size() + keyText.size() + 2);
        if (lastNonBlank.next == lastNonBlank.end) {
            // The line ends the file without a line break.
            out.append(text.substr(0, lastNonBlank.end));
            out.append(eol);
            out.append(keyText);
            out.append(text.substr(lastNonBlank.end));
        } else {
            out.append(text.substr(0, lastNonBlank.next));
            out.append(keyText);
            out.append(eol);
            out.append(text.substr(lastNonBlank.next));
        }
        return out;
    }

    out = content;
    if (out.size() > start && out.back() != '\n' && out.back() != '\r') out.append(eol);
    out.append("[" + encode(section) + "]" + eol + keyText + eol);
    return out;
}

// Writes content to a new file beside target and renames it over target.
// existing: the stat of the file being replaced, or nullptr for a new file.
bool ReplaceFile(const std::string& target, const std::string& content, const struct stat* existing) {
    // A new file gets 0666 less the umask, like any file the user creates.
    ReplacementFile file(target, existing ? 0600 : 0666);
    if (!file.valid()) return false;
    bool ok = true;
    if (existing) {
        // Keep owner and group where allowed (only root may give a file away).
        if (::fchown(file.get(), existing->st_uid, existing->st_gid) != 0) {
            // Not permitted for an ordinary user; the file stays the writer's.
        }
        ok = ::fchmod(file.get(), existing->st_mode & 07777) == 0;
    }
    return ok && WriteAll(file.get(), content) && file.Commit();
}

std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::optional<std::string> IniReadValue(const std::string& file, std::string_view section,
                                        std::string_view key) {
    if (file.empty()) return std::nullopt;
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ForgetFile(file);
        return std::nullopt;
    }
    const FileStamp now = StampOf(st);

    std::shared_ptr<const ParsedIni> ini;
    {
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        auto it = cache.entries.find(file);
        if (it != cache.entries.end() && it->second.trusted && it->second.stamp == now) {
            ini = it->second.ini;
        } else {
            FileStamp stamp;
            bool trusted = false;
            ini = LoadParsed(file, stamp, trusted);
            if (!ini) {
                cache.entries.erase(file);
                return std::nullopt;
            }
            if (it == cache.entries.end() && cache.entries.size() >= kMaxCachedFiles)
                cache.entries.clear();
            cache.entries[file] = CacheEntry{stamp, trusted, ini};
        }
    }

    auto sec = ini->find(LowerAscii(section));
    if (sec == ini->end()) return std::nullopt;
    auto k = sec->second.find(LowerAscii(key));
    if (k == sec->second.end()) return std::nullopt;
    return k->second;
}

bool IniWriteValue(const std::string& file, std::string_view section, std::string_view key,
                   const std::optional<std::string>& value) {
    if (file.empty()) return false;
    std::lock_guard lock(WriteMutex());

    // A symbolic link stays a link: the file it points to is replaced.
    std::string target = file;
    struct stat lst{};
    if (::lstat(file.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(file.c_str(), nullptr),
                                                         &std::free);
        if (!real) return false;
        target = real.get();
    }

    std::string content;
    struct stat st{};
    int error = 0;
    bool exists = ReadWholeFile(target, content, st, error);
    if (!exists && error != ENOENT) return false;

    std::optional<std::string> updated;
    try {
        updated = Edit(content, section, key, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!updated) return true;

    if (exists && !IsReplaceable(target, st)) return false;

    bool ok = ReplaceFile(target, *updated, exists ? &st : nullptr);
    ForgetFile(file);
    if (target != file) ForgetFile(target);
    return ok;
}

std::optional<std::vector<IniSectionKeys>> IniListSections(const std::string& file) {
    std::string content;
    struct stat st{};
    int error = 0;
    if (!ReadWholeFile(file, content, st, error)) return std::nullopt;
    std::string converted;
    const std::string_view text = DecodedText(content, converted);
    std::vector<IniSectionKeys> sections;
    ForEachLine(text, 0, [&](const Line& l) {
        const Classified c = Classify(text.substr(l.begin, l.end - l.begin));
        if (c.kind == LineKind::Section) {
            sections.push_back(IniSectionKeys{std::string(c.name), {}});
        } else if (c.kind == LineKind::Key && !sections.empty()) {
            std::vector<std::string>& keys = sections.back().keys;
            bool seen = false;
            for (const std::string& k : keys) seen = seen || EqualsNoCase(k, c.name);
            if (!seen) keys.emplace_back(c.name);
        }
        return true;
    });
    return sections;
}

}  // namespace brevola
