/*
 * Keeps a mutex-guarded list of open texts: TryOpen admits each text once until Close removes it.
 */
#include "browse/OpenMessages.h"

#include <algorithm>

namespace brevola {

bool OpenMessages::TryOpen(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end())
        return false;
    m_texts.push_back(text);
    return true;
}

// Closing a text that is not open does nothing.
void OpenMessages::Close(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_texts.begin(), m_texts.end(), text);
    if (it != m_texts.end())
        m_texts.erase(it);
}

}  // namespace brevola
