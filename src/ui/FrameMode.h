#pragma once
// The window modes chosen at start (borderless, address bar) and the reset
// gesture that leaves borderless mode.
#include "app/Settings.h"

namespace brevola {

class IFrameHost;

// "Randlos" of "Allgemein": the settings file's value (atoi) when not
// empty, else the profile file's integer (default 0). Not 0: borderless.
int ReadBorderlessSwitch(const Settings& settings);

// "MitAdressenZeile" of "Allgemein" from the settings file only (default
// "0"); no settings file (empty text) counts as on. True: show the bar.
bool ReadAddressBarSwitch(const Settings& settings);

// Whether a message is the reset gesture: a left-button double-click with
// the left Ctrl key held while the stored borderless switch is not 0.
bool IsResetGesture(const Settings& settings, bool leftDoubleClick, bool leftCtrlDown);

// The whole gesture: when IsResetGesture, writes "Randlos"=0 to the
// profile file, shows string 1002 through host.ShowMessage, asks
// host.RequestClose and returns true (the click is consumed). Otherwise
// does nothing and returns false (the click goes on as usual).
bool HandleResetGesture(const Settings& settings, IFrameHost& host, bool leftDoubleClick,
                        bool leftCtrlDown);

}  // namespace brevola
