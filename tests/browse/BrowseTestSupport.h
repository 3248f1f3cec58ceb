#pragma once
// The fixture of the browse tests that work on files: a temporary directory
// of the test's own, holding the settings file and the profile file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Settings.h"
#include "support/IniFiles.h"
#include "support/TempDir.h"

namespace brevola::test {

class BrowseFilesTest : public ::testing::Test {
protected:
    std::string SettingsPath() const { return m_dir + "/settings.ini"; }
    std::string ProfilePath() const { return m_dir + "/profile.ini"; }

    // Settings naming both files, each written with its text; nullopt
    // settings text: no settings file in use.
    Settings WriteSettingsFiles(const std::optional<std::string>& settingsText,
                                const std::string& profileText) const
    {
        return WriteIniFiles(m_dir, settingsText, profileText);
    }

    TempDir m_tmp;
    const std::string m_dir = m_tmp.path().string();  // without a trailing '/'
};

}  // namespace brevola::test
