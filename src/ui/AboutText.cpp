/*
 * Builds the three texts of the about dialog: the version parsed from a compile-time list, the
 * profile file passed through, and a call text that starts each slash switch of the command line
 * on a new line.
 */
#include "ui/AboutText.h"

#include <cstdio>
#include <string_view>

#include "app/CommandLine.h"

#ifndef BREVOLA_VERSION_LIST
#define BREVOLA_VERSION_LIST ""
#endif

namespace brevola {

std::string FormatVersion(int major, int minor, int patch, int build)
{
    char buffer[50];
    // Four ints take at most 11 characters each, plus three commas make 47 bytes and the
    // terminator 48, so the 50-byte buffer never truncates.
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", major, minor, patch, build);
    return buffer;
}

std::string GetFileVersionText()
{
    int parts[4] = {0, 0, 0, 0};
    if (std::sscanf(BREVOLA_VERSION_LIST, "%d,%d,%d,%d", &parts[0], &parts[1], &parts[2],
                    &parts[3]) != 4)
        return std::string();  // no version compiled in
    return FormatVersion(parts[0], parts[1], parts[2], parts[3]);
}

std::string BuildCallText(const std::string& exePath, const std::string& cmdLine)
{
    std::string text = exePath + "\r\n";
    text.reserve(text.size() + cmdLine.size() + 96);
    std::size_t copied = 0;
    for (const ArgumentSpan& span : JoinedArgumentSpans(cmdLine)) {
        std::string_view arg = std::string_view(cmdLine).substr(span.offset, span.length);
        // An argument with blanks stands in double quotes.
        if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"')
            arg = arg.substr(1, arg.size() - 2);
        // The quotes are removed only for this test; the copied text keeps them.
        if (!arg.empty() && arg.front() == '/' && IsSwitchArgument(std::string(arg))) {
            // All text since the last break, trailing blank included, goes before the new line:
            // "a.htm /k" becomes "a.htm \r\n/k".
            text.append(cmdLine, copied, span.offset - copied);
            text += "\r\n";
            copied = span.offset;
        }
    }
    text.append(cmdLine, copied, std::string::npos);
    text += "\r\n\r\nAlle relativen Verzeichnisse sind bezüglich der EXE-Datei\r\n";
    return text;
}

AboutTexts BuildAboutTexts(const std::string& exePath, const std::string& cmdLine,
                           const std::string& profileFile)
{
    return AboutTexts{GetFileVersionText(), profileFile, BuildCallText(exePath, cmdLine)};
}

}  // namespace brevola
