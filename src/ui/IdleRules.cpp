/*
 * Turns the "Leerlauf" text into seconds plus a problem line, decides which panes a reset would
 * move, and times the reset: OnInput arms IdleClock, Remaining counts down from the last input,
 * OnReset disarms it, and TimerMilliseconds turns the remainder into a timer delay.
 */
#include "ui/IdleRules.h"
#include "platform/Utf8.h"

#include "app/Problems.h"

namespace brevola {

namespace {

constexpr const char* kSection = "Allgemein";
constexpr const char* kIdleKey = "Leerlauf";
// A value is quoted in a problem up to this many bytes.
constexpr std::size_t kQuotedBytes = 40;

bool AllDigits(std::string_view text)
{
    // Empty is not a number, so a lone "-" is reported as not a number rather than as negative.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string Quoted(std::string_view text)
{
    if (text.size() <= kQuotedBytes)
        return "\"" + std::string(text) + "\"";
    // Cut before a UTF-8 continuation byte, never inside a character.
    return "\"" + std::string(CutBeforeContinuation(text, kQuotedBytes)) + "...\"";
}

}  // namespace

IdleSetting ParseIdleSeconds(std::string_view text)
{
    IdleSetting setting;
    if (text.empty())
        return setting;
    if (AllDigits(text)) {
        // Leading zeros are no harm; the value is read without overflow.
        const std::size_t first = text.find_first_not_of('0');
        const std::string_view digits =
            first == std::string_view::npos ? std::string_view() : text.substr(first);
        const std::string max = std::to_string(kMaxIdleSeconds);
        // Equal-length digit strings compare in numeric order, so nothing is parsed before the
        // check: "86401" is above "86400" and clamps, "100000" is longer and clamps, "0000090"
        // becomes "90" and gives 90; all zeros leave digits empty and seconds 0.
        if (digits.size() > max.size() || (digits.size() == max.size() && digits > max)) {
            setting.seconds = kMaxIdleSeconds;
            setting.problem =
                Quoted(text) + " is more than " + max + " seconds; " + max + " seconds are used";
            return setting;
        }
        for (char c : digits)
            setting.seconds = setting.seconds * 10 + (c - '0');
        return setting;
    }
    if (text.front() == '-' && AllDigits(text.substr(1)))
        setting.problem = Quoted(text) + " is negative; the idle reset is off";
    else
        setting.problem = Quoted(text) + " is not a number of seconds; the idle reset is off";
    return setting;
}

IdleSetting ReadIdleSetting(const Settings& settings)
{
    return ParseIdleSeconds(settings.ReadTextSetting(kSection, kIdleKey));
}

void ReportIdleSettingProblem(const IdleSetting& setting)
{
    if (!setting.problem.empty())
        ReportProblem(std::string("[") + kSection + "] " + kIdleKey, setting.problem);
}

bool PaneNeedsReset(const PaneHistoryState& pane)
{
    if (pane.home.empty())
        return false;
    const bool resting =
        pane.shown == pane.home && !pane.canGoBack && !pane.canGoForward && !pane.loading;
    return !resting;
}

// The product is taken in 64 bits because 86400 seconds in microseconds do not fit an int; zero or
// negative seconds give period 0, which disables the clock.
IdleClock::IdleClock(int seconds)
    : m_period(seconds > 0 ? static_cast<std::int64_t>(seconds) * 1000000 : 0)
{
}

void IdleClock::OnInput(std::int64_t now)
{
    if (!Enabled())
        return;
    m_lastInput = now;
    m_bArmed = true;
}

std::int64_t IdleClock::Remaining(std::int64_t now) const
{
    if (!Enabled() || !m_bArmed)
        return -1;
    const std::int64_t idle = now - m_lastInput;
    // A clock that went backwards counts as fresh input.
    if (idle < 0)
        return m_period;
    // E.g. period 30000000, last input 10000000, now 25000000: idle is 15000000, so 15000000
    // remain.
    return idle >= m_period ? 0 : m_period - idle;
}

unsigned TimerMilliseconds(std::int64_t microseconds)
{
    if (microseconds <= 0)
        return 1;
    // Rounds up: 1500 microseconds give 2 ms; the cap is 86400000 ms, the longest idle period.
    const std::int64_t ms = (microseconds + 999) / 1000;
    constexpr std::int64_t kMax = static_cast<std::int64_t>(kMaxIdleSeconds) * 1000;
    return static_cast<unsigned>(ms > kMax ? kMax : ms);
}

}  // namespace brevola
