#pragma once
// The splitter ratio of the two-pane layout: the left pane's share of both
// panes' width in percent, kept as text ("37.50") under "Explorer",
// "Teiler" of the profile file.
#include <optional>
#include <string>
#include <string_view>

#include "app/Settings.h"

namespace brevola {

// The number at the start of text as the C library's atof reads it in the
// C locale (whatever the process locale is); 0 when it starts with no
// number. A value that is not finite (inf, nan, overflow) gives 50, so
// both panes stay visible.
double ParseSplitterRatio(std::string_view text);

// The left column's width for a ratio and the total width:
// (int)(ratio * total / 100 + 0.5), held to the int range. A ratio below 0
// or above 100 is not corrected (the result may be negative or exceed
// total; GtkPaned clamps, but -1 means "unset" there, so pass max(0, x)).
int LeftWidthFromRatio(double ratio, int total);

// Reads "Teiler" (default "50") and gives the left column's width for the
// current widths w0 and w1 of the two columns.
int ApplySplitterRatio(const Settings& settings, int w0, int w1);

// "%0.2f" of w0 * 100.0 / (w0 + w1) with a decimal point regardless of the
// locale; nullopt when w0 + w1 is 0 (no ratio exists).
std::optional<std::string> FormatSplitterRatio(int w0, int w1);

// The change of the profile that stores the ratio of the current widths
// under "Teiler"; nullopt when both widths are 0.
std::optional<IniChange> SplitterRatioChange(int w0, int w1);

// Writes the ratio of the current widths to "Teiler". When both widths are
// 0 the stored value is kept, so the next start still uses the last ratio.
void SaveSplitterRatio(const Settings& settings, int w0, int w1);

}  // namespace brevola
