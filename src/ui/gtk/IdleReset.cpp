#include "ui/gtk/IdleReset.h"

#include "ui/gtk/MainFrame.h"

namespace brevola {

IdleReset::IdleReset(CMainFrame& frame) : m_frame(frame) {}

IdleReset::~IdleReset() = default;

void IdleReset::OnEvent(const GdkEvent*) {}

}  // namespace brevola
