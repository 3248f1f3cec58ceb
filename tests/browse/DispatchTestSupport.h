#pragma once
// The window and pane stand-ins of the tests that run links through the
// dispatcher.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browse/FrameHost.h"
#include "browse/PageHost.h"

namespace brevola::test {

// Records what the dispatcher asks of the window, in order; given a log
// file, also how large the log was when the wait cursor came on.
class EventFrame : public IFrameHost {
public:
    EventFrame() = default;
    explicit EventFrame(std::string logFile)
        : m_logFile(std::move(logFile))
    {
    }

    void ShowMessage(const std::string& text) override { Add("message:" + text); }
    void RequestClose() override { Add("close"); }
    void BeginWaitCursor() override
    {
        if (!m_logFile.empty()) {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(m_logFile, error);
            m_logSizeAtWait = error ? 0 : size;
        }
        Add("wait");
    }
    void EndWaitCursor() override { Add("endwait"); }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::uintmax_t LogSizeAtWait() const { return m_logSizeAtWait; }

private:
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
    }
    std::string m_logFile;
    std::uintmax_t m_logSizeAtWait = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// A pane that ignores every navigation.
class NullPage : public IPageHost {
public:
    void Navigate2(const std::string&) override {}
    void GoBack() override {}
    void GoForward() override {}
    void GoHome() override {}
};

}  // namespace brevola::test
