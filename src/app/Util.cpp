/*
 * Splits paths into drive, directory, name and extension, rebuilds a configured path around the
 * executable's drive and directory, reads separator-delimited fields, and turns backslashes into
 * slashes. ResolvePath runs Split on its input and fills each empty part from exeParts, which the
 * caller must already have split. The existence check uses the ToSystemPath form.
 */
#include "app/Util.h"

#include "platform/Paths.h"

namespace brevola {

void CUtil::Split(std::string_view path)
{
    m_strDrive.clear();
    m_strDir.clear();
    m_strFName.clear();
    m_strExt.clear();

    std::string_view rest = path;
    std::string_view drive;
    // A drive is recognised only by ':' as the second character, so "C:x\y" gives drive "C:" and
    // rest "x\y". Otherwise the drive stays empty.
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        rest = path.substr(2);
    }
    // UTF-8 never uses the bytes of '\', '/' or '.' inside a multi-byte
    // character, so a plain byte search is safe.
    const std::size_t sep = rest.find_last_of("\\/");
    // With no separator, dirEnd is 0, so dir is empty and the whole rest is the name. "a/b.txt"
    // gives dir "a/", which keeps its trailing separator.
    const std::size_t dirEnd = (sep == std::string_view::npos) ? 0 : sep + 1;
    std::string_view dir = rest.substr(0, dirEnd);
    std::string_view name = rest.substr(dirEnd);
    std::string_view ext;
    // Only the last dot of the name part counts, so "x.tar.gz" gives "x.tar" and ".gz". A dot
    // inside a directory is never taken.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        ext = name.substr(dot);
        name = name.substr(0, dot);
    }
    if (dir.size() > kPartCapacity || name.size() > kPartCapacity || ext.size() > kPartCapacity) {
        return;  // a part that does not fit empties all four
    }
    m_strDrive = drive;
    m_strDir = dir;
    m_strFName = name;
    m_strExt = ext;
}

std::string ResolvePath(std::string_view path, const CUtil& exeParts, bool checkExists)
{
    CUtil parts;
    parts.Split(path);

    // Example: with exeParts from "C:\app\x.exe", "data\f.ini" gives "C:\app\data\f.ini" and
    // "\etc\f.ini" gives "C:\etc\f.ini".
    std::string result = parts.m_strDrive.empty() ? exeParts.m_strDrive : parts.m_strDrive;
    if (!parts.m_strDir.empty()) {
        // '/' is the root on Linux, as '\' is on Windows.
        if (parts.m_strDir[0] == '\\' || parts.m_strDir[0] == '/') {
            result += parts.m_strDir;
        } else {
            result += exeParts.m_strDir;
            result += parts.m_strDir;
        }
    } else {
        result += exeParts.m_strDir;
    }
    result += parts.m_strFName;
    result += parts.m_strExt;

    // The slash form is only tested here; the result that is returned keeps its original
    // separators.
    if (checkExists && !PathExists(ToSystemPath(result))) {
        return std::string(path);
    }
    return result;
}

bool GetField(std::string& out, std::string_view text, int n, char separator)
{
    out.clear();
    std::size_t start = 0;
    std::size_t next = text.find(separator);
    // Each pass moves start past one separator. For "a#b#c" with n 3, start ends at 4 and next is
    // npos, giving "c"; with n 4, npos is met inside the loop.
    while (n > 1) {
        --n;
        if (next == std::string_view::npos) {
            return false;
        }
        start = next + 1;
        next = text.find(separator, start);
    }
    const std::size_t end = (next == std::string_view::npos) ? text.size() : next;
    out.assign(text.substr(start, end - start));
    return true;
}

std::string ToSystemPath(std::string_view path)
{
    std::string result(path);
    for (char& c : result) {
        if (c == '\\') {
            c = '/';
        }
    }
    return result;
}

}  // namespace brevola
