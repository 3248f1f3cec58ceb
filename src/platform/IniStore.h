#pragma once
// The INI store behind the settings file and the profile file: reads and
// writes single values of INI files with the rules of the Win32
// private-profile functions.
//
// Reading: a section line starts with '[' (after blanks) and names the text
// up to its last ']', trimmed; a key line is any other line with '=' (name
// before the first '=', trimmed; value after it, trimmed of blanks and tabs,
// one pair of equal outer quotes removed). Lines starting with ';' are
// comments. Names compare without regard to ASCII case. The first section
// of a name counts, and in it the first key of a name. CR LF, LF and CR end
// lines; a UTF-8 byte-order mark is skipped. A file that is not valid UTF-8
// is read as Windows-1252; values come back as UTF-8.
//
// Reads are answered from a parsed copy of the file that is reused while
// the file's device, inode, size and modification and change times (to the
// nanosecond) stay the same, and once the clock has passed those times: a
// copy made while the file's times were still current ("racy": a change in
// the same tick of the file system's clock could keep them) is parsed again
// at the next read. All functions may be called from any thread.
//
// Writes take an exclusive flock on the file itself, held from reading the
// old content to the rename of the new one, so writers in several processes
// never lose each other's changes; a writer waits at most 5 seconds for
// another one. Reads take no lock: a file is only ever replaced whole.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

// Value of key in section of file; nullopt when the file, the section or
// the key does not exist. A value is cut at an embedded NUL byte.
std::optional<std::string> IniReadValue(const std::string& file, std::string_view section,
                                        std::string_view key);

// IniReadValue of several keys of one section, from one look at the file:
// one value (or nullopt) per key, in the order of keys.
std::vector<std::optional<std::string>> IniReadValues(const std::string& file,
                                                      std::string_view section,
                                                      const std::vector<std::string>& keys);

// The key names of section in file as IniReadValue finds them (the first
// section of the name, the first key of a name), in lower case (ASCII) and
// in no particular order; empty when there is no such file or section.
std::vector<std::string> IniReadKeys(const std::string& file, std::string_view section);

// One change of a write.
struct IniChange {
    std::string section;
    std::string key;
    // The new value; nullopt deletes the key's line (the section header
    // stays).
    std::optional<std::string> value;
    // Instead of one key: deletes every key line of the section (its header,
    // comments and blank lines stay); key and value are not used. Followed
    // by the section's new keys, this replaces its keys as a whole.
    bool clearSection = false;
};

// Applies the changes in their order to file in one rewrite, with the
// result of applying them one by one: only the lines concerned change and
// every other byte of the file is kept. An existing key keeps its spelling
// and place and gets the new value (Key=value); a new key goes after the
// last non-blank line of the first section of that name, a new section at
// the end of the file; new lines use the file's line ending (LF for a new
// file). Line breaks inside a section, key or value are written as blanks.
// Text goes into the file in its encoding (UTF-8, or Windows-1252 for a
// file that is not valid UTF-8).
//
// When the changes leave the content as it is (values already stored,
// absent keys deleted) the file is not touched and the result is true.
// Otherwise the file is replaced atomically (temporary file beside it,
// flushed, renamed; permissions kept). Where no file can take its place
// (a directory we may not write in, another user's file in a sticky
// directory, a file mounted over), a file we may write is rewritten in
// place instead: not atomic, but it never ends half written for lack of
// space. A symbolic link stays a link and the file it points to is written,
// when the link belongs to the effective user or root; a link of another
// user is never followed. A process running as root refuses a file that
// another user could redirect (see UnsafePathReason) and says so in one
// line on stderr.
//
// Returns false, leaving the old file whole, when the file cannot be read
// or written, has no write permission for its owner (read-only, also for
// root), stays locked by another writer, or a directory is missing;
// IniLastError() tells why. Nothing else is printed.
bool IniWriteValues(const std::string& file, const std::vector<IniChange>& changes);

// The content of a file as a write finds it under its lock, read with the
// rules above (first section of a name, first key of a name in it).
class IniSnapshot {
public:
    explicit IniSnapshot(std::string_view content);
    ~IniSnapshot();
    IniSnapshot(const IniSnapshot&) = delete;
    IniSnapshot& operator=(const IniSnapshot&) = delete;
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The key names of the section, in lower case (ASCII).
    std::vector<std::string> Keys(std::string_view section) const;

private:
    struct Parsed;
    const Parsed& Get() const;
    std::string_view m_content;
    mutable std::unique_ptr<Parsed> m_parsed;  // parsed when first asked
};

// IniWriteValues with changes that depend on what the file holds: they are
// computed from the file's content while the write holds its lock, so no
// other writer can change the file between the reading and the writing.
bool IniUpdateValues(const std::string& file,
                     const std::function<std::vector<IniChange>(const IniSnapshot&)>& changesFor);

// Sets key in section of file to value, or deletes the key's line when
// value is nullopt: IniWriteValues with this one change.
bool IniWriteValue(const std::string& file, std::string_view section, std::string_view key,
                   const std::optional<std::string>& value);

// Why the last IniWriteValue or IniWriteValues of the calling thread
// failed.
struct IniError {
    int code = 0;        // errno value; 0 after a success
    std::string reason;  // one line: the system's text for code, or what else stopped the write
};
const IniError& IniLastError();

// How many times this process has parsed a file for reading (a read
// answered from the parsed copy does not count). For tests and benchmarks.
std::uint64_t IniParseCount();

// While an IniReadHold for a file exists, reads of that file in this
// process are served from the copy parsed first, without looking at the
// file again: a tool that reads a file many times sees one version of it,
// at the cost of a single parse. Writes through this store still replace
// the copy. Holds of the same file may nest.
class IniReadHold {
public:
    explicit IniReadHold(std::string file);
    ~IniReadHold();
    IniReadHold(const IniReadHold&) = delete;
    IniReadHold& operator=(const IniReadHold&) = delete;

private:
    std::string m_file;
};

// One section line of an INI file and the names of the keys below it.
struct IniSectionKeys {
    std::string name;
    // In file order; a name that comes again (in any ASCII case) is listed
    // once, as first written.
    std::vector<std::string> keys;
};

// Every section line of file in file order, read with the rules above,
// also a later section of a name already seen (reads never see that one).
// Key lines before the first section are not listed. Names come back as
// UTF-8. nullopt when the file cannot be read (or is no regular file).
std::optional<std::vector<IniSectionKeys>> IniListSections(const std::string& file);
// The same for the content of a file already read.
std::vector<IniSectionKeys> IniListSectionsOf(std::string_view content);

}  // namespace brevola
