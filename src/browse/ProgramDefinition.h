#pragma once
// Program definitions: the sections of the settings file that "prog:"
// links name.
#include <string>

#include "app/Placeholders.h"
#include "app/Settings.h"

namespace brevola {

// The six keys of a definition, all empty at construction.
struct ProgramDefinition {
    std::string Programm;
    std::string Parameter;
    std::string Arbeitsverzeichnis;
    std::string Flags;
    std::string User;
    std::string Password;
};

// Fills def from the named section. Each key comes from the settings file;
// only a key absent there is read from the profile file. Without a
// settings file nothing is ever found. Programm, Parameter and
// Arbeitsverzeichnis are expanded (when not empty) after all six keys have
// been read. True when Programm or Parameter is not empty.
bool ReadProgramDefinition(const Settings& settings, const ExpansionContext& ctx,
                           const std::string& section, ProgramDefinition& def);

// The number of a "Flags" text: leading blanks, one sign, decimal digits
// up to the first other character, clamped to the int range
// (AtoiClamped).
long FlagsValue(const std::string& text);

}  // namespace brevola
