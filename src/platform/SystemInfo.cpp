/*
 * Reads facts about the current user and machine through POSIX calls: the account entry of the
 * real user id, the name gethostname reports, and the IPv4 addresses a getaddrinfo lookup yields.
 * Each function turns a failure into an empty result, not an error.
 */
#include "platform/SystemInfo.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "platform/Account.h"

namespace brevola {

std::string GetUserDisplayName()
{
    const std::optional<AccountEntry> entry = AccountById(getuid());
    return entry ? entry->fullName : std::string();
}

std::string GetHostName()
{
    std::array<char, 256> name{};
    // One byte is held back from gethostname and set to NUL below, since a name that fills the
    // buffer may come back unterminated.
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    name.back() = '\0';
    return name.data();
}

std::vector<std::string> GetIPv4Addresses(const std::string& host)
{
    std::vector<std::string> addresses;
    if (host.empty())
        return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Only AF_INET and one socket type are asked for, so an address does not come back once per
    // protocol.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return addresses;
    for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
        std::string text = std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' +
                           std::to_string(b[2]) + '.' + std::to_string(b[3]);
        // A linear search over what is kept drops repeats, so each address stays at its first
        // place.
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.push_back(std::move(text));
    }
    freeaddrinfo(list);
    return addresses;
}

}  // namespace brevola
