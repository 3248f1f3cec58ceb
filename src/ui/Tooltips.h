#pragma once
// Tooltip texts of the toolbar buttons.
#include <cstddef>
#include <string>

namespace brevola {

// Longest tooltip, in characters.
inline constexpr std::size_t kMaxTooltipChars = 79;

// The tooltip of a toolbar button with this command number: the part of
// its string after the first line feed, cut to 79 characters (whole UTF-8
// characters). Empty for a separator (0), a command without a string and a
// string without a line feed.
std::string TooltipText(int id);

// The same rule applied to a given command string (the string is first
// held to 255 bytes as the string buffer holds it).
std::string TooltipFromString(const std::string& commandString);

}  // namespace brevola
