#pragma once
// Every navigation of every pane passes HandleLink before anything loads.
// It logs the address, then handles "app:" and "prog:" links and documents
// with a listed extension itself; everything else loads.
#include <string>
#include <vector>

#include "app/BrevolaApp.h"
#include "browse/FrameHost.h"
#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "browse/PageHost.h"

namespace brevola {

class LinkDispatcher {
public:
    // The busy flag is polled this often while a program link waits for
    // the "Init" list.
    static constexpr int kBusyPollMilliseconds = 100;

    LinkDispatcher(CBrevolaApp& app, IFrameHost& frame, Launcher& launcher);

    // True: handled here, the navigation is cancelled. False: it loads.
    // UI thread only.
    bool HandleLink(IPageHost& view, const std::string& url);

    // text: what follows "app:" (as reported). "ok" in any case closes.
    void HandleAppLink(const std::string& text);
    // url: the whole "prog:" address.
    void HandleProgLink(const std::string& url);

    // Carries out a decision (nothing for Load and None).
    void Act(const LinkDecision& decision);

private:
    void WaitForInitList();
    ExpansionContext Expansion() const;

    CBrevolaApp& m_app;
    IFrameHost& m_frame;
    Launcher& m_launcher;
};

// The extension list as the dispatcher (fromSettingsFile true) or the
// options page (false) reads it, from the application's files.
void LoadExtensionList(std::vector<std::string>& list, bool fromSettingsFile,
                       const CBrevolaApp& app);

}  // namespace brevola
