#pragma once
// Printing a pane: the print dialog, and a print preview of our own (the
// page printed to a temporary PDF and shown page by page, with a button
// that opens the print dialog).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace brevola {

// The print dialog for the page of view (printing continues after it).
void RunPrintDialog(WebKitWebView* view, GtkWindow* owner);

// Prints the page of view to a temporary PDF and, when that is done, opens
// the preview window. tempDir: directory for the PDF (with '/').
void ShowPrintPreview(WebKitWebView* view, GtkWindow* owner, const char* tempDir);

}  // namespace brevola
