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
// the file's size, modification time and inode stay the same. All
// functions may be called from any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

// Value of key in section of file; nullopt when the file, the section or
// the key does not exist. A value is cut at an embedded NUL byte.
std::optional<std::string> IniReadValue(const std::string& file, std::string_view section,
                                        std::string_view key);

// Sets key in section of file to value, or deletes the key's line when
// value is nullopt (the section header stays). Only the line concerned
// changes; every other byte of the file is kept. Line breaks inside the
// section, key or value are written as blanks. Writing the value that is
// already stored (or deleting a key that is absent) leaves the file
// untouched and returns true. The file is replaced atomically; returns
// false, leaving the old file whole, when that fails or when the file has
// no write permission for its owner.
bool IniWriteValue(const std::string& file, std::string_view section, std::string_view key,
                   const std::optional<std::string>& value);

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

}  // namespace brevola
