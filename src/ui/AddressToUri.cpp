/*
 * Turns an address typed in the program into a URI for the page view. AddressToUri splits off a
 * '#' part and decides between a file path and a web host name; for a file, NormalizePath makes
 * the path absolute and PathToFileUri encodes it. Relative paths are resolved against the current
 * directory.
 */
#include "ui/AddressToUri.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/Util.h"
#include "platform/Paths.h"

namespace brevola {

namespace {

// Bytes a file: URI path carries as they are.
bool IsPathCharacter(unsigned char c)
{
    // The 0x80 bound keeps locale letters above ASCII from passing isalnum; strchr would find the
    // string's terminating zero byte, hence the separate '\0' test.
    if (c < 0x80 && std::isalnum(c))
        return true;
    return c != '\0' && std::strchr("!'()*-._~$&+,/:=@", c) != nullptr;
}

// The base of a relative path: the current directory, or the root when
// that cannot be determined.
std::string RelativeBase()
{
    std::string cwd = CurrentDirectory();
    return cwd.empty() ? std::string("/") : cwd;
}

}  // namespace

std::string NormalizePath(const std::string& path, const std::string& base)
{
    // E.g. path "a/../b/./c" with base "/home/u" gives the steps home, u, b, c and so
    // "/home/u/b/c"; "/.." yields "/", and a trailing slash is dropped.
    std::string full = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string_view> steps;
    std::string_view rest(full);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    if (steps.empty())
        return "/";
    std::string result;
    for (std::string_view step : steps) {
        result += '/';
        result += step;
    }
    return result;
}

std::string PathToFileUri(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : absolutePath) {
        auto c = static_cast<unsigned char>(ch);
        if (IsPathCharacter(c)) {
            uri += ch;
        } else {
            // Each other byte becomes two uppercase hex digits, e.g. a space gives "%20" and byte
            // 0xC3 gives "%C3".
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

std::string AddressToUri(const std::string& address)
{
    if (address.empty() || HasUriScheme(address))
        return address;
    std::string path = ToSystemPath(address);
    std::string rest;
    if (std::size_t hash = path.find('#'); hash != std::string::npos) {
        rest = path.substr(hash);
        path.erase(hash);
    }
    // An address that begins with '#' leaves no path and is returned as written.
    if (path.empty())
        return address;
    bool absolute = path[0] == '/';
    if (!absolute && !PathExists(path)) {
        // Not a file here: a web host name such as www.example.com.
        return "http://" + address;
    }
    return PathToFileUri(NormalizePath(path, absolute ? std::string("/") : RelativeBase())) + rest;
}

}  // namespace brevola
