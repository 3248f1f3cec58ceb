#pragma once
// Reads the page shown in a web view into PageData, as the page is at the
// moment of the call: the top document, or each frame of it when it has
// more than one. Every frame is read by a script of our own that runs in a
// script world of its own in every frame, so the page's scripts can
// neither see the reading nor answer in its place. Local files are
// described from the file system (dates and size), other pages from what
// the document and its response tell.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "ui/PageRecord.h"

namespace brevola {

// How long a walk waits for the page and its frames before it gives up.
inline constexpr unsigned kPageWalkTimeoutMs = 2000;

// Installs the frame reader into manager; once per manager (views that
// share a manager share it). It reaches the documents that start after it:
// install it before a frame's load goes on.
void InstallPageWalkScript(WebKitUserContentManager* manager);

// One walk over the page of a view. The walk ends on its own: with the
// page read, or with nothing when the page or one of its frames cannot be
// read (also when it does not answer within kPageWalkTimeoutMs). Its end
// is reported on the UI thread, never from inside the constructor, and
// never after the walk was destroyed: destroying it abandons it.
class CPageWalk {
public:
    // page: nullopt when the page could not be read whole.
    using Done = std::function<void(std::optional<PageData> page)>;

    CPageWalk(WebKitWebView* view, Done done);
    ~CPageWalk();
    CPageWalk(const CPageWalk&) = delete;
    CPageWalk& operator=(const CPageWalk&) = delete;

    bool Finished() const { return m_bFinished; }

private:
    static void OnEvaluated(GObject* source, GAsyncResult* result, gpointer id);
    static gboolean OnTimeout(gpointer id);
    static void OnScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                gpointer);
    friend void InstallPageWalkScript(WebKitUserContentManager* manager);

    static CPageWalk* Find(unsigned id);
    void OnTopAnswer(JSCValue* value);
    void OnFrameAnswer(double index, JSCValue* record);
    void CompleteFrames();
    void Finish(std::optional<PageData> page);

    unsigned m_id = 0;
    std::string m_strNonce;
    Done m_done;
    GCancellable* m_cancellable = nullptr;  // own reference
    guint m_timer = 0;
    bool m_bFinished = false;
    // The frames as they answer: known once the top document told their
    // number; an element stays nullopt until its frame answered.
    std::optional<std::size_t> m_frameCount;
    std::vector<std::optional<WindowData>> m_frames;
    // Answers that came before the number of frames, by index.
    std::vector<std::pair<std::size_t, std::optional<WindowData>>> m_early;
};

}  // namespace brevola
