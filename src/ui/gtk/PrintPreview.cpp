/*
 * Prints a web view's page to a temporary PDF and shows it in a window of its own, falling back to
 * the print dialog when the preview cannot be shown. ShowPrintPreview creates the file and a
 * PreviewJob, hands the job to the print operation's signal handlers, and starts printing. The
 * first of "finished" or "failed" to arrive takes the job back and deletes it, which removes the
 * PDF. On "finished", OpenPreviewWindow loads the PDF through a renderer library that is opened on
 * first use, and builds one drawing area per page. The preview window keeps the document and a
 * view reference alive until it is destroyed.
 */
#include "ui/gtk/PrintPreview.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#ifdef BREVOLA_HAVE_POPPLER
#include <gmodule.h>
#include <poppler.h>
#endif

#include "ui/gtk/ModalDialogs.h"

namespace brevola {

namespace {

void ReleaseOperation(WebKitPrintOperation* op, gpointer)
{
    // Drops the reference that RunPrintDialog got from webkit_print_operation_new, once printing
    // is over.
    g_object_unref(op);
}

// One preview request from the start of printing to the preview window.
struct PreviewJob {
    WebKitWebView* view = nullptr;  // own reference
    // The weak pointer lets OpenPreviewWindow and the print-dialog fallback test for nullptr
    // instead of using a window that has already gone.
    GtkWindow* owner = nullptr;     // weak: cleared when the window goes
    std::string pdfPath;
    void SetOwner(GtkWindow* window)
    {
        owner = window;
        if (owner != nullptr)
            g_object_add_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&owner));
    }
    // Deleting the job also deletes its PDF, so every path that deletes a job, whether failure,
    // finish or early return, leaves no file behind.
    ~PreviewJob()
    {
        // The weak pointer is unregistered first, so GObject does not later write nullptr into
        // this job's freed memory.
        if (owner != nullptr)
            g_object_remove_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&owner));
        if (!pdfPath.empty())
            g_remove(pdfPath.c_str());
        if (view != nullptr)
            g_object_unref(view);
    }
};

#ifdef BREVOLA_HAVE_POPPLER
// The PDF renderer is loaded when the first preview is shown, not at start:
// it and the libraries it pulls in cost start time and memory that a kiosk
// which never previews would pay on every start.
struct PdfRenderer {
    decltype(&poppler_document_new_from_bytes) documentFromBytes = nullptr;
    decltype(&poppler_document_get_n_pages) pageCount = nullptr;
    decltype(&poppler_document_get_page) page = nullptr;
    decltype(&poppler_page_get_size) pageSize = nullptr;
    decltype(&poppler_page_render) render = nullptr;
};

// Function is deduced from the PdfRenderer field it is given, so each symbol is cast to exactly
// that field's pointer type. On failure the field keeps its old value.
template <typename Function>
bool LoadSymbol(GModule* module, const char* name, Function& function)
{
    gpointer address = nullptr;
    if (!g_module_symbol(module, name, &address) || address == nullptr)
        return false;
    function = reinterpret_cast<Function>(address);
    return true;
}

// The renderer, or nullptr when its library cannot be loaded (reported once
// on standard error; the preview then falls back to the print dialog).
const PdfRenderer* LoadPdfRenderer()
{
    // The lambda runs only once, when the function is first called. A nullptr result is kept as
    // well, so a missing library is tried, and reported, only once per process.
    static const PdfRenderer* loaded = []() -> const PdfRenderer* {
        // Kept for the life of the process: pages and documents of open
        // previews point into it.
        GModule* module = g_module_open(BREVOLA_POPPLER_LIBRARY, G_MODULE_BIND_LAZY);
        // Static so that the returned pointer stays valid after the lambda returns.
        static PdfRenderer renderer;
        // The chain stops at the first symbol that is missing, and nullptr is then returned.
        if (module != nullptr &&
            LoadSymbol(module, "poppler_document_new_from_bytes", renderer.documentFromBytes) &&
            LoadSymbol(module, "poppler_document_get_n_pages", renderer.pageCount) &&
            LoadSymbol(module, "poppler_document_get_page", renderer.page) &&
            LoadSymbol(module, "poppler_page_get_size", renderer.pageSize) &&
            LoadSymbol(module, "poppler_page_render", renderer.render))
            return &renderer;
        // g_module_error gives the most recent failure, whether that was opening the module or
        // looking up a symbol.
        g_printerr("brevola: Druckvorschau nicht möglich: %s\n", g_module_error());
        return nullptr;
    }();
    return loaded;
}

constexpr double kPreviewScale = 1.25;
constexpr int kPageGap = 12;

// page belongs to the drawing area, through its "brevola-page" data, and the area is connected
// only after a renderer has loaded, so pdf is not nullptr here.
gboolean DrawPage(GtkWidget* area, cairo_t* cr, gpointer data)
{
    auto* page = static_cast<PopplerPage*>(data);
    const PdfRenderer* pdf = LoadPdfRenderer();
    int width = gtk_widget_get_allocated_width(area);
    int height = gtk_widget_get_allocated_height(area);
    // The whole allocation is painted white first, because the PDF page is drawn without a
    // background.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    // Uses the same scale as the area's size request, so the page fills the area.
    cairo_scale(cr, kPreviewScale, kPreviewScale);
    pdf->render(page, cr);
    // FALSE lets any other "draw" handlers still run.
    return FALSE;
}

void OnPreviewPrint(GtkButton*, gpointer data)
{
    GtkWidget* window = GTK_WIDGET(data);
    // The view comes from the window's data, set in OpenPreviewWindow, so the button can print
    // again for as long as the preview is open.
    auto* view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), "brevola-view"));
    if (view != nullptr)
        RunPrintDialog(view, GTK_WINDOW(window));
}

// False when the preview cannot be shown (no renderer, no readable PDF).
bool OpenPreviewWindow(std::unique_ptr<PreviewJob>& job)
{
    const PdfRenderer* pdf = LoadPdfRenderer();
    if (pdf == nullptr)
        return false;
    gchar* contents = nullptr;
    gsize length = 0;
    // The PDF has been fully written by the time "finished" arrives. If it is unreadable, the
    // caller falls back to the print dialog.
    if (!g_file_get_contents(job->pdfPath.c_str(), &contents, &length, nullptr))
        return false;
    // contents now belongs to bytes and is freed along with it.
    GBytes* bytes = g_bytes_new_take(contents, length);
    PopplerDocument* document = pdf->documentFromBytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    if (document == nullptr)
        return false;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Druckvorschau");
    if (job->owner != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(window), job->owner);
    gtk_window_set_default_size(GTK_WINDOW(window), 820, 700);
    // The document and the extra view reference are released when the window is destroyed, for
    // example by the close button.
    g_object_set_data_full(G_OBJECT(window), "brevola-document", document, g_object_unref);
    g_object_set_data_full(G_OBJECT(window), "brevola-view", g_object_ref(job->view),
                           g_object_unref);

    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(buttons), 6);
    GtkWidget* print = gtk_button_new_with_mnemonic("_Drucken");
    GtkWidget* close = gtk_button_new_with_mnemonic("_Schließen");
    gtk_box_pack_start(GTK_BOX(buttons), print, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), close, FALSE, FALSE, 0);
    // A count of 1 reads "1 Seite", and every other count, 0 included, takes the plural.
    int pages = pdf->pageCount(document);
    std::string count = std::to_string(pages) + (pages == 1 ? " Seite" : " Seiten");
    gtk_box_pack_end(GTK_BOX(buttons), gtk_label_new(count.c_str()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), buttons, FALSE, FALSE, 0);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_vexpand(scroller, TRUE);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kPageGap);
    gtk_container_set_border_width(GTK_CONTAINER(column), kPageGap);
    for (int i = 0; i < pages; ++i) {
        PopplerPage* page = pdf->page(document, i);
        // A page that cannot be fetched is skipped. The label still shows the count from the
        // document.
        if (page == nullptr)
            continue;
        double w = 0, h = 0;
        pdf->pageSize(page, &w, &h);
        GtkWidget* area = gtk_drawing_area_new();
        // Sizes are PDF points times kPreviewScale, truncated. An A4 page of 595 × 842 points
        // becomes a 743 × 1052 area.
        gtk_widget_set_size_request(area, static_cast<int>(w * kPreviewScale),
                                    static_cast<int>(h * kPreviewScale));
        gtk_widget_set_halign(area, GTK_ALIGN_CENTER);
        // The area owns the page, so the raw pointer handed to DrawPage stays valid for as long as
        // the area exists.
        g_object_set_data_full(G_OBJECT(area), "brevola-page", page, g_object_unref);
        g_signal_connect(area, "draw", G_CALLBACK(DrawPage), page);
        gtk_box_pack_start(GTK_BOX(column), area, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(scroller), column);
    gtk_box_pack_start(GTK_BOX(outer), scroller, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), outer);

    g_signal_connect(print, "clicked", G_CALLBACK(OnPreviewPrint), window);
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
    gtk_widget_show_all(window);
    return true;
}
#endif

void OnPreviewFinished(WebKitPrintOperation* op, gpointer data)
{
    // Takes ownership back from the signal handlers, so the job, with its PDF, is freed when this
    // handler returns.
    std::unique_ptr<PreviewJob> job(static_cast<PreviewJob*>(data));
    // Disconnects both "finished" and "failed", since both were connected with this job, so the
    // job cannot be deleted a second time.
    g_signal_handlers_disconnect_by_data(op, data);
#ifdef BREVOLA_HAVE_POPPLER
    // When the preview cannot be shown, the print dialog is offered instead, provided the view is
    // still there.
    if (!OpenPreviewWindow(job) && job->view != nullptr)
        RunPrintDialog(job->view, job->owner);
#else
    if (job->view != nullptr)
        RunPrintDialog(job->view, job->owner);
#endif
    // Drops the reference from ShowPrintPreview.
    g_object_unref(op);
}

void OnPreviewFailed(WebKitPrintOperation* op, GError* error, gpointer data)
{
    // A failed preview frees the job and the operation and logs a warning, with no dialog and no
    // window.
    std::unique_ptr<PreviewJob> job(static_cast<PreviewJob*>(data));
    g_signal_handlers_disconnect_by_data(op, data);
    g_warning("print preview: %s", error != nullptr ? error->message : "failed");
    g_object_unref(op);
}

}  // namespace

void RunPrintDialog(WebKitWebView* view, GtkWindow* owner)
{
    WebKitPrintOperation* op = webkit_print_operation_new(view);
    g_signal_connect(op, "finished", G_CALLBACK(ReleaseOperation), nullptr);
    WebKitPrintOperationResponse response;
    {
        ModalScope modal;
        response = webkit_print_operation_run_dialog(op, owner);
    }
    // On cancel the reference is dropped here instead. The release handler is disconnected first
    // so that it cannot drop it a second time.
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        g_signal_handlers_disconnect_by_func(op, reinterpret_cast<gpointer>(&ReleaseOperation),
                                             nullptr);
        g_object_unref(op);
    }
}

void ShowPrintPreview(WebKitWebView* view, GtkWindow* owner, const char* tempDir)
{
    // tempDir must end in '/'. Without one, "/tmp/" is used.
    std::string pattern =
        std::string(tempDir != nullptr ? tempDir : "/tmp/") + "brevola-vorschau-XXXXXX.pdf";
    // g_mkstemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy. The
    // ".pdf" after it is kept.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = g_mkstemp(name.data());
    if (fd < 0)
        return;
    // Only the name is needed: the print operation writes the PDF through the URI below. Closing
    // the descriptor leaves an empty file, which the job's destructor removes.
    close(fd);

    auto job = std::make_unique<PreviewJob>();
    job->view = WEBKIT_WEB_VIEW(g_object_ref(view));
    job->SetOwner(owner);
    job->pdfPath = name.data();

    gchar* uri = g_filename_to_uri(job->pdfPath.c_str(), nullptr, nullptr);
    // Returning here deletes the job, and with it the empty file.
    if (uri == nullptr)
        return;
    GtkPrintSettings* settings = gtk_print_settings_new();
    // The file printer is listed under its translated name.
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);

    WebKitPrintOperation* op = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(op, settings);
    g_object_unref(settings);
    // From here the job belongs to whichever of the two handlers runs first.
    PreviewJob* raw = job.release();
    g_signal_connect(op, "finished", G_CALLBACK(OnPreviewFinished), raw);
    g_signal_connect(op, "failed", G_CALLBACK(OnPreviewFailed), raw);
    webkit_print_operation_print(op);
}

}  // namespace brevola
