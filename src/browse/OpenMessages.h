#pragma once
// The texts of the message boxes that are open or waiting to be shown. A
// burst of equal failures (a script that fires the same broken link thirty
// times) shows one box: a text that is already open is not shown again
// until its box has been closed. Any thread.
#include <mutex>
#include <string>
#include <vector>

namespace brevola {

class OpenMessages {
public:
    // True when text was not open: it is open now, and the caller shows it
    // and calls Close afterwards. False: an equal box is open already.
    bool TryOpen(const std::string& text);
    void Close(const std::string& text);

    // Holds a text open for its lifetime (when TryOpen succeeded).
    class Entry {
    public:
        Entry(OpenMessages& set, const std::string& text)
            : m_set(set),
              m_text(text),
              m_bOpened(set.TryOpen(text))
        {
        }
        ~Entry()
        {
            if (m_bOpened)
                m_set.Close(m_text);
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // Whether this entry opened the text (false: shown already).
        bool Opened() const { return m_bOpened; }

    private:
        OpenMessages& m_set;
        std::string m_text;
        bool m_bOpened;
    };

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

}  // namespace brevola
