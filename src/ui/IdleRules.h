#pragma once
// The idle reset of a kiosk: after "Leerlauf" seconds without user input
// every pane goes back to its home page with an empty history, dialogs
// close, the address bar's edit text and the website data of the session
// are dropped. Here: the setting, the clock and which panes are reset.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Settings.h"

namespace brevola {

// The longest idle time taken; a larger value counts as this (one day).
inline constexpr int kMaxIdleSeconds = 86400;

// The log record of a reset.
inline constexpr const char* kIdleResetRecord = "*** Leerlauf: Startseiten wiederhergestellt ***";

// "Leerlauf" as read: the seconds (0: the reset is off) and, for a value
// that is not a plain number of seconds, the one-line problem to report
// (empty when the value is fine).
struct IdleSetting {
    int seconds = 0;
    std::string problem;
};

// A value of "Leerlauf": empty or 0 is off; decimal digits are seconds up
// to kMaxIdleSeconds (more is clamped, with a problem); anything else
// (a sign, letters, blanks inside, hexadecimal) is off, with a problem.
IdleSetting ParseIdleSeconds(std::string_view text);

// "Leerlauf" of "Allgemein": the settings file's value when it is not
// empty, else the profile file's, read with ParseIdleSeconds.
IdleSetting ReadIdleSetting(const Settings& settings);

// Writes the setting's problem, if any, to standard error as
// "brevola: [Allgemein] Leerlauf: <problem>".
void ReportIdleSettingProblem(const IdleSetting& setting);

// Where a pane stands.
struct PaneHistoryState {
    std::string home;   // its home page; empty when it never loaded one
    std::string shown;  // the address it shows or is loading
    bool canGoBack = false;
    bool canGoForward = false;
    bool loading = false;
};

// Whether the reset takes a pane back home: it has a home page and is not
// already resting there with nothing to go back or forward to.
bool PaneNeedsReset(const PaneHistoryState& pane);

// When the reset is due. Times are microseconds of a monotonic clock.
// Only input arms it: a window nobody touched since the last reset (or
// since the start) is not reset again.
class IdleClock {
public:
    explicit IdleClock(int seconds);

    bool Enabled() const { return m_period > 0; }
    // Input at now; arms the clock.
    void OnInput(std::int64_t now);
    bool Armed() const { return m_bArmed; }
    // Microseconds until the reset is due (0: due now); -1 when the clock
    // is not armed or not enabled.
    std::int64_t Remaining(std::int64_t now) const;
    // A reset has begun: the clock waits for new input.
    void OnReset() { m_bArmed = false; }

private:
    std::int64_t m_period;
    std::int64_t m_lastInput = 0;
    bool m_bArmed = false;
};

// Milliseconds for a timer that ends no earlier than microseconds from
// now (rounded up; at least 1).
unsigned TimerMilliseconds(std::int64_t microseconds);

}  // namespace brevola
