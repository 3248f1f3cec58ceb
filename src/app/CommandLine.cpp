/*
 * Turns program arguments into start-up choices and back into display text. ParseCommandLine
 * classifies each argument as a switch or not, strips a switch's first character, and hands it to
 * ParseParam, which fills the profile, settings and log fields, the maximise flag and the page
 * list. JoinCommandLine builds the text the about box shows, and JoinedArgumentSpans finds each
 * argument's place in that text again. FindInformationRequest, UsageText and VersionText serve
 * --help and --version.
 */
#include "app/CommandLine.h"

#include "app/Util.h"
#include "platform/Paths.h"

namespace brevola {

void CMyCommandLineInfo::ParseParam(const std::string& param, bool isSwitch)
{
    // The keys match in any case and whether or not the argument was a switch, so a bare
    // "ini=x.ini" sets the profile file too.
    if (StartsWithNoCase(param, "INI=")) {
        m_strIniFile = param.substr(4);
    } else if (StartsWithNoCase(param, "PARAM=")) {
        m_strParamFile = param.substr(6);
    } else if (StartsWithNoCase(param, "LOG=")) {
        const std::string rest = param.substr(4);
        // "LOG=a.log|0a1b" gives the file "a.log" and the key "0a1b", split at the '|'.
        GetField(m_strLogFile, rest, 1, '|');
        GetField(m_strLogKey, rest, 2, '|');
    } else if (isSwitch && !param.empty() && (param[0] == 'V' || param[0] == 'v')) {
        m_bMaximize = true;
    } else {
        // Unknown switches also land here without their first character: "-x" becomes the page
        // "x".
        m_arrPages.push_back(param);
    }
}

// An argument that begins with '-' is a switch. One that begins with '/' is
// a switch too (/V, /INI=x.ini), unless it is an absolute Linux path that
// must reach the page list whole: its first word holds a further '/'
// (/srv/kiosk/a.htm), or it names something that exists (/index.htm).
bool IsSwitchArgument(const std::string& arg)
{
    if (arg.empty()) {
        return false;
    }
    if (arg[0] == '-') {
        return true;
    }
    if (arg[0] != '/') {
        return false;
    }
    // The head is the text after the leading '/' up to the first '=': "/INI=/a/b.ini" has the head
    // "INI" and stays a switch, while "/srv/kiosk/a.htm" has a '/' in its head and goes to the
    // pages.
    const std::size_t end = arg.find('=');
    const std::string_view head =
        std::string_view(arg).substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (head.find('/') != std::string_view::npos) {
        return false;
    }
    // A lone "/" is a switch; "/V" is one unless a file "/V" exists.
    return arg.size() == 1 || !PathExists(arg);
}

void CMyCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        const bool isSwitch = IsSwitchArgument(arg);
        ParseParam(isSwitch ? arg.substr(1) : arg, isSwitch);
    }
}

std::string JoinCommandLine(const std::vector<std::string>& args)
{
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        // Arguments holding a blank are quoted so that JoinedArgumentSpans keeps them whole.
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

std::vector<ArgumentSpan> JoinedArgumentSpans(std::string_view joined)
{
    std::vector<ArgumentSpan> spans;
    if (joined.empty()) {
        return spans;
    }
    std::size_t pos = 0;
    while (true) {
        std::size_t end = std::string_view::npos;
        if (pos < joined.size() && joined[pos] == '"') {
            // A quoted argument ends at a quote followed by the separating
            // blank or by the end of the text.
            for (std::size_t q = joined.find('"', pos + 1); q != std::string_view::npos;
                 q = joined.find('"', q + 1)) {
                // For "\"a b\" c" the first span is the five bytes "\"a b\"" and the next starts
                // at 6 with length 1.
                if (q + 1 == joined.size() || joined[q + 1] == ' ') {
                    end = q + 1;
                    break;
                }
            }
        } else {
            end = joined.find(' ', pos);
        }
        // An unclosed quote or the last unquoted word runs to the end of the text.
        if (end == std::string_view::npos) {
            end = joined.size();
        }
        spans.push_back({pos, end - pos});
        if (end >= joined.size()) {
            return spans;
        }
        // A trailing blank leaves pos at the end, and the next pass adds a final empty span.
        pos = end + 1;  // the one separating blank
    }
}

InformationRequest FindInformationRequest(const std::vector<std::string>& args)
{
    // Only exact matches count, and whichever of the two comes first wins.
    for (const std::string& arg : args) {
        if (arg == "--help") {
            return InformationRequest::Help;
        }
        if (arg == "--version") {
            return InformationRequest::Version;
        }
    }
    return InformationRequest::None;
}

std::string UsageText()
{
    return "Usage: brevola [INI=file] [PARAM=file] [LOG=file|hexkey] [-V] [page ...]\n"
           "Shows HTML pages and turns their links into program starts.\n"
           "\n"
           "  INI=file          profile file to use instead of the per-user one\n"
           "  PARAM=file        settings file (programs, extension list, Init and Exit lists)\n"
           "  LOG=file|hexkey   write the log to file, scrambled with the key\n"
           "                    (hexadecimal digits, two per byte)\n"
           "  -V, /V            start with the window maximised\n"
           "  page ...          start pages: the first for the left (or only) pane,\n"
           "                    the second for the right pane\n"
           "  --help            show this text and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "Relative file names are taken from the directory of the program.\n";
}

std::string VersionText()
{
    return std::string("Brevola ") + BREVOLA_VERSION + "\n";
}

}  // namespace brevola
