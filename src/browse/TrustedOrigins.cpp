#include "browse/TrustedOrigins.h"
#include "platform/Utf8.h"

#include <algorithm>

#include "app/Util.h"
#include "browse/LinkDecision.h"
#include "platform/AsciiCase.h"

namespace brevola {

namespace {

// Bytes of the address kept in the refusal text before "..." is appended.
constexpr std::size_t kRefusedAddressLimit = 200;

bool IsSchemeChar(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of the scheme before the ':' of uri; 0 when uri has none.
std::size_t SchemeLength(std::string_view uri)
{
    std::size_t i = 0;
    while (i < uri.size() && IsSchemeChar(uri[i], i == 0))
        ++i;
    // A scheme needs at least one character followed directly by ':'. "1x:" gives 0 because the
    // loop stops at once, and "abc" without a colon also gives 0.
    return i > 0 && i < uri.size() && uri[i] == ':' ? i : 0;
}

// The parts of "scheme://authority/rest".
struct Hierarchical {
    std::string_view scheme;
    std::string_view authority;
    std::string_view rest;  // from the first '/', '?' or '#' after the authority
};

std::optional<Hierarchical> SplitHierarchical(std::string_view uri)
{
    const std::size_t schemeLength = SchemeLength(uri);
    if (schemeLength == 0 || uri.substr(schemeLength, 3) != "://")
        return std::nullopt;
    Hierarchical parts;
    parts.scheme = uri.substr(0, schemeLength);
    std::string_view after = uri.substr(schemeLength + 3);
    // When none of '/', '?' or '#' follows, find_first_of gives npos; min clamps that to the size,
    // so the authority takes everything and rest is empty.
    const std::size_t end = std::min(after.find_first_of("/?#"), after.size());
    parts.authority = after.substr(0, end);
    parts.rest = after.substr(end);
    return parts;
}

bool AllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view DefaultPort(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    return {};
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

template <typename List>
void AddOnce(List& list, const std::string& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// The address in the form in which two spellings of one address compare
// equal (see SameNavigationAddress).
std::string ComparableAddress(std::string_view address)
{
    std::string text = PercentDecode(std::string(address));
    const std::size_t schemeLength = SchemeLength(text);
    for (std::size_t i = 0; i < schemeLength; ++i)
        text[i] = LowerAscii(text[i]);
    if (std::optional<Hierarchical> parts = SplitHierarchical(text)) {
        std::string result(parts->scheme);
        result += "://";
        result += LowerAscii(parts->authority);
        if (parts->rest.empty() || parts->rest.front() != '/')
            result += '/';
        result += parts->rest;
        return result;
    }
    return text;
}

}  // namespace

std::optional<std::string> OriginOf(std::string_view uri)
{
    std::optional<Hierarchical> parts = SplitHierarchical(uri);
    if (!parts)
        return std::nullopt;
    std::string_view hostPort = parts->authority;
    // The last '@' ends the user information, so "u@v@host" leaves "host".
    const std::size_t at = hostPort.rfind('@');
    if (at != std::string_view::npos)
        hostPort.remove_prefix(at + 1);

    std::string_view host = hostPort;
    std::string_view port;
    // A bracketed IPv6 host keeps its brackets; anything after ']' must be ":port", otherwise
    // there is no origin.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = hostPort.substr(0, close + 1);
        std::string_view tail = hostPort.substr(close + 1);
        if (!tail.empty()) {
            if (tail.front() != ':')
                return std::nullopt;
            port = tail.substr(1);
        }
    } else {
        // The last ':' separates the port. "host:" gives an empty port, which passes the digit
        // check and is then left out.
        const std::size_t colon = hostPort.rfind(':');
        if (colon != std::string_view::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
        }
    }
    if (host.empty() || !AllDigits(port))
        return std::nullopt;
    // "08080" is port 8080.
    while (port.size() > 1 && port.front() == '0')
        port.remove_prefix(1);

    const std::string scheme = LowerAscii(parts->scheme);
    std::string origin = scheme + "://" + LowerAscii(host);
    if (!port.empty() && port != DefaultPort(scheme)) {
        origin += ':';
        origin += port;
    }
    return origin;
}

bool IsLocalFileAddress(std::string_view uri)
{
    if (!StartsWithNoCase(uri, "file:"))
        return false;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return false;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            return false;
        rest.remove_prefix(slash);
    }
    return !rest.empty() && rest.front() == '/';
}

TrustList ParseTrustList(std::string_view value)
{
    TrustList list;
    std::size_t start = 0;
    // The loop runs while start is at most the size, so an empty value or a trailing '|' makes one
    // more empty pass, which is skipped.
    while (start <= value.size()) {
        std::size_t bar = value.find('|', start);
        if (bar == std::string_view::npos)
            bar = value.size();
        std::string_view entry = TrimBlanks(value.substr(start, bar - start));
        start = bar + 1;
        if (entry.empty())
            continue;
        if (entry == "*") {
            list.anyPage = true;
            continue;
        }
        while (!entry.empty() && entry.back() == '/')
            entry.remove_suffix(1);
        std::optional<Hierarchical> parts = SplitHierarchical(entry);
        if (!parts || !parts->rest.empty())
            continue;  // a path: no origin
        if (std::optional<std::string> origin = OriginOf(entry))
            AddOnce(list.origins, *origin);
    }
    return list;
}

TrustList ReadTrustList(const Settings& settings)
{
    return ParseTrustList(settings.ReadTextSetting(kTrustSection, kTrustKey));
}

void StartPageSet::Add(const std::string& uri)
{
    // Empty and local start pages are ignored and leave AllLocal true.
    if (uri.empty() || IsLocalFileAddress(uri))
        return;
    m_bAllLocal = false;
    // Without an origin ("data:", "about:blank"), the address is kept verbatim and matches only
    // identical text.
    if (std::optional<std::string> origin = OriginOf(uri))
        AddOnce(m_origins, *origin);
    else
        AddOnce(m_exact, uri);
}

bool StartPageSet::Covers(std::string_view page) const
{
    // An exact start-page match is checked before any origin is computed.
    if (std::find(m_exact.begin(), m_exact.end(), page) != m_exact.end())
        return true;
    if (m_origins.empty())
        return false;
    std::optional<std::string> origin = OriginOf(page);
    return origin && std::find(m_origins.begin(), m_origins.end(), *origin) != m_origins.end();
}

bool StartPageSet::AllLocal() const
{
    return m_bAllLocal;
}

bool IsTrustedPage(std::string_view page, const StartPageSet& startPages, const TrustList& list)
{
    // An empty page is Brevola's own navigation. '*' trusts every page, including pages that have
    // no origin, before the start pages are consulted.
    if (page.empty() || IsLocalFileAddress(page) || list.anyPage)
        return true;
    if (startPages.Covers(page))
        return true;
    if (list.origins.empty())
        return false;
    std::optional<std::string> origin = OriginOf(page);
    return origin &&
           std::find(list.origins.begin(), list.origins.end(), *origin) != list.origins.end();
}

bool IsTrustedSource(const NavigationSource& source, const StartPageSet& startPages,
                     const TrustList& list)
{
    // With an empty page the second check returns true, so redirectedFrom alone decides.
    if (!source.redirectedFrom.empty() && !IsTrustedPage(source.redirectedFrom, startPages, list))
        return false;
    return IsTrustedPage(source.page, startPages, list);
}

bool TrustsOnlyLocalPages(const StartPageSet& startPages, const TrustList& list)
{
    // Either '*' or any listed origin means a remote page could be trusted.
    return startPages.AllLocal() && !list.anyPage && list.origins.empty();
}

bool SameNavigationAddress(std::string_view requested, std::string_view reported)
{
    // Identical text skips decoding.
    if (requested == reported)
        return true;
    return ComparableAddress(requested) == ComparableAddress(reported);
}

std::string RefusedActionText(std::string_view url)
{
    std::string text = kRefusedActionPrefix;
    std::string_view shown = url;
    bool cut = false;
    // The limit counts bytes, and the cut is placed at a character boundary.
    if (shown.size() > kRefusedAddressLimit) {
        // Not inside a UTF-8 sequence.
        shown = CutBeforeContinuation(shown, kRefusedAddressLimit);
        cut = true;
    }
    // CR, LF and tab become blanks so the text stays on one line; other bytes pass unchanged.
    for (char c : shown)
        text += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    if (cut)
        text += "...";
    return text;
}

}  // namespace brevola
