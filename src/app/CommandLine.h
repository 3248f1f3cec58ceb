#pragma once
// The program's command line: INI=, PARAM=, LOG=file|key, a V switch and
// start pages.
#include <string>
#include <vector>

namespace brevola {

class CMyCommandLineInfo {
public:
    virtual ~CMyCommandLineInfo() = default;

    // One argument; isSwitch when it began with '-' or '/' (already removed).
    virtual void ParseParam(const std::string& param, bool isSwitch, bool last);

    // Feeds every argument after the program name to ParseParam.
    void ParseCommandLine(const std::vector<std::string>& args);

    std::vector<std::string> m_arrPages;
    std::string m_strIniFile;
    std::string m_strParamFile;
    std::string m_strLogFile;
    std::string m_strLogKey;
    bool m_bMaximize = false;
};

// The arguments joined by blanks; an argument with a blank is quoted.
std::string JoinCommandLine(const std::vector<std::string>& args);

}  // namespace brevola
