#pragma once
// The texts of the about dialog.
#include <string>

namespace brevola {

// "%d,%d,%d,%d" of four version parts.
std::string FormatVersion(int major, int minor, int patch, int build);

// The program's own version ("1,0,0,1"), compiled in.
std::string GetFileVersionText();

// The call text: the executable's path, "\r\n", the command line (as
// JoinCommandLine made it), "\r\n\r\nAlle relativen Verzeichnisse sind
// bezüglich der EXE-Datei\r\n". Every switch that begins with '/' starts a
// new line: "\r\n" goes before each argument that the command-line parser
// takes for such a switch (IsSwitchArgument). Paths and addresses stay
// whole: /srv/kiosk/start.htm is a page, not a run of switches.
std::string BuildCallText(const std::string& exePath, const std::string& cmdLine);

struct AboutTexts {
    std::string m_strVersion;   // control 1004
    std::string m_strIniDatei;  // control 1015: the profile file
    std::string m_strAufruf;    // control 1016: the call text
};

AboutTexts BuildAboutTexts(const std::string& exePath, const std::string& cmdLine,
                           const std::string& profileFile);

// Caption of the dialog: "Info über Brevola".
inline constexpr const char* kAboutCaption = "Info über Brevola";

}  // namespace brevola
