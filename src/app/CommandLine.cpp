#include "app/CommandLine.h"

#include "app/Util.h"
#include "platform/SearchPath.h"

namespace brevola {

void CMyCommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool /*last*/) {
    if (StartsWithNoCase(param, "INI=")) {
        m_strIniFile = param.substr(4);
    } else if (StartsWithNoCase(param, "PARAM=")) {
        m_strParamFile = param.substr(6);
    } else if (StartsWithNoCase(param, "LOG=")) {
        const std::string rest = param.substr(4);
        GetField(m_strLogFile, rest, 1, '|');
        GetField(m_strLogKey, rest, 2, '|');
    } else if (isSwitch && !param.empty() && (param[0] == 'V' || param[0] == 'v')) {
        m_bMaximize = true;
    } else {
        m_arrPages.push_back(param);
    }
}

// An argument that begins with '-' is a switch. One that begins with '/' is
// a switch too (/V, /INI=x.ini), unless it is an absolute Linux path that
// must reach the page list whole: its first word holds a further '/'
// (/srv/kiosk/a.htm), or it names something that exists (/index.htm).
static bool IsSwitch(const std::string& arg) {
    if (arg.empty()) {
        return false;
    }
    if (arg[0] == '-') {
        return true;
    }
    if (arg[0] != '/') {
        return false;
    }
    const std::size_t end = arg.find('=');
    const std::string_view head = std::string_view(arg).substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (head.find('/') != std::string_view::npos) {
        return false;
    }
    return arg.size() == 1 || !PathExists(arg);
}

void CMyCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool isSwitch = IsSwitch(arg);
        ParseParam(isSwitch ? arg.substr(1) : arg, isSwitch, i + 1 == args.size());
    }
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        if (args[i].find(' ') != std::string::npos) {
            out += '"';
            out += args[i];
            out += '"';
        } else {
            out += args[i];
        }
    }
    return out;
}

}  // namespace brevola
