/*
 * Checks the fixed UI resources: string lookup by id, the status-bar text for a highlighted menu
 * item, tooltips taken from the part of a string after its first line feed, menu, toolbar and
 * accelerator tables, and the conversion of '&' mnemonics to GTK's '_'. Ids with nothing behind
 * them give an empty optional, an empty string or an empty table, depending on the function.
 */
#include <gtest/gtest.h>

#include "ui/Commands.h"
#include "ui/Menus.h"
#include "ui/Strings.h"
#include "ui/Tooltips.h"

namespace brevola {
namespace {

TEST(StringTable, FixedTexts)
{
    EXPECT_EQ(LoadResourceString(57344), "Brevola");
    EXPECT_EQ(LoadResourceString(57345), "Bereit");
    EXPECT_EQ(LoadResourceString(1000),
              "Möchten Sie die ausgewählten Einträge entfernen. (Anzahl=%d)");
    EXPECT_EQ(LoadResourceString(1001), "Einstellungen");
    EXPECT_EQ(LoadResourceString(1002),
              "Bein nächsten Aufruf wird das Programms wieder normal gestartet.");
    EXPECT_EQ(LoadResourceString(1003), "*** Programmstart ***");
    EXPECT_EQ(LoadResourceString(1004), "*** Programmende ***");
    EXPECT_EQ(LoadResourceString(59137), "UF");
    EXPECT_EQ(LoadResourceString(59138), "NUM");
    EXPECT_EQ(LoadResourceString(59139), "RF");
    // Unknown ids, 0 included, give an empty optional rather than an empty string.
    EXPECT_FALSE(LoadResourceString(57664));
    EXPECT_FALSE(LoadResourceString(0));
}

TEST(StatusText, PromptWhileHighlightedElseReady)
{
    // With nothing highlighted, the ready text appears, the same text string 57345 holds.
    EXPECT_EQ(MenuStatusText(std::nullopt), "Bereit");
    EXPECT_EQ(MenuStatusText(32792), "Diese Seite in der Druckvorschau anzeigen");
    EXPECT_EQ(MenuStatusText(32787), "Einstellen von Optionen");
    // An id without a string gives an empty status text.
    EXPECT_EQ(MenuStatusText(57664), "");       // no string
    EXPECT_EQ(StatusPrompt(57344), "Brevola");  // no line feed: the whole string
}

TEST(Tooltips, PaneToolbarTexts)
{
    // Each left-pane id shares its tooltip with the right-pane id four higher.
    const std::pair<int, const char*> rows[] = {{32781, "HTML-Seite anzeigen"},
                                                {32778, "Zurück"},
                                                {32779, "Vorwärts"},
                                                {32780, "Startseite (Home)"},
                                                {32785, "HTML-Seite anzeigen"},
                                                {32782, "Zurück"},
                                                {32783, "Vorwärts"},
                                                {32784, "Startseite (Home)"}};
    for (const auto& [id, text] : rows)
        EXPECT_EQ(TooltipText(id), text) << id;
}

TEST(Tooltips, EmptyCases)
{
    EXPECT_EQ(TooltipText(0), "");      // separator
    EXPECT_EQ(TooltipText(57664), "");  // no string
    EXPECT_EQ(TooltipText(57344), "");  // string without line feed
    EXPECT_EQ(TooltipFromString("prompt only"), "");
    // A line feed with nothing after it gives no tooltip.
    EXPECT_EQ(TooltipFromString("prompt\n"), "");
    EXPECT_EQ(TooltipFromString("\nTip"), "Tip");
    // Everything after the first line feed is kept, further line feeds included.
    EXPECT_EQ(TooltipFromString("a\nb\nc"), "b\nc");  // after the first line feed
}

TEST(Tooltips, CutTo79Characters)
{
    const std::string long80(80, 'x');
    // The limit is 79; the 80th character is dropped.
    EXPECT_EQ(TooltipFromString("p\n" + long80), std::string(79, 'x'));
    EXPECT_EQ(TooltipFromString("p\n" + std::string(79, 'y')), std::string(79, 'y'));
    // Characters, not bytes: 80 umlauts become 79 whole umlauts.
    std::string umlauts;
    // Each "ä" literal is 2 bytes, so the 80 umlauts are 160 bytes and a byte limit would cut
    // differently.
    for (int i = 0; i < 80; ++i)
        umlauts += "ä";
    const std::string cut = TooltipFromString("p\n" + umlauts);
    EXPECT_EQ(cut.size(), 79u * 2);
    EXPECT_EQ(cut, umlauts.substr(0, 79 * 2));
}

TEST(Tooltips, StringHeldTo255Bytes)
{
    // The line feed lies beyond the string buffer: no tooltip.
    EXPECT_EQ(TooltipFromString(std::string(255, 'p') + "\nTip"), "");
    // 250 bytes of prompt plus the line feed leave 4 of the 255 bytes for the tip.
    EXPECT_EQ(TooltipFromString(std::string(250, 'p') + "\nTipTooLong"), "TipT");  // 255 bytes
}

TEST(Menus, OnePaneMenu)
{
    // Separators have id 0, as at positions 4, 7 and 9 of the first popup.
    const auto& menu = MenuDefinition(128);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, "&Datei");
    std::vector<int> ids;
    for (const MenuItem& item : menu[0].items)
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<int>{32774, 32775, 32776, 32777, 0, 32792, 32791, 0, 32788, 0,
                                     32773, 32787, 0, 57665}));
    EXPECT_EQ(menu[0].items[5].text, "Druckvorschau ...");
    EXPECT_EQ(menu[0].items[8].text, "Informationen...");
    EXPECT_EQ(menu[0].items[13].text, "&Beenden");
    EXPECT_TRUE(menu[0].items[4].IsSeparator());
    EXPECT_EQ(menu[1].text, "&Ansicht");
    ASSERT_EQ(menu[1].items.size(), 2u);
    EXPECT_EQ(menu[1].items[0].text, "&Symbolleiste");
    EXPECT_EQ(menu[1].items[1].text, "S&tatusleiste");
    EXPECT_EQ(menu[2].text, "&?");
    ASSERT_EQ(menu[2].items.size(), 1u);
    EXPECT_EQ(menu[2].items[0].id, 57664);
    EXPECT_EQ(menu[2].items[0].text, "Inf&o über Brevola...");
}

TEST(Menus, TwoPaneMenu)
{
    const auto& menu = MenuDefinition(129);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].text, "&Datei");
    EXPECT_EQ(menu[1].text, "Linkes Fenster");
    EXPECT_EQ(menu[2].text, "Rechtes Fenster");
    EXPECT_EQ(menu[3].text, "&Ansicht");
    EXPECT_EQ(menu[4].text, "&?");
    auto idsOf = [](const MenuPopup& popup) {
        std::vector<int> ids;
        for (const MenuItem& item : popup.items)
            ids.push_back(item.id);
        return ids;
    };
    EXPECT_EQ(idsOf(menu[0]), (std::vector<int>{32773, 32787, 0, 57665}));
    EXPECT_EQ(idsOf(menu[1]),
              (std::vector<int>{32781, 32778, 32779, 32780, 0, 32794, 32796, 0, 32789}));
    EXPECT_EQ(idsOf(menu[2]),
              (std::vector<int>{32785, 32782, 32783, 32784, 0, 32795, 32797, 0, 32790}));
    EXPECT_EQ(menu[2].items[6].text, "Drucken ...");
    // An id without a menu gives an empty definition.
    EXPECT_TRUE(MenuDefinition(130).empty());
}

TEST(Menus, ToolbarsAndAccelerators)
{
    // Toolbar tables use 0 for a separator, as the menus do.
    EXPECT_EQ(ToolBarDefinition(128),
              (std::vector<int>{32774, 32775, 32776, 32777, 0, 32773, 32787, 0, 57664}));
    EXPECT_EQ(ToolBarDefinition(129), (std::vector<int>{32773, 32787, 57664}));
    EXPECT_EQ(ToolBarDefinition(133), (std::vector<int>{32781, 32778, 32779, 32780}));
    EXPECT_EQ(ToolBarDefinition(134), (std::vector<int>{32785, 32782, 32783, 32784}));
    EXPECT_TRUE(ToolBarDefinition(130).empty());

    // The table without the flag has two entries: unshifted F6, then a shifted key, both with
    // their commands.
    const auto& acc = AcceleratorDefinition(false);
    ASSERT_EQ(acc.size(), 2u);
    EXPECT_FALSE(acc[0].shift);
    EXPECT_EQ(acc[0].functionKey, 6);
    EXPECT_EQ(acc[0].command, 57680);
    EXPECT_TRUE(acc[1].shift);
    EXPECT_EQ(acc[1].command, 57681);
    // With the flag set there are no accelerators.
    EXPECT_TRUE(AcceleratorDefinition(true).empty());
}

TEST(Menus, GtkMnemonics)
{
    // A single '&' becomes '_', "&&" becomes a literal '&', an existing '_' is doubled to stay
    // literal, and a trailing lone '&' is dropped. "&&&x" thus gives "&_x".
    const std::pair<const char*, const char*> rows[] = {
        {"&Datei", "_Datei"},
        {"S&tatusleiste", "S_tatusleiste"},
        {"Inf&o über Brevola...", "Inf_o über Brevola..."},
        {"&?", "_?"},
        {"Linkes Fenster", "Linkes Fenster"},
        {"A && B", "A & B"},
        {"&&&x", "&_x"},
        {"snake_case", "snake__case"},
        {"end&", "end"},
        {"", ""},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(ToGtkMnemonic(in), out) << in;
}

}  // namespace
}  // namespace brevola
