#include "browse/StatusText.h"

#include "app/Util.h"
#include "browse/LinkDecision.h"

namespace brevola {

std::string BuildLinkStatusText(const Settings& settings, const ExpansionContext& ctx,
                                const std::string& text)
{
    std::string result = text;
    if (!StartsWithNoCase(text, "prog:")) return result;

    ProgramDefinition def;
    if (!ReadProgramDefinition(settings, ctx, ProgramSectionName(text), def)) return result;

    const std::pair<const char*, const std::string*> shown[] = {
        {"Programm", &def.Programm},
        {"Parameter", &def.Parameter},
        {"Arbeitsverzeichnis", &def.Arbeitsverzeichnis},
        {"Flags", &def.Flags},
    };
    for (const auto& [key, value] : shown) {
        if (value->empty()) continue;
        result += ' ';
        result += key;
        result += "=\"";
        result += *value;
        result += '"';
    }
    return result;
}

}  // namespace brevola
