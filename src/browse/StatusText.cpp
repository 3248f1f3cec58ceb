#include "browse/StatusText.h"

#include "app/Util.h"
#include "browse/LinkDecision.h"

namespace brevola {

namespace {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;  // continuation bytes
        unsigned lowest = 0;    // smallest value of this length
        unsigned value = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            lowest = 0x80;
            value = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            lowest = 0x800;
            value = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            lowest = 0x10000;
            value = c & 0x07u;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (cc & 0x3Fu);
        }
        if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string BuildLinkStatusText(const Settings& settings, const ExpansionContext& ctx,
                                const std::string& text)
{
    if (!StartsWithNoCase(text, "prog:")) return text;

    // The link shows the name that its section is looked up by: WebKit
    // reports the address percent-encoded ("prog:B%C3%BCro%20Editor" for
    // prog:Büro Editor). A name that does not decode to UTF-8 text is
    // shown as reported.
    const std::string name = ProgramSectionName(text);
    std::string result = IsValidUtf8(name) ? name : text;

    ProgramDefinition def;
    if (!ReadProgramDefinition(settings, ctx, name, def)) return result;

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
