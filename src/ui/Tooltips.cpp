#include "ui/Tooltips.h"

#include "ui/Strings.h"

namespace brevola {

namespace {

// The string buffer holds 255 bytes of text.
constexpr std::size_t kStringBufferText = 255;

bool IsContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// text cut to at most maxBytes, never inside a UTF-8 character.
std::string CutBytes(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && IsContinuationByte(static_cast<unsigned char>(text[end])))
        --end;
    return text.substr(0, end);
}

// text cut to at most maxChars UTF-8 characters.
std::string CutChars(const std::string& text, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(static_cast<unsigned char>(text[i])))
            continue;
        if (chars == maxChars)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

}  // namespace

std::string TooltipFromString(const std::string& commandString)
{
    const std::string held = CutBytes(commandString, kStringBufferText);
    const std::size_t lf = held.find('\n');
    if (lf == std::string::npos)
        return std::string();
    return CutChars(held.substr(lf + 1), kMaxTooltipChars);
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
