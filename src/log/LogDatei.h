#pragma once
// The scrambled record log: one record per start, navigation and end.
// Record = 4-byte little-endian length N of the line (CR LF included),
// then the N bytes of the line scrambled with the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevola {

// Pairs of hex digits to bytes (an odd last digit is dropped); other
// characters enter the digit formula unchecked.
std::string HexToBytes(std::string_view text);

// b ^ (p mod 256) ^ ~key[p mod L] for every byte; with an empty key k = 0.
// Its own inverse; p counts from position at the start of buf, so a line
// can be scrambled piece by piece (position = bytes of the line before buf).
void ScrambleBytes(unsigned char* buf, std::size_t n, std::string_view key,
                   std::uint64_t position = 0);

// The key bytes that the key text gives: HexToBytes, then scrambled with
// the empty key, cut before the first 0x00.
std::string DeriveKey(std::string_view keyText);

// "\"time\";\"user\";\"addresses\";\"text\"\r\n", fields unescaped.
std::string BuildLogLine(std::string_view timeStamp, std::string_view user,
                         std::string_view addresses, std::string_view text);

// Length prefix and scrambled line, ready for one write.
std::string BuildRecord(std::string_view line, std::string_view key);

// "%d.%m.%Y %H:%M:%S" of the local time t, or "Invalid DateTime".
std::string FormatLogTime(std::int64_t t);

// The host's IPv4 addresses in lookup order joined by '|'; host is set to
// the host name when it is empty.
std::string GetHostAddresses(std::string& host);

class CLogDatei {
public:
    static constexpr int kOpenAttempts = 100;
    static constexpr int kRetryMilliseconds = 50;

    CLogDatei() = default;
    // Attempts and pause while another writer holds the file; the defaults
    // are kOpenAttempts and kRetryMilliseconds.
    CLogDatei(int openAttempts, int retryMilliseconds)
        : m_nOpenAttempts(openAttempts),
          m_nRetryMilliseconds(retryMilliseconds)
    {
    }
    virtual ~CLogDatei() = default;

    void Open(const std::string& path, const std::string& keyText);
    // Appends one record; silent on failure; no-op until Open.
    void Write(const std::string& text) const;

    bool IsOpen() const { return !m_strFile.empty(); }

    std::string m_strFile;
    std::string m_strKey;
    std::string m_strUser;
    std::string m_strHost;
    std::string m_strAddresses;

private:
    int m_nOpenAttempts = kOpenAttempts;
    int m_nRetryMilliseconds = kRetryMilliseconds;
};

}  // namespace brevola
