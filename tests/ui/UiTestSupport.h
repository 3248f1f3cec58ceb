#pragma once
// Shared pieces of the main window tests: settings over real files and a
// page host and a frame that record what they were asked to do.
#include <string>
#include <vector>

#include "browse/FrameHost.h"
#include "browse/PageHost.h"
#include "support/IniFiles.h"

namespace brevola::test {

class RecordingPage : public IPageHost {
public:
    void Navigate2(const std::string& url) override { calls.push_back("Navigate2 " + url); }
    void GoBack() override { calls.push_back("GoBack"); }
    void GoForward() override { calls.push_back("GoForward"); }
    void GoHome() override { calls.push_back("GoHome"); }
    std::vector<std::string> calls;
};

class RecordingFrameHost : public IFrameHost {
public:
    void ShowMessage(const std::string& text) override { calls.push_back("ShowMessage " + text); }
    void RequestClose() override { calls.push_back("RequestClose"); }
    void BeginWaitCursor() override { calls.push_back("BeginWaitCursor"); }
    void EndWaitCursor() override { calls.push_back("EndWaitCursor"); }
    std::vector<std::string> calls;
};

}  // namespace brevola::test
