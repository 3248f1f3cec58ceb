/*
 * Converts between the splitter ratio stored as text in the profile and the pixel width of the
 * left pane. Reading parses the text in the C locale and scales it by the total width. Saving
 * formats w0 as a percentage of w0 + w1 with two decimals and writes it only when a ratio exists.
 */
#include "ui/SplitterRatio.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <climits>
#include <cmath>

namespace brevola {

namespace {

constexpr const char* kSection = "Explorer";
constexpr const char* kKey = "Teiler";
constexpr double kDefaultRatio = 50.0;

// The "C" locale as an object, so numbers read the same whatever locale the
// process (or the toolkit) has set.
locale_t CLocale()
{
    // A function-local static, so the locale is created once on first use and reused for every
    // parse.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

double ParseSplitterRatio(std::string_view text)
{
    const std::string copy(text);  // strtod needs a terminated string
    // Examples: "37.50" gives 37.5, "abc" gives 0, and "1e999" overflows to infinity.
    const double value = strtod_l(copy.c_str(), nullptr, CLocale());
    if (!std::isfinite(value))
        return kDefaultRatio;
    return value;
}

int LeftWidthFromRatio(double ratio, int total)
{
    // Example: ratio 37.5 and total 800 give 300.5, truncated to 300.
    const double left = ratio * total / 100 + 0.5;
    // The negated comparisons also send a NaN to INT_MIN.
    if (!(left > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(left < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(left);  // truncates toward zero
}

int ApplySplitterRatio(const Settings& settings, int w0, int w1)
{
    // The widths are added as unsigned values, so an overflowing sum wraps instead of being
    // undefined signed overflow.
    const int total = static_cast<int>(static_cast<unsigned>(w0) + static_cast<unsigned>(w1));
    const double ratio = ParseSplitterRatio(settings.GetProfileString(kSection, kKey, "50"));
    return LeftWidthFromRatio(ratio, total);
}

std::optional<std::string> FormatSplitterRatio(int w0, int w1)
{
    // Adding in long long keeps the sum of two ints from overflowing. A zero sum happens for 0 and
    // 0, and also when w0 is -w1.
    const long long sum = static_cast<long long>(w0) + w1;
    if (sum == 0)
        return std::nullopt;
    // Example: w0 300 and w1 500 give 37.5, formatted as "37.50".
    const double ratio = w0 * 100.0 / static_cast<double>(sum);
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, ratio, std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return std::nullopt;
    return std::string(buffer, result.ptr);
}

std::optional<IniChange> SplitterRatioChange(int w0, int w1)
{
    std::optional<std::string> text = FormatSplitterRatio(w0, w1);
    if (!text)
        return std::nullopt;  // no ratio to store: keep the last one
    return IniChange{kSection, kKey, std::move(*text)};
}

void SaveSplitterRatio(const Settings& settings, int w0, int w1)
{
    if (std::optional<IniChange> change = SplitterRatioChange(w0, w1))
        settings.WriteProfileChanges({*change});
}

}  // namespace brevola
