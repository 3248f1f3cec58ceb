/*
 * Supplies the program's texts from a constant table keyed by number. LoadResourceString searches
 * the table. StatusPrompt keeps the part of a text before its line feed. MenuStatusText shows that
 * prompt for the highlighted command, or the idle message when no command is highlighted.
 */
#include "ui/Strings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace brevola {

namespace {

// One table row: the id a caller asks for and the text returned for it.
struct StringEntry {
    int id;
    std::string_view text;
};

// The program's string table. Command strings hold the status prompt, a
// line feed and the tooltip.
constexpr std::array kStringTable = {
    StringEntry{1000, "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=%d)"},
    StringEntry{1001, "Einstellungen"},
    StringEntry{1002, "Bein nächsten Aufruf wird das Programms wieder normal gestartet."},
    StringEntry{1003, "*** Programmstart ***"},
    StringEntry{1004, "*** Programmende ***"},
    StringEntry{32773, "Adressenverwaltung\nAdressenverwaltung"},
    StringEntry{32774, "HTML-Seite anzeigen\nHTML-Seite anzeigen"},
    StringEntry{32775, "Zurück\nZurück"},
    StringEntry{32776, "Vorwärts\nVorwärts"},
    StringEntry{32777, "Startseite (Home)\nStartseite (Home)"},
    StringEntry{32778, "Zurück\nZurück"},
    StringEntry{32779, "Vorwärts\nVorwärts"},
    StringEntry{32780, "Startseite (Home)\nStartseite (Home)"},
    StringEntry{32781, "HTML-Seite anzeigen\nHTML-Seite anzeigen"},
    StringEntry{32782, "Zurück\nZurück"},
    StringEntry{32783, "Vorwärts\nVorwärts"},
    StringEntry{32784, "Startseite (Home)\nStartseite (Home)"},
    StringEntry{32785, "HTML-Seite anzeigen\nHTML-Seite anzeigen"},
    StringEntry{32787, "Einstellen von Optionen\nEinstellungen"},
    StringEntry{32788, "Anzeige von Zusatzinformationen\nInformationen"},
    StringEntry{32789, "Anzeige von Zusatzinformationen\nInformationen"},
    StringEntry{32790, "Anzeige von Zusatzinformationen\nInformationen"},
    StringEntry{32791, "Diese Seite drucken\nDrucken"},
    StringEntry{32792, "Diese Seite in der Druckvorschau anzeigen\nDruckvorschau"},
    StringEntry{32794, "Diese Seite in der Druckvorschau anzeigen\nDruckvorschau"},
    StringEntry{32795, "Diese Seite in der Druckvorschau anzeigen\nDruckvorschau"},
    StringEntry{32796, "Diese Seite drucken\nDrucken"},
    StringEntry{32797, "Diese Seite drucken\nDrucken"},
    StringEntry{57344, "Brevola"},
    StringEntry{57345, "Bereit"},
    StringEntry{59137, "UF"},
    StringEntry{59138, "NUM"},
    StringEntry{59139, "RF"},
};

}  // namespace

std::optional<std::string> LoadResourceString(int id)
{
    // A linear search; if an id appeared twice, the first row would win.
    const auto it = std::find_if(kStringTable.begin(), kStringTable.end(),
                                 [id](const StringEntry& e) { return e.id == id; });
    if (it == kStringTable.end())
        return std::nullopt;
    return std::string(it->text);
}

std::string StatusPrompt(int id)
{
    const std::optional<std::string> text = LoadResourceString(id);
    if (!text)
        return std::string();
    // With no line feed, find gives npos and the whole text is kept. "Zurück\nZurück" gives
    // "Zurück", and an unknown id gives the empty text.
    return text->substr(0, text->find('\n'));
}

std::string IdleMessage()
{
    // An id missing from the table yields the empty text rather than nullopt.
    return LoadResourceString(ids::kIdleMessage).value_or(std::string());
}

std::string MenuStatusText(std::optional<int> highlightedCommand)
{
    // nullopt means no menu command is highlighted, so the status bar shows the idle message.
    if (!highlightedCommand)
        return IdleMessage();
    return StatusPrompt(*highlightedCommand);
}

}  // namespace brevola
