#pragma once
// Facts about the user and the machine, as the log records them.
#include <string>
#include <vector>

namespace brevola {

// The full name from the GECOS field of the current user's account entry
// (the text before the first ','); empty when there is none.
std::string GetUserDisplayName();

// The host name as gethostname reports it; empty on failure.
std::string GetHostName();

// The IPv4 addresses that the name lookup gives for host, in dotted
// decimal, in the order returned. An address that the lookup reports more
// than once is listed once, at its first place. Empty when the lookup fails.
std::vector<std::string> GetIPv4Addresses(const std::string& host);

}  // namespace brevola
