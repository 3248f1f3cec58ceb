#pragma once
// A pane that shows pages, as the link actions and pane commands see it.
// The window side implements it with its web view; nothing here knows the
// toolkit.
#include <string>

namespace brevola {

class IPageHost {
public:
    virtual ~IPageHost() = default;
    // Starts a navigation; it passes HandleLink like any other.
    virtual void Navigate2(const std::string& url) = 0;
    // No result; without an earlier (later) page nothing visible happens.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // The pane's first page; without one nothing happens.
    virtual void GoHome() = 0;
};

}  // namespace brevola
