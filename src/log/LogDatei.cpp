#include "log/LogDatei.h"

#include <unistd.h>

#include "platform/AsciiCase.h"
#include "platform/LockedFile.h"
#include "platform/SafePath.h"
#include "platform/SystemInfo.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <thread>

namespace brevola {

std::string HexToBytes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 2);
    unsigned char partial = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // ASCII letters only, so the key does not depend on the locale.
        const auto c = static_cast<unsigned char>(LowerAscii(text[i]));
        const auto digit = static_cast<unsigned char>(c - '0');
        const auto v = digit <= 9 ? digit : static_cast<unsigned char>(c - 87);
        partial = static_cast<unsigned char>((partial << 4) | v);
        // A byte is complete after every second character; an odd last digit
        // never completes one.
        if (i % 2 == 1)
            bytes.push_back(static_cast<char>(partial));
    }
    return bytes;
}

void ScrambleBytes(unsigned char* buf, std::size_t n, std::string_view key, std::uint64_t position)
{
    const std::size_t keyLength = key.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t p = position + i;
        const auto k = keyLength == 0 ? static_cast<unsigned char>(0)
                                      : static_cast<unsigned char>(key[p % keyLength]);
        buf[i] = static_cast<unsigned char>(buf[i] ^ (p & 0xFF) ^ static_cast<unsigned char>(~k));
    }
}

std::string DeriveKey(std::string_view keyText)
{
    std::string key = HexToBytes(keyText);
    ScrambleBytes(reinterpret_cast<unsigned char*>(key.data()), key.size(), {});
    const auto zero = key.find('\0');
    if (zero != std::string::npos)
        key.resize(zero);
    return key;
}

std::string BuildLogLine(std::string_view timeStamp, std::string_view user,
                         std::string_view addresses, std::string_view text)
{
    std::string line;
    line.reserve(timeStamp.size() + user.size() + addresses.size() + text.size() + 12);
    line += '"';
    line += timeStamp;
    line += "\";\"";
    line += user;
    line += "\";\"";
    line += addresses;
    line += "\";\"";
    line += text;
    line += "\"\r\n";
    return line;
}

std::string BuildRecord(std::string_view line, std::string_view key)
{
    const auto n = static_cast<std::uint32_t>(line.size());
    std::string record;
    record.reserve(4 + line.size());
    for (int shift = 0; shift < 32; shift += 8)
        record.push_back(static_cast<char>((n >> shift) & 0xFF));
    record += line;
    ScrambleBytes(reinterpret_cast<unsigned char*>(record.data()) + 4, line.size(), key);
    return record;
}

std::string FormatLogTime(std::int64_t t)
{
    static const std::string invalid = "Invalid DateTime";
    if constexpr (sizeof(std::time_t) < sizeof(std::int64_t)) {
        if (t < std::numeric_limits<std::time_t>::min() ||
            t > std::numeric_limits<std::time_t>::max())
            return invalid;
    }
    const auto value = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr)
        return invalid;
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &local);
    if (length == 0)
        return invalid;
    return std::string(buffer, length);
}

std::string GetHostAddresses(std::string& host)
{
    std::string addresses;
    const std::string name = GetHostName();
    if (name.empty())
        return addresses;
    if (host.empty())
        host = name;
    // Each address ends in CR LF; the list then loses its trailing line
    // break and the remaining breaks become the separator '|'.
    for (const std::string& address : GetIPv4Addresses(host)) {
        addresses += address;
        addresses += "\r\n";
    }
    while (!addresses.empty() && (addresses.back() == '\r' || addresses.back() == '\n'))
        addresses.pop_back();
    std::string joined;
    joined.reserve(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (addresses[i] == '\r' && i + 1 < addresses.size() && addresses[i + 1] == '\n') {
            joined += '|';
            ++i;
        } else {
            joined += addresses[i];
        }
    }
    return joined;
}

namespace {

// Whether the log may be written at path; the one place every record asks.
// When the process runs as root, a path that passes through a directory
// writable by another user without the sticky bit, or whose last directory
// belongs to another user who is not root, must be refused: that user could
// put a link or a file of their own in its place.
bool LogPathAllowed(const std::string& path)
{
    return geteuid() != 0 || !UnsafePathReason(path);
}

}  // namespace

void CLogDatei::Open(const std::string& path, const std::string& keyText)
{
    m_strFile = path;
    m_strKey = DeriveKey(keyText);
    m_strUser = GetUserDisplayName();
    m_strAddresses = GetHostAddresses(m_strHost);
}

void CLogDatei::Write(const std::string& text) const
{
    if (m_strFile.empty())
        return;
    if (!LogPathAllowed(m_strFile))
        return;
    const std::string line =
        BuildLogLine(FormatLogTime(static_cast<std::int64_t>(std::time(nullptr))), m_strUser,
                     m_strAddresses, text);
    if (line.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    // Length and line go out in one write, so the file never holds a length
    // without its line.
    const std::string record = BuildRecord(line, m_strKey);
    for (int attempt = 0; attempt < m_nOpenAttempts; ++attempt) {
        switch (AppendLocked(m_strFile, record)) {
        case AppendResult::Ok:
        case AppendResult::Failed:
            return;
        case AppendResult::InUse:
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nRetryMilliseconds));
            break;
        }
    }
}

}  // namespace brevola
