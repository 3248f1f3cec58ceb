#pragma once
// What the link actions need from the main window, without a toolkit.
#include <string>

namespace brevola {

class IFrameHost {
public:
    virtual ~IFrameHost() = default;
    // Modal message box, caption "Brevola", OK button. Callable from any
    // thread: the box is shown on the UI thread and the caller waits until
    // it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // Closes the main window the normal way, after the current event.
    virtual void RequestClose() = 0;
    // Wait cursor over the window while a program link waits (UI thread).
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// Until a window exists: messages go to standard error, close requests are
// remembered.
class StderrFrameHost : public IFrameHost {
public:
    void ShowMessage(const std::string& text) override;
    void RequestClose() override { m_bCloseRequested = true; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    bool m_bCloseRequested = false;
};

}  // namespace brevola
