#pragma once
// Which pages may start programs, open documents and close the window.
//
// Program links ("prog:"), "app:" links, listed documents and listed
// programs are actions. An action is carried out only when the navigation
// that asks for it comes from a trusted page:
//   - Brevola itself (start pages, the address bar, Home, the user's Back
//     and Forward), which the caller marks with an empty page;
//   - a local "file:" page;
//   - a start page, and every page of a start page's origin ("data:" and
//     other start pages without an origin trust only themselves);
//   - a page of an origin listed in "VertrauteHerkunft" of [Allgemein]
//     ('|'-separated "scheme://host[:port]" entries; "*" trusts any page).
// Where WebKit does not tell which frame of a pane started a navigation,
// the caller names the page shown in the pane.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Settings.h"

namespace brevola {

inline constexpr const char* kTrustSection = "Allgemein";
inline constexpr const char* kTrustKey = "VertrauteHerkunft";
inline constexpr const char* kRefusedActionPrefix = "Aktion nicht erlaubt: ";

// Where a navigation comes from.
struct NavigationSource {
    // The page shown in the pane when the navigation was asked for (as
    // WebKit reports it); empty: Brevola itself started it.
    std::string page;
    // A server's redirect: the address whose answer redirected (empty
    // otherwise). With an empty page (a redirect of the first load that
    // Brevola started in a pane) it decides alone.
    std::string redirectedFrom;
};

// "scheme://host[:port]" of an address with a host: scheme and host in
// lower case, user information dropped, the default port of http (80) and
// https (443) dropped. nullopt for addresses without a host ("file:///",
// "data:", "about:blank", "prog:").
std::optional<std::string> OriginOf(std::string_view uri);

// A "file:" address of this machine (no host, or "localhost").
bool IsLocalFileAddress(std::string_view uri);

// The value of "VertrauteHerkunft", read.
struct TrustList {
    bool anyPage = false;              // an entry "*"
    std::vector<std::string> origins;  // as OriginOf gives them
};

// Entries are trimmed of blanks and tabs; empty entries are skipped; an
// entry may end in '/'; an entry with a path, or without a host, is no
// origin and never matches.
TrustList ParseTrustList(std::string_view value);

// The list as the settings say (settings file first, then profile file).
TrustList ReadTrustList(const Settings& settings);

// The pages named as start pages (each as requested and as WebKit reported
// it once loaded).
class StartPageSet {
public:
    void Add(const std::string& uri);
    // Whether page is a start page, or of a start page's origin.
    bool Covers(std::string_view page) const;
    // Whether every start page is a local "file:" page (none counts too).
    bool AllLocal() const;

private:
    std::vector<std::string> m_exact;    // start pages without an origin
    std::vector<std::string> m_origins;  // origins of the others
    bool m_bAllLocal = true;
};

// Whether a page (as WebKit reports it; empty: Brevola itself) is trusted.
bool IsTrustedPage(std::string_view page, const StartPageSet& startPages, const TrustList& list);

// Whether a navigation may carry out an action. A redirect needs both the
// page and the address that redirected to be trusted (a redirect of a load
// that Brevola started: the address alone).
bool IsTrustedSource(const NavigationSource& source, const StartPageSet& startPages,
                     const TrustList& list);

// Whether only local pages can be trusted: every start page is a local
// "file:" page and "VertrauteHerkunft" lists nothing.
bool TrustsOnlyLocalPages(const StartPageSet& startPages, const TrustList& list);

// Whether an address that WebKit reports is the one a load was asked for:
// equal after percent-decoding both, with the scheme in any case and a
// lone "/" added after a bare host ("http://a" is "http://a/").
bool SameNavigationAddress(std::string_view requested, std::string_view reported);

// The one-line status text for a refused action: "Aktion nicht erlaubt: "
// and the address, cut after 200 characters (at a character boundary) and
// with line breaks and tabs shown as blanks.
std::string RefusedActionText(std::string_view url);

}  // namespace brevola
