#include "platform/IniStore.h"

#include "platform/AsciiCase.h"
#include "platform/FileDescriptor.h"
#include "platform/ProfileLock.h"
#include "platform/ReplacementFile.h"
#include "platform/Spawn.h"
#include "platform/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brevola {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// How long a writer waits for another writer's lock.
constexpr auto kLockWait = std::chrono::seconds(5);

// At most this many files keep a parsed copy.
constexpr std::size_t kMaxCachedFiles = 32;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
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
void ForEachLine(std::string_view text, std::size_t start, Fn&& fn)
{
    std::size_t pos = start;
    const std::size_t size = text.size();
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        Line line;
        line.begin = pos;
        if (end == size) {
            line.end = line.next = text.size();
        } else {
            line.end = end;
            line.next = end + 1;
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
                ++line.next;
        }
        if (!fn(line))
            return;
        pos = line.next;
    }
}

enum class LineKind { Other, Section, Key };

struct Classified {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;  // key lines: trimmed, outer quotes removed
};

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

Classified Classify(std::string_view line)
{
    Classified out;
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    if (first == line.size())
        return out;
    if (line[first] == '[') {
        std::size_t close = line.rfind(']');
        if (close != std::string_view::npos && close > first) {
            out.kind = LineKind::Section;
            out.name = Trim(line.substr(first + 1, close - first - 1));
            return out;
        }
    }
    if (line[first] == ';')
        return out;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return out;
    out.kind = LineKind::Key;
    out.name = Trim(line.substr(0, eq));
    out.value = Unquote(Trim(line.substr(eq + 1)));
    return out;
}

// The value as a caller sees it: up to an embedded NUL.
std::string_view CutAtNul(std::string_view v)
{
    std::size_t nul = v.find('\0');
    return nul == std::string_view::npos ? v : v.substr(0, nul);
}

bool IsBlankLine(std::string_view line)
{
    return Trim(line).empty();
}

// ---------------------------------------------------------------------------
// Parsed copies

// Lower-cased section name -> lower-cased key name -> value (UTF-8).
using ParsedIni = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

ParsedIni Parse(std::string_view text)
{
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
    long long ctimeNs = 0;

    bool operator==(const FileStamp&) const = default;
};

long long ToNs(const timespec& ts)
{
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

FileStamp StampOf(const struct stat& st)
{
    return FileStamp{st.st_dev, st.st_ino, st.st_size, ToNs(st.st_mtim), ToNs(st.st_ctim)};
}

// The step of the file system's clock as far as a file's times show it: a
// time whose nanoseconds end in k zeros may have been cut to 10^k ns; times
// without a fraction come from a file system that keeps whole seconds, or
// two (FAT).
long long TimeStepNs(const struct stat& st)
{
    auto step = [](long ns) {
        long long s = 1;
        while (s < 1'000'000'000LL && ns % (s * 10) == 0)
            s *= 10;
        return s;
    };
    const long long s = std::min(step(st.st_mtim.tv_nsec), step(st.st_ctim.tv_nsec));
    return s >= 1'000'000'000LL ? 2'000'000'000LL : s;
}

// Whether a copy parsed from a file with these times, read from the moment
// readNs of the coarse clock on (the clock the kernel stamps files with),
// can be trusted while the times stay. Any change after readNs gets times
// of at least readNs (less the file system's step), so when both times lie
// before that, a change cannot keep them. Otherwise the copy is "racy": a
// change in the same tick might have kept size and times, and the next read
// parses the file again, until the clock has moved past its times.
bool Settled(const struct stat& st, long long readNs)
{
    const long long step = TimeStepNs(st);
    return ToNs(st.st_mtim) + step <= readNs && ToNs(st.st_ctim) + step <= readNs;
}

struct CacheEntry {
    FileStamp stamp;
    bool trusted = false;
    std::shared_ptr<const ParsedIni> ini;
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, CacheEntry> entries;
    // Files under an IniReadHold, with the number of holds.
    std::unordered_map<std::string, int> holds;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

std::atomic<std::uint64_t> g_parseCount{0};

// Reads the rest of the regular file open in fd; size is a hint. A file
// that grows meanwhile is read to its end.
bool ReadOpenFile(int fd, std::size_t size, std::string& content, int& error)
{
    error = 0;
    try {
        // Read straight into the string.
        std::size_t used = 0;
        content.resize(size + 1);
        for (;;) {
            if (used == content.size())
                content.resize(content.size() * 2);
            ssize_t n = ::read(fd, content.data() + used, content.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                return false;
            }
            if (n == 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        content.resize(used);
        return true;
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    } catch (const std::length_error&) {
        error = ENOMEM;
    }
    return false;
}

// Reads a whole regular file. Opening never blocks (FIFOs, devices are
// refused).
bool ReadWholeFile(const std::string& path, std::string& content, struct stat& st, int& error)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        error = errno;
        return false;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EINVAL;
        return false;
    }
    return ReadOpenFile(fd.get(), static_cast<std::size_t>(st.st_size), content, error);
}

// The text of a file's content as UTF-8, without a byte-order mark; a
// conversion is kept in converted.
std::string_view DecodedText(std::string_view content, std::string& converted)
{
    if (content.starts_with(kBom))
        content.remove_prefix(kBom.size());
    if (IsValidUtf8(content))
        return content;
    converted = Cp1252ToUtf8(content);
    return converted;
}

std::shared_ptr<const ParsedIni> LoadParsed(const std::string& file, FileStamp& stamp,
                                            bool& trusted)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    std::string content;
    struct stat st {};
    int error = 0;
    if (!ReadWholeFile(file, content, st, error))
        return nullptr;
    stamp = StampOf(st);
    trusted = Settled(st, ToNs(now));
    ++g_parseCount;
    try {
        std::string converted;
        return std::make_shared<const ParsedIni>(Parse(DecodedText(content, converted)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ForgetFile(const std::string& file)
{
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.erase(file);
}

// ---------------------------------------------------------------------------
// Editing

std::string NoLineBreaks(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// A file's content as a list of lines to which changes are applied one after
// the other, each with the same result as rewriting the text for it alone,
// in time linear in the lines and changes: the first section of each name,
// and in it the first key line of each name, are found through hash maps.
// A run of blank lines is one entry.
//
// Encoding of what is written: into a file read as UTF-8 (this includes
// every new, empty or plain-ASCII file) text goes as UTF-8; text given in a
// malformed encoding is taken as Windows-1252 first, so the file stays valid
// UTF-8 and its other values keep reading the same. Into a file read as
// Windows-1252 (a file written on Windows) text goes as Windows-1252, so the
// file keeps one encoding and still reads correctly on both systems;
// characters that code page cannot hold are written as '?'. Since no UTF-8
// sequence holds a line break, the file is valid UTF-8 exactly when each of
// its lines is; a change that removes the last invalid line makes the file
// UTF-8 for the changes after it.
class Document {
public:
    // content must outlive the document.
    explicit Document(const std::string& content);
    void Apply(const IniChange& change);
    std::string Text() const;

private:
    enum class Kind : unsigned char { Blank, Other, Section, Key };
    struct Entry {
        std::string_view body;  // the line without its line break
        std::string_view term;  // the line break; empty only at the end of the file
        int prev = -1;
        int next = -1;
        int nextSame = -1;  // key lines: the next one of the same name in the section
        Kind kind = Kind::Other;
        bool invalid = false;  // body is not valid UTF-8
    };
    struct SameName {
        int first;
        int last;
    };
    struct Section {
        int header = -1;
        int lastNonBlank = -1;
        bool indexed = false;  // keys lists every key line of the section
        std::unordered_map<std::string, SameName> keys;
    };

    static Kind KindOf(std::string_view body);
    std::string Decode(std::string_view s) const
    {
        return m_utf8 ? std::string(s) : Cp1252ToUtf8(s);
    }
    std::string Encode(const std::string& s) const;
    std::string NameOf(int entry) const
    {
        return LowerAscii(Decode(Classify(m_entries[entry].body).name));
    }
    int Insert(std::string_view body, std::string_view term, int after);
    void SetBody(int entry, std::string body);
    void Remove(Section& section, int entry);
    void AddKey(Section& section, int entry);
    void IndexSections();
    void IndexKeys(Section& section);
    void Settle();

    std::string_view m_bom;
    std::string_view m_eol = "\n";
    std::vector<Entry> m_entries;
    std::deque<std::string> m_texts;  // bodies of new and changed lines
    int m_head = -1;
    int m_tail = -1;
    std::size_t m_invalid = 0;
    bool m_utf8 = true;
    bool m_reindex = false;
    // The first section of each name (lower-cased, as UTF-8).
    std::unordered_map<std::string, Section> m_sections;
};

Document::Kind Document::KindOf(std::string_view body)
{
    if (IsBlankLine(body))
        return Kind::Blank;
    switch (Classify(body).kind) {
    case LineKind::Section:
        return Kind::Section;
    case LineKind::Key:
        return Kind::Key;
    default:
        return Kind::Other;
    }
}

Document::Document(const std::string& content)
{
    const std::string_view text(content);
    const std::size_t start = text.starts_with(kBom) ? kBom.size() : 0;
    m_bom = text.substr(0, start);
    if (std::size_t t = text.find_first_of("\r\n", start); t != std::string_view::npos)
        m_eol =
            text[t] == '\n' ? "\n" : (t + 1 < text.size() && text[t + 1] == '\n' ? "\r\n" : "\r");
    ForEachLine(text, start, [&](const Line& l) {
        const std::string_view body = text.substr(l.begin, l.end - l.begin);
        const std::string_view term = text.substr(l.end, l.next - l.end);
        const Kind kind = KindOf(body);
        if (kind == Kind::Blank && m_tail >= 0 && m_entries[m_tail].kind == Kind::Blank) {
            Entry& run = m_entries[m_tail];
            const std::size_t begin = static_cast<std::size_t>(run.body.data() - text.data());
            run.body = text.substr(begin, l.end - begin);
            run.term = term;
            return true;
        }
        Entry e;
        e.body = body;
        e.term = term;
        e.kind = kind;
        e.invalid = kind != Kind::Blank && !IsValidUtf8(body);
        e.prev = m_tail;
        m_invalid += e.invalid;
        m_entries.push_back(e);
        const int index = static_cast<int>(m_entries.size()) - 1;
        if (m_tail >= 0)
            m_entries[m_tail].next = index;
        else
            m_head = index;
        m_tail = index;
        return true;
    });
    m_utf8 = m_invalid == 0;
    IndexSections();
}

std::string Document::Encode(const std::string& s) const
{
    if (m_utf8)
        return IsValidUtf8(s) ? s : Cp1252ToUtf8(s);
    return Utf8ToCp1252(IsValidUtf8(s) ? s : Cp1252ToUtf8(s));
}

// A new line after entry after (-1: at the start). Never a blank line.
int Document::Insert(std::string_view body, std::string_view term, int after)
{
    m_texts.emplace_back(body);
    Entry e;
    e.body = m_texts.back();
    e.term = term;
    e.kind = KindOf(e.body);
    e.invalid = !IsValidUtf8(e.body);
    m_invalid += e.invalid;
    e.prev = after;
    e.next = after >= 0 ? m_entries[after].next : m_head;
    m_entries.push_back(e);
    const int index = static_cast<int>(m_entries.size()) - 1;
    if (e.prev >= 0)
        m_entries[e.prev].next = index;
    else
        m_head = index;
    if (e.next >= 0)
        m_entries[e.next].prev = index;
    else
        m_tail = index;
    // A line written as a key may read as a section line ("[k=v]").
    if (e.kind == Kind::Section)
        m_reindex = true;
    return index;
}

void Document::SetBody(int entry, std::string body)
{
    Entry& e = m_entries[entry];
    m_invalid -= e.invalid;
    m_texts.push_back(std::move(body));
    e.body = m_texts.back();
    e.invalid = !IsValidUtf8(e.body);
    m_invalid += e.invalid;
    // A key named "[k" may turn into a section line ("[k=v]").
    e.kind = KindOf(e.body);
    if (e.kind != Kind::Key)
        m_reindex = true;
}

void Document::Remove(Section& section, int entry)
{
    Entry& e = m_entries[entry];
    m_invalid -= e.invalid;
    if (e.prev >= 0)
        m_entries[e.prev].next = e.next;
    else
        m_head = e.next;
    if (e.next >= 0)
        m_entries[e.next].prev = e.prev;
    else
        m_tail = e.prev;
    if (section.lastNonBlank == entry) {
        // The header at the latest ends the search.
        int before = e.prev;
        while (m_entries[before].kind == Kind::Blank)
            before = m_entries[before].prev;
        section.lastNonBlank = before;
    }
}

void Document::AddKey(Section& section, int entry)
{
    m_entries[entry].nextSame = -1;
    auto [it, inserted] = section.keys.try_emplace(NameOf(entry), SameName{entry, entry});
    if (!inserted) {
        m_entries[it->second.last].nextSame = entry;
        it->second.last = entry;
    }
}

void Document::IndexSections()
{
    m_sections.clear();
    Section* current = nullptr;
    for (int i = m_head; i >= 0; i = m_entries[i].next) {
        const Kind kind = m_entries[i].kind;
        if (kind == Kind::Section) {
            auto [it, inserted] = m_sections.try_emplace(NameOf(i));
            current = inserted ? &it->second : nullptr;  // later sections of a name are not read
            if (current)
                current->header = i;
        }
        if (current && kind != Kind::Blank)
            current->lastNonBlank = i;
    }
}

void Document::IndexKeys(Section& section)
{
    for (int i = m_entries[section.header].next; i >= 0 && m_entries[i].kind != Kind::Section;
         i = m_entries[i].next)
        if (m_entries[i].kind == Kind::Key)
            AddKey(section, i);
    section.indexed = true;
}

// After a change: a line that turned into a section line, or a file that
// has become valid UTF-8 (its names now read differently), needs the
// sections found again.
void Document::Settle()
{
    const bool utf8 = m_invalid == 0;
    if (utf8 != m_utf8) {
        m_utf8 = utf8;
        m_reindex = true;
    }
    if (m_reindex) {
        m_reindex = false;
        IndexSections();
    }
}

void Document::Apply(const IniChange& change)
{
    const std::string sectionName = NoLineBreaks(change.section);
    auto found = m_sections.find(LowerAscii(sectionName));
    Section* section = found == m_sections.end() ? nullptr : &found->second;
    if (section && !section->indexed)
        IndexKeys(*section);

    if (change.clearSection) {
        if (!section)
            return;
        for (const auto& [name, same] : section->keys)
            for (int i = same.first; i >= 0; i = m_entries[i].nextSame)
                Remove(*section, i);
        section->keys.clear();
        Settle();
        return;
    }

    const std::string key = NoLineBreaks(change.key);
    std::optional<std::string> value;
    if (change.value)
        value = NoLineBreaks(*change.value);

    if (section) {
        auto same = section->keys.find(LowerAscii(key));
        if (same != section->keys.end()) {
            const int entry = same->second.first;
            if (!value) {
                Remove(*section, entry);
                if (m_entries[entry].nextSame >= 0)
                    same->second.first = m_entries[entry].nextSame;
                else
                    section->keys.erase(same);
            } else {
                // An existing key keeps its spelling.
                const Classified c = Classify(m_entries[entry].body);
                if (Decode(CutAtNul(c.value)) == *value)
                    return;
                std::string body = std::string(c.name) + "=" + Encode(*value);
                if (body == m_entries[entry].body)
                    return;
                SetBody(entry, std::move(body));
            }
            Settle();
            return;
        }
        if (!value)
            return;
        // A new key after the last non-blank line of the section; at the end
        // of a file without a final line break, the break goes before it.
        Entry& last = m_entries[section->lastNonBlank];
        std::string_view term = m_eol;
        if (last.term.empty())
            std::swap(last.term, term);
        const int entry = Insert(Encode(key) + "=" + Encode(*value), term, section->lastNonBlank);
        section->lastNonBlank = entry;
        if (m_entries[entry].kind == Kind::Key)
            AddKey(*section, entry);
        Settle();
        return;
    }

    if (!value)
        return;
    // A new section at the end of the file, after a line break.
    if (m_tail >= 0 && m_entries[m_tail].term.empty())
        m_entries[m_tail].term = m_eol;
    const int header = Insert("[" + Encode(sectionName) + "]", m_eol, m_tail);
    const int entry = Insert(Encode(key) + "=" + Encode(*value), m_eol, header);
    auto [it, inserted] = m_sections.try_emplace(NameOf(header));
    if (inserted) {
        it->second.header = header;
        it->second.lastNonBlank = entry;
    }
    Settle();
}

std::string Document::Text() const
{
    std::size_t size = m_bom.size();
    for (int i = m_head; i >= 0; i = m_entries[i].next)
        size += m_entries[i].body.size() + m_entries[i].term.size();
    std::string out;
    out.reserve(size);
    out.append(m_bom);
    for (int i = m_head; i >= 0; i = m_entries[i].next) {
        out.append(m_entries[i].body);
        out.append(m_entries[i].term);
    }
    return out;
}

// The new content of the file, or nullopt when it stays as it is.
std::optional<std::string> Edit(const std::string& content, const std::vector<IniChange>& changes)
{
    Document document(content);
    for (const IniChange& change : changes)
        document.Apply(change);
    std::string out = document.Text();
    if (out == content)
        return std::nullopt;
    return out;
}

// ---------------------------------------------------------------------------
// Writing

thread_local IniError t_lastError;

bool Fail(int code, std::string reason = std::string())
{
    t_lastError.code = code;
    t_lastError.reason = reason.empty() ? SystemErrorText(code) : std::move(reason);
    return false;
}

// Failures of a replacement after which a file we may write is rewritten in
// place: no temporary file in its directory, or no rename over it (another
// user's file in a sticky directory, a file mounted over).
bool NoReplacementPossible(int error)
{
    return error == EACCES || error == EPERM || error == EBUSY;
}

std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

namespace {

// The parsed copy of file for reading, from the cache or parsed now;
// nullptr when the file cannot be read or is no regular file.
std::shared_ptr<const ParsedIni> ParsedForReading(const std::string& file)
{
    if (file.empty())
        return nullptr;
    {
        // A held file is read as it was when first parsed.
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        if (cache.holds.count(file) != 0) {
            auto it = cache.entries.find(file);
            if (it != cache.entries.end())
                return it->second.ini;
        }
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ForgetFile(file);
        return nullptr;
    }
    const FileStamp now = StampOf(st);

    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(file);
    if (it != cache.entries.end() && it->second.trusted && it->second.stamp == now)
        return it->second.ini;
    FileStamp stamp;
    bool trusted = false;
    std::shared_ptr<const ParsedIni> ini = LoadParsed(file, stamp, trusted);
    if (!ini) {
        cache.entries.erase(file);
        return nullptr;
    }
    if (it == cache.entries.end() && cache.entries.size() >= kMaxCachedFiles) {
        // Held copies stay: their holders rely on them.
        for (auto e = cache.entries.begin(); e != cache.entries.end();)
            e = cache.holds.count(e->first) != 0 ? std::next(e) : cache.entries.erase(e);
    }
    cache.entries[file] = CacheEntry{stamp, trusted, ini};
    return ini;
}

// Whether the parsed copy of file that the reads use is of the file as it
// is now (st) and already reads as changes would leave it: then an edit
// would change nothing a reader sees, and the file is neither parsed for
// editing nor written.
bool ReadsAsChanged(const std::string& file, const struct stat& st,
                    const std::vector<IniChange>& changes)
{
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(file);
    if (it == cache.entries.end() || !it->second.trusted || !(it->second.stamp == StampOf(st)))
        return false;
    const ParsedIni& ini = *it->second.ini;
    for (const IniChange& change : changes) {
        if (change.clearSection)
            return false;
        // Names and values as an edit writes them.
        const std::string* held = nullptr;
        auto sec = ini.find(LowerAscii(NoLineBreaks(change.section)));
        if (sec != ini.end()) {
            auto k = sec->second.find(LowerAscii(NoLineBreaks(change.key)));
            if (k != sec->second.end())
                held = &k->second;
        }
        if (change.value ? held == nullptr || *held != NoLineBreaks(*change.value)
                         : held != nullptr)
            return false;
    }
    return true;
}

}  // namespace

namespace {

// The keys of section in the parsed copy of file, or nullptr; held keeps
// the copy alive while the caller looks at them.
const std::unordered_map<std::string, std::string>* SectionForReading(
    const std::string& file, std::string_view section, std::shared_ptr<const ParsedIni>& held)
{
    held = ParsedForReading(file);
    if (!held)
        return nullptr;
    auto sec = held->find(LowerAscii(section));
    return sec == held->end() ? nullptr : &sec->second;
}

}  // namespace

std::optional<std::string> IniReadValue(const std::string& file, std::string_view section,
                                        std::string_view key)
{
    std::shared_ptr<const ParsedIni> held;
    const auto* keys = SectionForReading(file, section, held);
    if (keys == nullptr)
        return std::nullopt;
    auto k = keys->find(LowerAscii(key));
    if (k == keys->end())
        return std::nullopt;
    return k->second;
}

std::vector<std::string> IniReadKeys(const std::string& file, std::string_view section)
{
    std::vector<std::string> names;
    std::shared_ptr<const ParsedIni> held;
    const auto* keys = SectionForReading(file, section, held);
    if (keys == nullptr)
        return names;
    names.reserve(keys->size());
    for (const auto& entry : *keys)
        names.push_back(entry.first);
    return names;
}

std::vector<std::optional<std::string>> IniReadValues(const std::string& file,
                                                      std::string_view section,
                                                      const std::vector<std::string>& keys)
{
    std::vector<std::optional<std::string>> values(keys.size());
    std::shared_ptr<const ParsedIni> held;
    const auto* stored = SectionForReading(file, section, held);
    if (stored == nullptr)
        return values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto k = stored->find(LowerAscii(keys[i]));
        if (k != stored->end())
            values[i] = k->second;
    }
    return values;
}

struct IniSnapshot::Parsed {
    ParsedIni ini;
};

IniSnapshot::IniSnapshot(std::string_view content)
    : m_content(content)
{
}
IniSnapshot::~IniSnapshot() = default;

const IniSnapshot::Parsed& IniSnapshot::Get() const
{
    if (!m_parsed) {
        std::string converted;
        m_parsed = std::make_unique<Parsed>(Parsed{Parse(DecodedText(m_content, converted))});
    }
    return *m_parsed;
}

std::optional<std::string> IniSnapshot::Value(std::string_view section, std::string_view key) const
{
    const ParsedIni& ini = Get().ini;
    auto sec = ini.find(LowerAscii(section));
    if (sec == ini.end())
        return std::nullopt;
    auto k = sec->second.find(LowerAscii(key));
    if (k == sec->second.end())
        return std::nullopt;
    return k->second;
}

std::vector<std::string> IniSnapshot::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    const ParsedIni& ini = Get().ini;
    auto sec = ini.find(LowerAscii(section));
    if (sec == ini.end())
        return keys;
    keys.reserve(sec->second.size());
    for (const auto& entry : sec->second)
        keys.push_back(entry.first);
    return keys;
}

IniReadHold::IniReadHold(std::string file)
    : m_file(std::move(file))
{
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    ++cache.holds[m_file];
}

IniReadHold::~IniReadHold()
{
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.holds.find(m_file);
    if (it != cache.holds.end() && --it->second <= 0)
        cache.holds.erase(it);
}

bool IniWriteValues(const std::string& file, const std::vector<IniChange>& changes)
{
    return IniUpdateValues(file, [&](const IniSnapshot&) { return changes; });
}

bool IniUpdateValues(const std::string& file,
                     const std::function<std::vector<IniChange>(const IniSnapshot&)>& changesFor)
{
    t_lastError = IniError{};
    if (file.empty())
        return Fail(ENOENT);
    std::lock_guard guard(WriteMutex());
    const auto deadline = ProfileLock::Clock::now() + kLockWait;
    for (;;) {
        ProfileLock lock(file);
        if (!lock.Open(deadline))
            return Fail(lock.code(), lock.reason());

        std::string content;
        int error = 0;
        if (lock.exists() &&
            !ReadOpenFile(lock.fd(), static_cast<std::size_t>(lock.status().st_size), content,
                          error))
            return Fail(error);
        std::optional<std::string> updated;
        try {
            const IniSnapshot snapshot(content);
            const std::vector<IniChange> changes = changesFor(snapshot);
            if (changes.empty() || (lock.exists() && ReadsAsChanged(file, lock.status(), changes)))
                return true;
            updated = Edit(content, changes);
        } catch (const std::bad_alloc&) {
            return Fail(ENOMEM);
        } catch (const std::length_error&) {
            return Fail(ENOMEM);
        }
        if (!updated)
            return true;

        auto forget = [&] {
            ForgetFile(file);
            if (lock.target() != file)
                ForgetFile(lock.target());
        };

        if (!lock.exists()) {
            // A new file gets 0666 less the umask, like any file the user
            // creates. It appears whole, and only where no other writer
            // created one meanwhile; otherwise that one is edited.
            ReplacementFile out(lock.dirFd(), lock.name(), 0666);
            if (!out.valid())
                return Fail(out.error());
            if (!WriteAll(out.get(), *updated))
                return Fail(errno);
            if (!out.CommitNew()) {
                if (out.error() == EEXIST && ProfileLock::Clock::now() < deadline)
                    continue;
                return Fail(out.error());
            }
            forget();
            return true;
        }

        if (!lock.writable())
            return Fail(lock.writeError());
        const struct stat& st = lock.status();
        // A file without write permission for its owner is read-only, also
        // for root.
        if ((st.st_mode & S_IWUSR) == 0)
            return Fail(EACCES, "the file is read-only");

        int replaceError = 0;
        {
            ReplacementFile out(lock.dirFd(), lock.name(), 0600);
            if (out.valid()) {
                // Keep owner and group where allowed (only root may give a
                // file away; for others the file becomes the writer's).
                if (::fchown(out.get(), st.st_uid, st.st_gid) != 0) {}
                if (::fchmod(out.get(), st.st_mode & 07777) != 0)
                    return Fail(errno);
                if (!WriteAll(out.get(), *updated))
                    return Fail(errno);
                if (out.Commit()) {
                    forget();
                    return true;
                }
            }
            replaceError = out.error();
        }
        if (!NoReplacementPossible(replaceError))
            return Fail(replaceError);
        const bool ok = OverwriteInPlace(lock.fd(), *updated, static_cast<off_t>(content.size()));
        const int inPlaceError = errno;
        forget();
        return ok || Fail(inPlaceError);
    }
}

bool IniWriteValue(const std::string& file, std::string_view section, std::string_view key,
                   const std::optional<std::string>& value)
{
    return IniWriteValues(file, {IniChange{std::string(section), std::string(key), value}});
}

const IniError& IniLastError()
{
    return t_lastError;
}

std::uint64_t IniParseCount()
{
    return g_parseCount.load();
}

std::optional<std::vector<IniSectionKeys>> IniListSections(const std::string& file)
{
    std::string content;
    struct stat st {};
    int error = 0;
    if (!ReadWholeFile(file, content, st, error))
        return std::nullopt;
    return IniListSectionsOf(content);
}

std::vector<IniSectionKeys> IniListSectionsOf(std::string_view content)
{
    std::string converted;
    const std::string_view text = DecodedText(content, converted);
    std::vector<IniSectionKeys> sections;
    // Names of the current section's keys, lower case: a section of many
    // keys is listed in linear time.
    std::unordered_set<std::string> seen;
    ForEachLine(text, 0, [&](const Line& l) {
        const Classified c = Classify(text.substr(l.begin, l.end - l.begin));
        if (c.kind == LineKind::Section) {
            sections.push_back(IniSectionKeys{std::string(c.name), {}});
            seen.clear();
        } else if (c.kind == LineKind::Key && !sections.empty()) {
            if (seen.insert(LowerAscii(c.name)).second)
                sections.back().keys.emplace_back(c.name);
        }
        return true;
    });
    return sections;
}

}  // namespace brevola
