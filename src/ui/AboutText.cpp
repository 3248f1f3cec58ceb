#include "ui/AboutText.h"

#include <cstdio>

#ifndef BREVOLA_VERSION_LIST
#define BREVOLA_VERSION_LIST ""
#endif

namespace brevola {

std::string FormatVersion(int major, int minor, int patch, int build)
{
    char buffer[50];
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
    const std::string call = exePath + "\r\n" + cmdLine;
    std::string text;
    text.reserve(call.size() + 64);
    for (const char c : call) {
        if (c == '/')
            text += "\r\n";
        text += c;
    }
    text += "\r\n\r\nAlle relativen Verzeichnisse sind bezüglich der EXE-Datei\r\n";
    return text;
}

AboutTexts BuildAboutTexts(const std::string& exePath, const std::string& cmdLine,
                           const std::string& profileFile)
{
    return AboutTexts{GetFileVersionText(), profileFile, BuildCallText(exePath, cmdLine)};
}

}  // namespace brevola
