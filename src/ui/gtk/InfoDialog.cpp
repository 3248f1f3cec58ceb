#include "ui/gtk/InfoDialog.h"

#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk-a11y.h>

#include "ui/InfoText.h"
#include "ui/gtk/AboutDialog.h"
#include "ui/gtk/ModalDialogs.h"
#include "ui/gtk/PageWalk.h"

// The text view of the dialog: a plain text view whose accessible object
// tells assistive technology when the text is being rebuilt (the page is
// read in the background), so a screen reader knows it is not final yet.
struct BrevolaInfoText {
    GtkTextView parent;
};
struct BrevolaInfoTextClass {
    GtkTextViewClass parentClass;
};
struct BrevolaInfoTextAccessible {
    GtkTextViewAccessible parent;
};
struct BrevolaInfoTextAccessibleClass {
    GtkTextViewAccessibleClass parentClass;
};

G_DEFINE_TYPE(BrevolaInfoTextAccessible, brevola_info_text_accessible,
              GTK_TYPE_TEXT_VIEW_ACCESSIBLE)
G_DEFINE_TYPE(BrevolaInfoText, brevola_info_text, GTK_TYPE_TEXT_VIEW)

namespace {

constexpr const char* kBusyKey = "brevola-info-busy";

AtkStateSet* InfoTextRefStateSet(AtkObject* object)
{
    AtkStateSet* states =
        ATK_OBJECT_CLASS(brevola_info_text_accessible_parent_class)->ref_state_set(object);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    if (widget != nullptr && g_object_get_data(G_OBJECT(widget), kBusyKey) != nullptr)
        atk_state_set_add_state(states, ATK_STATE_BUSY);
    return states;
}

}  // namespace

static void brevola_info_text_accessible_class_init(BrevolaInfoTextAccessibleClass* klass)
{
    ATK_OBJECT_CLASS(klass)->ref_state_set = InfoTextRefStateSet;
}

static void brevola_info_text_accessible_init(BrevolaInfoTextAccessible*)
{
}

static void brevola_info_text_class_init(BrevolaInfoTextClass* klass)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                         brevola_info_text_accessible_get_type());
}

static void brevola_info_text_init(BrevolaInfoText*)
{
}

namespace brevola {

namespace {

constexpr const char* kCaption = "Informationen";
// The text's name for assistive technology.
constexpr const char* kTextName = "Informationstext";
// About the size of the dialog's template.
constexpr int kDefaultWidth = 680;
constexpr int kDefaultHeight = 500;
constexpr int kMargin = 5;

class CDlgInfo {
public:
    CDlgInfo(GtkWindow* parent, CHtmlViewBase* view);
    ~CDlgInfo();
    CDlgInfo(const CDlgInfo&) = delete;
    CDlgInfo& operator=(const CDlgInfo&) = delete;

    void DoModal();

private:
    static void OnCheckClicked(GtkToggleButton* button, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);

    // Reads the page again and shows its text once it is read.
    void UpdateInfoText();
    void SetText(const std::string& text);
    void SetBusy(bool busy);

    CHtmlViewBase* m_pView;
    GtkWidget* m_dialog = nullptr;  // own reference
    GtkWidget* m_ctlText = nullptr;
    GtkWidget* m_chkLinks = nullptr;
    GtkWidget* m_chkBilder = nullptr;
    bool m_bBilder = false;
    bool m_bLinks = false;
    std::unique_ptr<CPageWalk> m_walk;
};

CDlgInfo::CDlgInfo(GtkWindow* parent, CHtmlViewBase* view)
    : m_pView(view)
{
    m_dialog = gtk_dialog_new();
    g_object_ref_sink(m_dialog);
    GtkWindow* window = GTK_WINDOW(m_dialog);
    gtk_window_set_title(window, kCaption);
    gtk_window_set_modal(window, TRUE);
    if (parent != nullptr)
        gtk_window_set_transient_for(window, parent);
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_resizable(window, TRUE);
    // A window that can be maximized, as the text may be long and wide.
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
    gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
    gtk_window_set_position(window,
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, kMargin);
    gtk_container_set_border_width(GTK_CONTAINER(box), kMargin);

    GtkWidget* group = gtk_frame_new("Anzeige zusätzlicher Elemente");
    gtk_widget_set_halign(group, GTK_ALIGN_START);
    GtkWidget* checks = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(checks), 4);
    m_chkLinks = gtk_check_button_new_with_mnemonic("_Links");
    m_chkBilder = gtk_check_button_new_with_mnemonic("_Bilder");
    gtk_box_pack_start(GTK_BOX(checks), m_chkLinks, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(checks), m_chkBilder, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(group), checks);
    gtk_box_pack_start(GTK_BOX(box), group, FALSE, FALSE, 0);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_ALWAYS,
                                   GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    m_ctlText = GTK_WIDGET(g_object_new(brevola_info_text_get_type(), nullptr));
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_ctlText), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_ctlText), GTK_WRAP_NONE);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(m_ctlText), 2);
    atk_object_set_name(gtk_widget_get_accessible(m_ctlText), kTextName);
    gtk_container_add(GTK_CONTAINER(scroller), m_ctlText);
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);

    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(m_dialog))), box, TRUE, TRUE,
                       0);

    // Both check boxes start unchecked at every opening.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_chkLinks), m_bLinks);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_chkBilder), m_bBilder);
    g_signal_connect(m_chkLinks, "toggled", G_CALLBACK(&CDlgInfo::OnCheckClicked), this);
    g_signal_connect(m_chkBilder, "toggled", G_CALLBACK(&CDlgInfo::OnCheckClicked), this);
    g_signal_connect(m_dialog, "key-press-event", G_CALLBACK(&CDlgInfo::OnKeyPress), this);
}

CDlgInfo::~CDlgInfo()
{
    // No walk may report into a dialog that is gone.
    m_walk.reset();
    // (The dialog may have been destroyed with its parent already: only
    // the dialog itself is still held here.)
    g_signal_handlers_disconnect_by_data(m_dialog, this);
    gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
}

void CDlgInfo::DoModal()
{
    UpdateInfoText();
    gtk_widget_show_all(m_dialog);
    ModalScope modal;
    // Ended by the close box, Escape, Enter, or "Cancel" from the frame.
    gtk_dialog_run(GTK_DIALOG(m_dialog));
    m_walk.reset();
}

void CDlgInfo::OnCheckClicked(GtkToggleButton*, gpointer self)
{
    auto* dialog = static_cast<CDlgInfo*>(self);
    dialog->m_bLinks = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog->m_chkLinks));
    dialog->m_bBilder = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog->m_chkBilder));
    // The page is read again: the text shows it as it is now.
    dialog->UpdateInfoText();
}

gboolean CDlgInfo::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // The dialog has no buttons: Enter ends it wherever the focus is, as
    // Escape and the close box do.
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        gtk_dialog_response(GTK_DIALOG(static_cast<CDlgInfo*>(self)->m_dialog), GTK_RESPONSE_OK);
        return TRUE;
    default:
        return FALSE;
    }
}

void CDlgInfo::UpdateInfoText()
{
    m_walk.reset();
    if (m_pView == nullptr || !m_pView->HasDocument()) {
        SetText(std::string());
        SetBusy(false);
        return;
    }
    InfoOptions options;
    options.m_bLinks = m_bLinks;
    options.m_bBilder = m_bBilder;
    SetBusy(true);
    m_walk = std::make_unique<CPageWalk>(
        m_pView->WebView(), [this, options](std::optional<PageData> page) {
            SetText(BuildInfoText(page ? &*page : nullptr, options));
            SetBusy(false);
        });
}

void CDlgInfo::SetText(const std::string& text)
{
    // Lines end as GTK shows them; a byte that is no UTF-8 (a text cut
    // by a page) shows as the replacement character.
    const std::string lines = ToGtkLineBreaks(text);
    g_autofree char* shown = g_utf8_make_valid(lines.c_str(), static_cast<gssize>(lines.size()));
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_ctlText)), shown, -1);
}

void CDlgInfo::SetBusy(bool busy)
{
    const bool wasBusy = g_object_get_data(G_OBJECT(m_ctlText), kBusyKey) != nullptr;
    if (busy == wasBusy)
        return;
    g_object_set_data(G_OBJECT(m_ctlText), kBusyKey, busy ? GINT_TO_POINTER(1) : nullptr);
    atk_object_notify_state_change(gtk_widget_get_accessible(m_ctlText), ATK_STATE_BUSY, busy);
}

}  // namespace

void RunPageInfoDialog(GtkWindow* parent, CHtmlViewBase* view)
{
    CDlgInfo dialog(parent, view);
    dialog.DoModal();
}

}  // namespace brevola
