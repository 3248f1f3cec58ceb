/*
 * Shows a text in a modal box from any thread. On the UI thread Show runs the dialog directly. On
 * any other thread it posts RunRequest to the default main context and blocks on the condition
 * variable until the request is marked done or Shutdown clears the alive flag. The OpenMessages
 * entry keeps a repeated text from opening a second box. After Shutdown, texts go to standard
 * error.
 */
#include "ui/gtk/MessageBox.h"

#include <cstdio>
#include <memory>

#include "app/BrevolaApp.h"
#include "ui/gtk/DialogParts.h"
#include "ui/gtk/ModalDialogs.h"

namespace brevola {

// Shared by the waiting worker and the main context; done is written and read only under m_mutex.
struct UiMessageBox::Request {
    UiMessageBox* box = nullptr;
    std::string text;
    bool done = false;
};

UiMessageBox::UiMessageBox()
    : m_uiThread(std::this_thread::get_id())
{
}

void UiMessageBox::SetOwner(GtkWindow* owner)
{
    m_owner = owner;
}

void UiMessageBox::RunDialog(GtkWindow* owner, const std::string& text)
{
    GtkWidget* dialog = gtk_dialog_new_with_buttons(kAppName, owner, GTK_DIALOG_MODAL, "OK",
                                                    GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    BuildMessageDialog(dialog, owner, "dialog-warning", text, true);
    RunOkDialog(dialog);
}

void UiMessageBox::Show(const std::string& text)
{
    // A burst of equal failures shows one box.
    OpenMessages::Entry entry(m_open, text);
    if (!entry.Opened())
        return;
    // The UI thread must not wait on itself, because RunRequest could never run while it blocks.
    if (std::this_thread::get_id() == m_uiThread) {
        bool alive;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            alive = m_bAlive;
        }
        if (alive)
            RunDialog(m_owner, text);
        else
            std::fprintf(stderr, "%s: %s\n", kAppName, text.c_str());
        return;
    }

    auto request = std::make_shared<Request>();
    request->box = this;
    request->text = text;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_bAlive) {
            lock.unlock();
            std::fprintf(stderr, "%s: %s\n", kAppName, text.c_str());
            return;
        }
        // The main context keeps its own reference until the box ran.
        auto held = std::make_unique<std::shared_ptr<Request>>(request);
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &UiMessageBox::RunRequest,
                                   held.release(), [](gpointer p) {
                                       std::unique_ptr<std::shared_ptr<Request>> owned(
                                           static_cast<std::shared_ptr<Request>*>(p));
                                   });
        // The wait releases the mutex while blocked. The predicate covers spurious wakeups and
        // also wakes the worker when Shutdown clears the alive flag.
        m_cv.wait(lock, [&] { return request->done || !m_bAlive; });
        if (request->done)
            return;
    }
    // Reached when Shutdown came before the box was shown, so the text is not lost.
    std::fprintf(stderr, "%s: %s\n", kAppName, text.c_str());
}

gboolean UiMessageBox::RunRequest(gpointer data)
{
    auto& request = *static_cast<std::shared_ptr<Request>*>(data);
    UiMessageBox* box = request->box;
    bool alive;
    {
        std::lock_guard<std::mutex> lock(box->m_mutex);
        alive = box->m_bAlive;
    }
    if (alive)
        RunDialog(box->m_owner, request->text);
    {
        std::lock_guard<std::mutex> lock(box->m_mutex);
        // Stays false when the box was skipped, so the worker prints the text itself.
        request->done = alive;
    }
    box->m_cv.notify_all();
    // Runs once; the destroy notify then frees the heap-held shared_ptr.
    return G_SOURCE_REMOVE;
}

void UiMessageBox::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAlive = false;
        m_owner = nullptr;
    }
    m_cv.notify_all();
}

}  // namespace brevola
