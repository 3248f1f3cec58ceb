/*
 * Reads the two start-time window switches from the "Allgemein" section and runs the gesture that
 * turns the borderless switch off again; the check and its handling read the same stored switch.
 */
#include "ui/FrameMode.h"

#include "browse/FrameHost.h"
#include "ui/Strings.h"

namespace brevola {

namespace {
constexpr const char* kSection = "Allgemein";
constexpr const char* kBorderlessKey = "Randlos";
}  // namespace

int ReadBorderlessSwitch(const Settings& settings)
{
    return settings.ReadIntSetting(kSection, kBorderlessKey, 0);
}

bool ReadAddressBarSwitch(const Settings& settings)
{
    const std::string text = settings.ReadSetting(kSection, "MitAdressenZeile", "0");
    // An empty read gives true, so the bar shows; any other text is on only when AtoiClamped gives
    // a number other than 0.
    if (text.empty())
        return true;
    return AtoiClamped(text) != 0;
}

bool IsResetGesture(const Settings& settings, bool leftDoubleClick, bool leftCtrlDown)
{
    if (!leftDoubleClick || !leftCtrlDown)
        return false;
    return ReadBorderlessSwitch(settings) != 0;
}

bool HandleResetGesture(const Settings& settings, IFrameHost& host, bool leftDoubleClick,
                        bool leftCtrlDown)
{
    if (!IsResetGesture(settings, leftDoubleClick, leftCtrlDown))
        return false;
    // The switch is written before the notice and the close request, so the next start reads 0
    // whatever those calls do.
    settings.WriteProfileInt(kSection, kBorderlessKey, 0);
    host.ShowMessage(LoadResourceString(ids::kResetNotice).value_or(std::string()));
    host.RequestClose();
    return true;
}

}  // namespace brevola
