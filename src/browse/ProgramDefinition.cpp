#include "browse/ProgramDefinition.h"

#include "app/Placeholders.h"

namespace brevola {

bool ReadProgramDefinition(const Settings& settings, const ExpansionContext& ctx,
                           const std::string& section, ProgramDefinition& def)
{
    def.Programm = settings.ReadMarkedSetting(section, "Programm");
    def.Parameter = settings.ReadMarkedSetting(section, "Parameter");
    def.Arbeitsverzeichnis = settings.ReadMarkedSetting(section, "Arbeitsverzeichnis");
    def.Flags = settings.ReadMarkedSetting(section, "Flags");
    def.User = settings.ReadMarkedSetting(section, "User");
    def.Password = settings.ReadMarkedSetting(section, "Password");

    if (def.Programm.empty() && def.Parameter.empty())
        return false;

    for (std::string* field : {&def.Programm, &def.Parameter, &def.Arbeitsverzeichnis}) {
        if (!field->empty())
            *field = ExpandPlaceholders(*field, ctx.exeDir, ctx.tempDir, ctx.env);
    }
    return true;
}

long FlagsValue(const std::string& text)
{
    // The value range of the settings' 32-bit numbers (int), whatever the
    // width of long: a larger number is clamped to it.
    return AtoiClamped(text);
}

}  // namespace brevola
