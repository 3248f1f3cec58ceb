#pragma once
// Shared pieces of the main window tests: settings over real files and a
// page host that records what it was asked to do.
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "app/Settings.h"
#include "browse/FrameHost.h"
#include "browse/PageHost.h"

namespace brevola::test {

// A settings file and a profile file in a fresh temporary directory.
struct IniFiles {
    TempDir dir;
    Settings settings;

    explicit IniFiles(bool withSettingsFile = true) {
        settings.m_pszProfileName = dir.file("profile.ini");
        if (withSettingsFile)
            settings.m_strSettingsFile = dir.file("settings.ini");
    }
    void WriteSettings(const std::string& text) const { WriteFile(dir.file("settings.ini"), text); }
    void WriteProfile(const std::string& text) const { WriteFile(dir.file("profile.ini"), text); }
    std::string Profile() const { return ReadFile(dir.file("profile.ini")); }
};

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
