#include "browse/ProgramDefinition.h"

#include <cstdint>

#include "app/Placeholders.h"

namespace brevola {

namespace {

std::string ReadDefinitionKey(const Settings& settings, const std::string& section,
                              const char* key)
{
    std::string value = settings.ReadSetting(section, key, kAbsentKeyMarker);
    if (value == kAbsentKeyMarker) value = settings.GetProfileString(section, key);
    return value;
}

}  // namespace

bool ReadProgramDefinition(const Settings& settings, const ExpansionContext& ctx,
                           const std::string& section, ProgramDefinition& def)
{
    def.Programm = ReadDefinitionKey(settings, section, "Programm");
    def.Parameter = ReadDefinitionKey(settings, section, "Parameter");
    def.Arbeitsverzeichnis = ReadDefinitionKey(settings, section, "Arbeitsverzeichnis");
    def.Flags = ReadDefinitionKey(settings, section, "Flags");
    def.User = ReadDefinitionKey(settings, section, "User");
    def.Password = ReadDefinitionKey(settings, section, "Password");

    if (def.Programm.empty() && def.Parameter.empty()) return false;

    for (std::string* field : {&def.Programm, &def.Parameter, &def.Arbeitsverzeichnis}) {
        if (!field->empty())
            *field = ExpandPlaceholders(*field, ctx.exeDir, ctx.tempDir, ctx.env);
    }
    return true;
}

long FlagsValue(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The value is that of a 32-bit long: out of range clamps to its ends.
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;
    }
    return static_cast<long>(negative ? -value : value);
}

}  // namespace brevola
