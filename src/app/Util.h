#pragma once
// Path splitting, path resolution against the executable, and field access.
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"

namespace brevola {

// A path in four parts: drive ("C:"), directory (with its separators),
// file name without extension, extension with its dot. The parts
// concatenated give back the path. A part that exceeds its capacity
// empties all four.
class CUtil {
public:
    static constexpr std::size_t kPartCapacity = 255;

    virtual ~CUtil() = default;

    void Split(std::string_view path);

    std::string m_strDrive;
    std::string m_strDir;
    std::string m_strFName;
    std::string m_strExt;
};

// Makes a configured path absolute relative to the executable's parts.
// A directory that starts with '\' or '/' is taken from the root. With
// checkExists, a result under which nothing exists gives the path back
// unchanged (this is what lets web addresses through).
std::string ResolvePath(std::string_view path, const CUtil& exeParts, bool checkExists);

// Field n (1-based; n <= 1 is the first) of text, split at separator.
// Returns false and an empty out when the text has fewer fields.
bool GetField(std::string& out, std::string_view text, int n, char separator);

// Every '\' becomes '/': the form in which a configured path reaches the
// file system.
std::string ToSystemPath(std::string_view path);

}  // namespace brevola
