#include "ui/Tooltips.h"

#include "platform/Utf8.h"
#include "ui/Strings.h"

namespace brevola {

namespace {

// The string buffer holds 255 bytes of text.
constexpr std::size_t kStringBufferText = 255;

}  // namespace

std::string TooltipFromString(const std::string& commandString)
{
    // What the string buffer holds: never a part of a character.
    const std::string_view held = CutBeforeContinuation(commandString, kStringBufferText);
    const std::size_t lf = held.find('\n');
    if (lf == std::string_view::npos)
        return std::string();
    return std::string(FirstUtf8Characters(held.substr(lf + 1), kMaxTooltipChars));
}

std::string TooltipText(int id)
{
    if (id == 0)
        return std::string();
    const std::optional<std::string> text = LoadResourceString(id);
    if (!text)
        return std::string();
    return TooltipFromString(*text);
}

}  // namespace brevola
