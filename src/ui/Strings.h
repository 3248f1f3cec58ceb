#pragma once
// The string table: application title, status bar texts, messages, and the
// command strings ("status prompt\ntooltip").
#include <optional>
#include <string>

namespace brevola {

namespace ids {
inline constexpr int kOptionsCaption = 1001;    // "Einstellungen"
inline constexpr int kResetNotice = 1002;       // message after the borderless reset
inline constexpr int kAppTitle = 57344;         // "Brevola"
inline constexpr int kIdleMessage = 57345;      // "Bereit"
inline constexpr int kIndicatorCaps = 59137;    // "UF"
inline constexpr int kIndicatorNum = 59138;     // "NUM"
inline constexpr int kIndicatorScroll = 59139;  // "RF"
}  // namespace ids

// The string with this number (UTF-8); nullopt when there is none.
std::optional<std::string> LoadResourceString(int id);

// The status bar prompt of a command: its string up to the first line feed
// (the whole string without one); empty when the command has no string.
std::string StatusPrompt(int id);

// The message pane's text when no prompt is shown: "Bereit".
std::string IdleMessage();

// The message pane's text while a menu item is highlighted (its prompt) or
// when none is (nullopt: the idle message).
std::string MenuStatusText(std::optional<int> highlightedCommand);

}  // namespace brevola
