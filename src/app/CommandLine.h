#pragma once
// The program's command line: INI=, PARAM=, LOG=file|key, a V switch and
// start pages.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

class CMyCommandLineInfo {
public:
    virtual ~CMyCommandLineInfo() = default;

    // One argument; isSwitch when it began with '-' or '/' (already removed).
    virtual void ParseParam(const std::string& param, bool isSwitch);

    // Feeds every argument after the program name to ParseParam.
    void ParseCommandLine(const std::vector<std::string>& args);

    std::vector<std::string> m_arrPages;
    std::string m_strIniFile;
    std::string m_strParamFile;
    std::string m_strLogFile;
    std::string m_strLogKey;
    bool m_bMaximize = false;
};

// Whether an argument is a switch, whose first character the parser
// removes: it begins with '-', or with '/' unless it is an absolute path
// that must reach the page list whole (its first word, up to any '=',
// holds a further '/': /srv/kiosk/a.htm; or the path exists: /index.htm).
// "-" and "/" alone are switches (empty pages).
bool IsSwitchArgument(const std::string& arg);

// The arguments joined by blanks; an argument with a blank is quoted.
std::string JoinCommandLine(const std::vector<std::string>& args);

// Where the arguments lie in a text made by JoinCommandLine: offset and
// length of each, quotes included, in order.
struct ArgumentSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};
std::vector<ArgumentSpan> JoinedArgumentSpans(std::string_view joined);

// A call that asks for information instead of a window: --help or
// --version anywhere among the arguments (neither can name a page); the
// first of them counts.
enum class InformationRequest { None, Help, Version };
InformationRequest FindInformationRequest(const std::vector<std::string>& args);

// What --help prints: the command line's forms, one per line.
std::string UsageText();
// What --version prints: "Brevola 1.0.0.1" and a line feed.
std::string VersionText();

}  // namespace brevola
