#include "browse/StatusText.h"
#include "platform/Utf8.h"

#include "app/Util.h"
#include "browse/LinkDecision.h"

namespace brevola {

std::string BuildLinkStatusText(const Settings& settings, const ExpansionContext& ctx,
                                const std::string& text)
{
    if (!StartsWithNoCase(text, "prog:"))
        return text;

    // The link shows the name that its section is looked up by: WebKit
    // reports the address percent-encoded ("prog:B%C3%BCro%20Editor" for
    // prog:Büro Editor). A name that does not decode to UTF-8 text is
    // shown as reported.
    const std::string name = ProgramSectionName(text);
    std::string result = IsValidUtf8(name) ? name : text;

    ProgramDefinition def;
    if (!ReadProgramDefinition(settings, ctx, name, def))
        return result;

    const std::pair<const char*, const std::string*> shown[] = {
        {"Programm", &def.Programm},
        {"Parameter", &def.Parameter},
        {"Arbeitsverzeichnis", &def.Arbeitsverzeichnis},
        {"Flags", &def.Flags},
    };
    for (const auto& [key, value] : shown) {
        if (value->empty())
            continue;
        result += ' ';
        result += key;
        result += "=\"";
        result += *value;
        result += '"';
    }
    return result;
}

}  // namespace brevola
