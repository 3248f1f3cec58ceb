/*
 * Builds and runs the main window of the GTK build. Create lays out the bars, panes and status bar
 * following the controller's start layout, wires the window's signals and starts the idle reset.
 * Menu items, tool buttons, function keys and the left double click are turned into command ids or
 * calls that go to the controller, which answers through the Set, Run and Show methods. The
 * splitter ratio is applied on an idle callback once the columns have real widths. When the window
 * is destroyed, OnDestroy clears the widget pointers. The destructor stops callbacks into this
 * object before it destroys the window.
 */
#include "ui/gtk/MainFrame.h"

#include <algorithm>
#include <optional>

#include <gdk/gdkkeysyms.h>

#include "ui/FrameTitle.h"
#include "ui/Menus.h"
#include "ui/Strings.h"
#include "ui/Tooltips.h"
#include "ui/gtk/AboutDialog.h"
#include "ui/gtk/AddressDialog.h"
#include "ui/gtk/Icons.h"
#include "ui/gtk/InfoDialog.h"
#include "ui/gtk/ModalDialogs.h"
#include "ui/gtk/OptionsDialog.h"
#include "ui/gtk/PrintPreview.h"

// Last: the X headers define short macro names.
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#endif

namespace brevola {

namespace {

// Object data key under which each menu item and tool button keeps its command id. A widget
// without it reads back as 0 through CommandOf.
constexpr const char* kCommandKey = "brevola-command";
// The pixel size asked of LoadIconPixbuf for tool bar images; the themed fallback icon uses the
// small-toolbar icon size instead.
constexpr int kToolImageWidth = 16;
constexpr int kToolImageHeight = 15;
// Size the window system gets when no size is stored.
constexpr int kDefaultWidth = 1024;
// Each dimension falls back on its own, so a stored width with no stored height gives that width
// by 720.
constexpr int kDefaultHeight = 720;

int CommandOf(gpointer widget)
{
    // Data that was never set reads as a null pointer, which GPOINTER_TO_INT turns into 0.
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kCommandKey));
}

GtkWidget* ToolImage(int id)
{
    // Prefers the program's own icon for the command. When there is no name or the pixbuf cannot
    // be loaded, the themed fallback icon is used.
    const char* name = ToolBarIconName(id);
    if (name != nullptr) {
        if (GdkPixbuf* pixbuf = LoadIconPixbuf(name, kToolImageWidth, kToolImageHeight)) {
            GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
            // The image holds its own reference, so the one returned by LoadIconPixbuf is dropped
            // here.
            g_object_unref(pixbuf);
            return image;
        }
    }
    return gtk_image_new_from_icon_name(ToolBarFallbackIconName(id), GTK_ICON_SIZE_SMALL_TOOLBAR);
}

void SetWaitCursorOn(GtkWidget* widget, GdkCursor* cursor)
{
    if (widget == nullptr)
        return;
    // A widget that is not realized has no GdkWindow and is skipped. A null cursor makes the
    // window use its parent's cursor again.
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_set_cursor(window, cursor);
}

// Whether the left Ctrl key is held down right now, read from the keyboard
// itself; nullopt where that cannot be read.
std::optional<bool> LeftControlHeldNow()
{
#ifdef GDK_WINDOWING_X11
    // Only an X11 display can be asked for the physical key state. Any other backend falls through
    // to nullopt.
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        Display* xdisplay = gdk_x11_display_get_xdisplay(display);
        KeyCode code = XKeysymToKeycode(xdisplay, XK_Control_L);
        // A keycode of 0 means the keysym is not on the current keyboard map, so nothing can be
        // read.
        if (code != 0) {
            char keys[32] = {};
            // XQueryKeymap fills 256 bits, one per keycode, eight to a byte. For example, keycode
            // 37 would be byte 37 / 8 = 4, bit 37 % 8 = 5.
            XQueryKeymap(xdisplay, keys);
            return (keys[code / 8] & (1 << (code % 8))) != 0;
        }
    }
#endif
    return std::nullopt;
}

// Whether a window manager runs on the window's screen. Without one no
// one acts on a request to maximise; the window then covers the work area
// itself. Outside X11 the compositor always manages the window.
bool WindowManagerRuns()
{
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gdk_screen_get_default();
    if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
        const char* name = gdk_x11_screen_get_window_manager_name(screen);
        // A null name and the name "unknown" both count as no window manager.
        return name != nullptr && g_strcmp0(name, "unknown") != 0;
    }
#endif
    return true;
}

// The work area of the primary monitor (else the first one): the screen
// less panels and docks; nullopt without a monitor.
std::optional<GdkRectangle> PrimaryWorkArea()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some setups report no primary monitor, so the first monitor is used; with none at all there
    // is no work area.
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// The keyboard map of the display; nullptr where the display has no seat
// (a compositor without input devices), which has no keyboard to read.
GdkKeymap* DisplayKeymap()
{
    GdkDisplay* display = gdk_display_get_default();
    // Without a seat the keymap is not asked for. The caller treats nullptr as no keyboard: no
    // indicators and no state-changed handler.
    if (display == nullptr || gdk_display_get_default_seat(display) == nullptr)
        return nullptr;
    return gdk_keymap_get_for_display(display);
}

}  // namespace

// The controller is given the application context and this frame as its host. The controller is
// built here, before any widget exists.
CMainFrame::CMainFrame(AppContext context)
    : m_controller(std::move(context), *this)
{
}

CMainFrame::~CMainFrame()
{
    // The idle reset goes first: its timers and its pending data clear call back into this frame.
    m_idleReset.reset();
    // An empty listener keeps modal dialogs that end later from calling the controller of a frame
    // that is going away.
    SetModalDialogsEndedListener({});
    // Idle sources are removed because their callbacks receive this object.
    if (m_ratioIdle != 0)
        g_source_remove(m_ratioIdle);
    if (m_closeIdle != 0)
        g_source_remove(m_closeIdle);
    m_messageBox.Shutdown();
    // Panes are detached before the window and their widgets are destroyed.
    for (CHtmlViewBase* view : AllPanes())
        view->Detach();
    if (m_window != nullptr) {
        // Disconnecting first means OnDestroy does not run for this destroy, so it does not quit
        // the main loop.
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
    // The keymap outlives the frame, so its state-changed handler must be taken off here.
    if (GdkKeymap* keymap = DisplayKeymap())
        g_signal_handlers_disconnect_by_data(keymap, this);
}

std::vector<CHtmlViewBase*> CMainFrame::AllPanes() const
{
    // The order is single, left, right, and panes that do not exist are skipped. In the one-pane
    // layout only the single view is listed.
    std::vector<CHtmlViewBase*> panes;
    for (CHtmlViewBase* view :
         {static_cast<CHtmlViewBase*>(m_pSingle.get()), static_cast<CHtmlViewBase*>(m_pLeft.get()),
          static_cast<CHtmlViewBase*>(m_pRight.get())})
        if (view != nullptr)
            panes.push_back(view);
    return panes;
}

bool CMainFrame::Create(const std::vector<std::string>* startPages)
{
    // The layout is fixed for the life of the window. Whether there are two panes, no borders or
    // an address bar is decided here.
    m_layout = m_controller.StartLayout();

    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The controller is told as soon as the window object exists, before any placement or child is
    // set.
    m_controller.OnCreate();

    // Position and size as stored; what is not stored the system chooses.
    CreationGeometry geometry = GeometryFromRect(m_layout.stored);
    // Values that are not stored use the defaults. The position is only set when both coordinates
    // are stored; otherwise the window system places the window.
    int width = geometry.width.value_or(kDefaultWidth);
    int height = geometry.height.value_or(kDefaultHeight);
    gtk_window_set_default_size(m_window, width, height);
    if (geometry.x && geometry.y)
        gtk_window_move(m_window, *geometry.x, *geometry.y);
    // The normal rectangle until the window reports one of its own (a
    // window that starts maximised never does before it is restored): the
    // stored values, else the default size centred on the work area, where
    // a restore would put it.
    int initialX = geometry.x.value_or(0);
    int initialY = geometry.y.value_or(0);
    if (!geometry.x || !geometry.y) {
        if (std::optional<GdkRectangle> area = PrimaryWorkArea()) {
            // For example, a work area at x 0 with width 1920 and a window 1024 wide gives 0 +
            // (1920 - 1024) / 2 = 448. A window wider than the area starts at the area's left
            // edge, because of max(0, ...).
            initialX = area->x + std::max(0, (area->width - width) / 2);
            initialY = area->y + std::max(0, (area->height - height) / 2);
        }
    }
    // WindowRect is built as left, top, right, bottom.
    m_controller.SetInitialPlacement(
        WindowRect{initialX, initialY, initialX + width, initialY + height});

    // A borderless window also gets no menu bar, tool bars or status bar below.
    if (m_layout.borderless)
        gtk_window_set_decorated(m_window, FALSE);

    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(m_window), outer);

    // The panes first, and their start pages on their way at once: the web
    // process starts and loads while the bars are built.
    GtkWidget* client = CreateClient();
    if (client == nullptr)
        return false;
    if (startPages != nullptr)
        m_controller.LoadStartPages(*startPages);

    // What is not seen before the window shows, from here on.
    if (GdkPixbuf* icon = LoadIconPixbuf("brevola", 48, 48)) {
        gtk_window_set_icon(m_window, icon);
        // The default icon applies to windows opened later that set no icon of their own, such as
        // dialogs.
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }

    if (!m_layout.borderless) {
        m_menuBar = CreateMenuBar();
        gtk_box_pack_start(GTK_BOX(outer), m_menuBar, FALSE, FALSE, 0);

        m_topRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        // A missing tool bar definition makes CreateToolBar return nullptr, and Create then fails.
        m_wndToolBar = CreateToolBar(m_layout.twoPanes ? kToolBarTwoPanes : kToolBarOnePane,
                                     GTK_ORIENTATION_HORIZONTAL);
        if (m_wndToolBar == nullptr)
            return false;
        gtk_box_pack_start(GTK_BOX(m_topRow), m_wndToolBar, FALSE, FALSE, 0);
        if (m_layout.addressBar) {
            // The address bar asks for the commands' enabled states to be brought up to date
            // whenever its own state changes.
            m_wndAdresse = std::make_unique<CDialogBarAdresse>([this] { UpdateCommandUI(); });
            GtkWidget* bar = m_wndAdresse->Create(m_window);
            gtk_box_pack_start(GTK_BOX(m_topRow), gtk_separator_new(GTK_ORIENTATION_VERTICAL),
                               FALSE, FALSE, 0);
            gtk_box_pack_start(GTK_BOX(m_topRow), bar, TRUE, TRUE, 0);
            // The address list comes from the settings once the bar's widgets exist.
            m_wndAdresse->LoadAddresses(m_controller.GetSettings());
        }
        gtk_box_pack_start(GTK_BOX(outer), m_topRow, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(outer), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE,
                           FALSE, 0);
    }

    GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // The side tool bars exist only with two panes and borders. The left bar is packed before the
    // panes and the right one after them.
    if (!m_layout.borderless && m_layout.twoPanes) {
        m_wndToolBarLeft = CreateToolBar(kToolBarLeft, GTK_ORIENTATION_VERTICAL);
        m_wndToolBarRight = CreateToolBar(kToolBarRight, GTK_ORIENTATION_VERTICAL);
        if (m_wndToolBarLeft == nullptr || m_wndToolBarRight == nullptr)
            return false;
        gtk_box_pack_start(GTK_BOX(middle), m_wndToolBarLeft, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(middle), client, TRUE, TRUE, 0);
    if (m_wndToolBarRight != nullptr)
        gtk_box_pack_start(GTK_BOX(middle), m_wndToolBarRight, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), middle, TRUE, TRUE, 0);

    if (!m_layout.borderless) {
        m_wndStatusBar = CreateStatusBar();
        // pack_end keeps the status bar at the bottom whatever is added above it.
        gtk_box_pack_end(GTK_BOX(outer), m_wndStatusBar, FALSE, FALSE, 0);
    }

    g_signal_connect(m_window, "delete-event", G_CALLBACK(&CMainFrame::OnDeleteEvent), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(&CMainFrame::OnDestroy), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(&CMainFrame::OnConfigure), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(&CMainFrame::OnWindowState), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(&CMainFrame::OnKeyPress), this);
    if (GdkKeymap* keymap = DisplayKeymap())
        g_signal_connect(keymap, "state-changed", G_CALLBACK(&CMainFrame::OnKeymapStateChanged),
                         this);

    // Once every modal dialog has ended, the controller is told.
    SetModalDialogsEndedListener([this] { m_controller.OnModalDialogsEnded(); });
    m_messageBox.SetOwner(m_window);
    // Only the content is shown here. The window itself stays hidden until Show, so it can be
    // maximised before it maps.
    gtk_widget_show_all(outer);
    UpdateIndicators();
    UpdateCommandUI();
    // Created last, because its constructor reads the idle time from the settings and a reset uses
    // the panes and the address bar built above.
    m_idleReset = std::make_unique<IdleReset>(*this);
    return true;
}

GtkWidget* CMainFrame::CreateMenuBar()
{
    GtkWidget* bar = gtk_menu_bar_new();
    // The menu follows the pane layout, as the tool bar does.
    int menuId = m_layout.twoPanes ? kMenuTwoPanes : kMenuOnePane;
    for (const MenuPopup& popup : MenuDefinition(menuId)) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(ToGtkMnemonic(popup.text).c_str());
        GtkWidget* menu = gtk_menu_new();
        for (const MenuItem& item : popup.items) {
            if (item.IsSeparator()) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
                continue;
            }
            std::string label = ToGtkMnemonic(item.text);
            GtkWidget* entry;
            // The two view items are check items that start checked, matching the bars shown at
            // start. They are kept so ToggleBar can set their check marks.
            if (item.id == cmd::kViewToolBar || item.id == cmd::kViewStatusBar) {
                entry = gtk_check_menu_item_new_with_mnemonic(label.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), TRUE);
                if (item.id == cmd::kViewToolBar)
                    m_toolBarItem = GTK_CHECK_MENU_ITEM(entry);
                else
                    m_statusBarItem = GTK_CHECK_MENU_ITEM(entry);
            } else {
                entry = gtk_menu_item_new_with_mnemonic(label.c_str());
            }
            // Select and deselect drive the status bar prompt; activate runs the command.
            g_object_set_data(G_OBJECT(entry), kCommandKey, GINT_TO_POINTER(item.id));
            g_signal_connect(entry, "activate", G_CALLBACK(&CMainFrame::OnMenuActivate), this);
            g_signal_connect(entry, "select", G_CALLBACK(&CMainFrame::OnMenuSelect), this);
            g_signal_connect(entry, "deselect", G_CALLBACK(&CMainFrame::OnMenuDeselect), this);
            RegisterCommandWidget(item.id, entry);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        // A highlighted menu title has no prompt of its own.
        g_signal_connect(top, "select", G_CALLBACK(&CMainFrame::OnMenuTitleSelect), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    // When the menu bar closes, the status bar shows the idle message again.
    g_signal_connect(bar, "deactivate", G_CALLBACK(&CMainFrame::OnMenuBarDeactivate), this);
    return bar;
}

GtkWidget* CMainFrame::CreateToolBar(int toolBarId, GtkOrientation orientation)
{
    // An empty definition returns nullptr, which Create treats as failure.
    const std::vector<int>& buttons = ToolBarDefinition(toolBarId);
    if (buttons.empty())
        return nullptr;
    GtkWidget* toolbar = gtk_toolbar_new();
    gtk_orientable_set_orientation(GTK_ORIENTABLE(toolbar), orientation);
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_ICONS);
    gtk_toolbar_set_icon_size(GTK_TOOLBAR(toolbar), GTK_ICON_SIZE_SMALL_TOOLBAR);
    // Without the arrow, items that do not fit are not moved into an overflow menu.
    gtk_toolbar_set_show_arrow(GTK_TOOLBAR(toolbar), FALSE);
    for (int id : buttons) {
        GtkToolItem* item;
        // The id 0 in a definition marks a separator and gets no command.
        if (id == 0) {
            item = gtk_separator_tool_item_new();
        } else {
            item = gtk_tool_button_new(ToolImage(id), nullptr);
            std::string tip = TooltipText(id);
            if (!tip.empty())
                gtk_tool_item_set_tooltip_text(item, tip.c_str());
            g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(id));
            g_signal_connect(item, "clicked", G_CALLBACK(&CMainFrame::OnToolClicked), this);
            // Separators are not registered, so UpdateCommandUI never touches them.
            RegisterCommandWidget(id, GTK_WIDGET(item));
        }
        gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, -1);
    }
    return toolbar;
}

GtkWidget* CMainFrame::CreateStatusBar()
{
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_container_set_border_width(GTK_CONTAINER(bar), 1);

    GtkWidget* messageFrame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(messageFrame), GTK_SHADOW_IN);
    m_statusMessage = gtk_label_new(IdleMessage().c_str());
    gtk_label_set_xalign(GTK_LABEL(m_statusMessage), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(m_statusMessage), PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(GTK_LABEL(m_statusMessage), TRUE);
    gtk_widget_set_margin_start(m_statusMessage, 3);
    gtk_container_add(GTK_CONTAINER(messageFrame), m_statusMessage);
    gtk_box_pack_start(GTK_BOX(bar), messageFrame, TRUE, TRUE, 0);

    // The order caps, num, scroll must match the order of the lock states read in
    // UpdateIndicators.
    const int ids[3] = {ids::kIndicatorCaps, ids::kIndicatorNum, ids::kIndicatorScroll};
    for (int i = 0; i < 3; ++i) {
        GtkWidget* frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
        m_indicators[i] = gtk_label_new("");
        // A fixed width keeps each frame the same size whether its label is shown or empty.
        gtk_label_set_width_chars(GTK_LABEL(m_indicators[i]), 4);
        // Each indicator keeps its resource text as object data, freed with the label. The label
        // shows that text only while the lock is on. A missing resource gives an empty text.
        g_object_set_data_full(G_OBJECT(m_indicators[i]), "brevola-text",
                               g_strdup(LoadResourceString(ids[i]).value_or("").c_str()), g_free);
        gtk_container_add(GTK_CONTAINER(frame), m_indicators[i]);
        gtk_box_pack_start(GTK_BOX(bar), frame, FALSE, FALSE, 0);
    }
    return bar;
}

GtkWidget* CMainFrame::CreateClient()
{
    if (!m_layout.twoPanes) {
        m_pSingle = std::make_unique<CBrevolaView>(m_controller);
        return m_pSingle->Widget();
    }
    m_pLeft = std::make_unique<CHtmlView1>(m_controller);
    // The right pane is built with the left pane's web view.
    m_pRight = std::make_unique<CHtmlView2>(m_pLeft->WebView(), m_controller);
    m_wndSplitter = gtk_paned_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_paned_set_wide_handle(GTK_PANED(m_wndSplitter), TRUE);
    // The left column keeps its width when the window is resized; the right
    // one takes the rest.
    gtk_paned_pack1(GTK_PANED(m_wndSplitter), m_pLeft->Widget(), FALSE, TRUE);
    // The first pane does not grow with the window; the second takes the extra width. Both columns
    // may shrink.
    gtk_paned_pack2(GTK_PANED(m_wndSplitter), m_pRight->Widget(), TRUE, TRUE);
    // Connected after, so the paned has already laid out its children when the handler reads
    // sizes.
    g_signal_connect_after(m_wndSplitter, "size-allocate",
                           G_CALLBACK(&CMainFrame::OnPanedSizeAllocate), this);
    return m_wndSplitter;
}

void CMainFrame::RegisterCommandWidget(int id, GtkWidget* widget)
{
    // The same id may be registered more than once, for a menu item and a tool button. Each widget
    // is then updated on its own.
    m_commandWidgets.emplace_back(id, widget);
}

void CMainFrame::UpdateCommandUI()
{
    // Every registered widget asks the controller again, so a call costs one IsCommandEnabled per
    // widget.
    for (auto& [id, widget] : m_commandWidgets)
        gtk_widget_set_sensitive(widget, m_controller.IsCommandEnabled(id));
}

void CMainFrame::UpdateIndicators()
{
    GdkKeymap* keymap = DisplayKeymap();
    // With no keyboard the labels keep what they show.
    if (keymap == nullptr)
        return;
    const bool on[3] = {gdk_keymap_get_caps_lock_state(keymap) != FALSE,
                        gdk_keymap_get_num_lock_state(keymap) != FALSE,
                        gdk_keymap_get_scroll_lock_state(keymap) != FALSE};
    for (int i = 0; i < 3; ++i) {
        // Labels are null in the borderless layout and after the window is destroyed.
        if (m_indicators[i] == nullptr)
            continue;
        const char* text =
            static_cast<const char*>(g_object_get_data(G_OBJECT(m_indicators[i]), "brevola-text"));
        gtk_label_set_text(GTK_LABEL(m_indicators[i]), on[i] && text != nullptr ? text : "");
    }
}

void CMainFrame::OnKeymapStateChanged(GdkKeymap*, gpointer self)
{
    static_cast<CMainFrame*>(self)->UpdateIndicators();
}

void CMainFrame::Show(bool maximize)
{
    // Consumed by OnWindowState on the first change into the maximised state.
    m_bStartMaximized = maximize;
    if (maximize) {
        gtk_window_maximize(m_window);
        // With no window manager, nothing would act on the maximise request, so the window is
        // moved and sized over the work area here.
        if (!WindowManagerRuns())
            CoverWorkArea();
    }
    gtk_widget_show(GTK_WIDGET(m_window));
    // The first pane is the active one at start.
    CHtmlViewBase* first = m_layout.twoPanes ? static_cast<CHtmlViewBase*>(m_pLeft.get())
                                             : static_cast<CHtmlViewBase*>(m_pSingle.get());
    if (first != nullptr)
        gtk_widget_grab_focus(first->Widget());
    // Flushed so the map and focus requests reach the server at once.
    gdk_display_flush(gdk_display_get_default());
}

void CMainFrame::CoverWorkArea()
{
    std::optional<GdkRectangle> area = PrimaryWorkArea();
    // An empty or missing work area leaves the window as it is.
    if (!area || area->width <= 0 || area->height <= 0)
        return;
    m_controller.OnCoverWorkArea();
    gtk_window_move(m_window, area->x, area->y);
    gtk_window_resize(m_window, area->width, area->height);
    // The new size changes the column widths, so the splitter ratio is applied again on the next
    // allocation.
    m_bRatioPending = true;
}

void CMainFrame::OnMainLoopEnded()
{
    // Called once the main loop has returned; the destructor shuts down the message box again.
    m_messageBox.Shutdown();
}

void CMainFrame::SetTitle(const std::string& title)
{
    if (m_window != nullptr)
        gtk_window_set_title(m_window, title.c_str());
}

void CMainFrame::SetMessageText(const std::string& text)
{
    if (m_statusMessage != nullptr)
        gtk_label_set_text(GTK_LABEL(m_statusMessage), text.c_str());
}

CHtmlViewBase* CMainFrame::PaneFor(std::optional<Pane> pane) const
{
    // No pane, or a pane the layout did not build (Left in the one-pane layout, for example),
    // gives nullptr.
    if (!pane)
        return nullptr;
    switch (*pane) {
    case Pane::Single:
        return m_pSingle.get();
    case Pane::Left:
        return m_pLeft.get();
    case Pane::Right:
        return m_pRight.get();
    }
    return nullptr;
}

const AddressHistory* CMainFrame::AddressBar() const
{
    return m_wndAdresse != nullptr ? m_wndAdresse->History() : nullptr;
}

bool CMainFrame::AddressBarHasSelection() const
{
    return m_wndAdresse != nullptr && m_wndAdresse->HasSelection();
}

void CMainFrame::SetAddresses(const std::vector<std::string>& list)
{
    if (m_wndAdresse != nullptr)
        m_wndAdresse->SetAddresses(list);
}

bool CMainFrame::HasDocument(Pane pane) const
{
    CHtmlViewBase* view = PaneFor(pane);
    return view != nullptr && view->HasDocument();
}

void CMainFrame::FocusPane(Pane pane)
{
    if (CHtmlViewBase* view = PaneFor(pane))
        gtk_widget_grab_focus(view->Widget());
}

void CMainFrame::ProtectActionSchemes()
{
    // The check makes repeated calls protect the schemes only once.
    if (!CHtmlViewBase::ActionSchemesProtected())
        CHtmlViewBase::ProtectActionSchemes();
}

void CMainFrame::RunPrint(Pane pane)
{
    if (CHtmlViewBase* view = PaneFor(pane))
        RunPrintDialog(view->WebView(), m_window);
}

void CMainFrame::RunPrintPreview(Pane pane)
{
    if (CHtmlViewBase* view = PaneFor(pane))
        ShowPrintPreview(view->WebView(), m_window, Context().expansion.tempDir.c_str());
}

void CMainFrame::RunPageInfo(std::optional<Pane> pane)
{
    // With no pane, or no page in it, the dialog shows an empty text.
    RunPageInfoDialog(m_window, PaneFor(pane));
}

void CMainFrame::RunOptions()
{
    RunOptionsDialog(m_window, m_controller.GetSettings());
}

std::optional<std::vector<std::string>> CMainFrame::RunAddressManagement(
    const std::vector<std::string>& addresses)
{
    return RunAddressManagementDialog(m_window, addresses);
}

void CMainFrame::RunAbout(const AboutInfo& info)
{
    CAboutDlg dialog(info.exePath, info.commandLine, info.profile);
    dialog.DoModal(m_window);
}

void CMainFrame::ToggleBar(FrameBar bar)
{
    // Only the top tool bar is toggled; the side tool bars stay as they are.
    bool toolBar = bar == FrameBar::ToolBar;
    GtkWidget* target = toolBar ? m_wndToolBar : m_wndStatusBar;
    GtkCheckMenuItem* check = toolBar ? m_toolBarItem : m_statusBarItem;
    if (target == nullptr)
        return;
    bool visible = !gtk_widget_get_visible(target);
    gtk_widget_set_visible(target, visible);
    if (check != nullptr) {
        // Setting the check mark emits activate. The flag makes OnMenuActivate ignore that signal,
        // which would otherwise run the toggle command again and flip the bar back.
        m_bUpdatingChecks = true;
        gtk_check_menu_item_set_active(check, visible);
        m_bUpdatingChecks = false;
    }
}

bool CMainFrame::ModalDialogOpen() const
{
    return IsModalDialogOpen();
}

int CMainFrame::CancelModalDialogs()
{
    return brevola::CancelModalDialogs();
}

void CMainFrame::OnMenuActivate(GtkMenuItem* item, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    // This is the activate that ToggleBar causes itself; it is dropped.
    if (frame->m_bUpdatingChecks)
        return;
    frame->m_controller.OnCommand(CommandOf(item));
}

void CMainFrame::OnMenuSelect(GtkMenuItem* item, gpointer self)
{
    static_cast<CMainFrame*>(self)->m_controller.OnMenuSelect(CommandOf(item));
}

void CMainFrame::OnMenuDeselect(GtkMenuItem*, gpointer self)
{
    // Deselect sends no id, so the controller shows no prompt for any item.
    static_cast<CMainFrame*>(self)->m_controller.OnMenuSelect(std::nullopt);
}

void CMainFrame::OnMenuTitleSelect(GtkMenuItem*, gpointer self)
{
    // Clears the prompt while a menu title, not an item, is highlighted.
    static_cast<CMainFrame*>(self)->SetMessageText(std::string());
}

void CMainFrame::OnMenuBarDeactivate(GtkMenuShell*, gpointer self)
{
    static_cast<CMainFrame*>(self)->SetMessageText(IdleMessage());
}

void CMainFrame::OnToolClicked(GtkToolButton* button, gpointer self)
{
    static_cast<CMainFrame*>(self)->m_controller.OnCommand(CommandOf(button));
}

gboolean CMainFrame::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    guint keyval = gdk_keyval_to_upper(event->keyval);
    // Only F1 to F12 are handled. Other keys return FALSE and go on to the focused widget.
    if (keyval < GDK_KEY_F1 || keyval > GDK_KEY_F12)
        return FALSE;
    // The keyvals F1 to F12 are consecutive, so F5 gives 5. The controller's answer decides
    // whether the key is consumed.
    return frame->m_controller.OnFunctionKey(static_cast<int>(keyval - GDK_KEY_F1) + 1, shift);
}

// --- Splitter ---------------------------------------------------------------

void CMainFrame::OnPanedSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    // Work is done only while a ratio is pending and no idle callback is queued yet. A width of 1
    // or less is an allocation that is not real yet.
    if (!frame->m_bRatioPending || frame->m_bRatioIdleQueued || allocation->width <= 1)
        return;
    frame->m_bRatioIdleQueued = true;
    // Deferred to an idle callback, so the position is set outside the allocation in progress.
    frame->m_ratioIdle = g_idle_add(&CMainFrame::OnIdleApplyRatio, frame);
}

gboolean CMainFrame::OnIdleApplyRatio(gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    // Both flags are cleared first, so a later allocation can queue another try.
    frame->m_ratioIdle = 0;
    frame->m_bRatioIdleQueued = false;
    // The ratio is not applied while the window is closing.
    if (frame->m_bRatioPending && !frame->m_controller.IsClosing())
        frame->ApplySplitterRatio();
    return G_SOURCE_REMOVE;
}

void CMainFrame::ApplySplitterRatio()
{
    if (m_wndSplitter == nullptr)
        return;
    int w0 = 0, w1 = 0;
    GetColumnWidths(w0, w1);
    if (w0 + w1 <= 0)
        return;
    // The ratio stops being pending only once there are real widths. With a zero total it stays
    // pending for a later allocation.
    m_bRatioPending = false;
    int left = m_controller.SplitterPosition(w0, w1);
    // The controller turns the two widths into the left column's width; a negative answer is set
    // as 0.
    gtk_paned_set_position(GTK_PANED(m_wndSplitter), std::max(0, left));
}

void CMainFrame::GetColumnWidths(int& w0, int& w1) const
{
    w0 = w1 = 0;
    if (m_wndSplitter == nullptr)
        return;
    GtkWidget* left = gtk_paned_get_child1(GTK_PANED(m_wndSplitter));
    GtkWidget* right = gtk_paned_get_child2(GTK_PANED(m_wndSplitter));
    bool leftShown = left != nullptr && gtk_widget_get_visible(left);
    bool rightShown = right != nullptr && gtk_widget_get_visible(right);
    // The handle window exists only while the paned is realized. Without it the code falls back to
    // the children's own widths.
    GdkWindow* handle = gtk_paned_get_handle_window(GTK_PANED(m_wndSplitter));
    if (leftShown && rightShown && handle != nullptr) {
        // Both columns share the splitter's width less its bar; the left
        // one is as wide as the bar's position. (A column that has not
        // been given its share yet is allocated 1 pixel, which must not
        // count into the total.)
        int total = gtk_widget_get_allocated_width(m_wndSplitter) - gdk_window_get_width(handle);
        // For example, a splitter 1000 wide with a 10-pixel handle gives total 990; a position of
        // 300 gives w0 300 and w1 690.
        if (total <= 1)
            return;
        // A position beyond the total is clamped, so w1 is never negative.
        w0 = std::clamp(gtk_paned_get_position(GTK_PANED(m_wndSplitter)), 0, total);
        w1 = total - w0;
        return;
    }
    // One column is hidden or the splitter is not realized: each column that is shown reports its
    // own allocated width.
    if (leftShown)
        w0 = gtk_widget_get_allocated_width(left);
    if (rightShown)
        w1 = gtk_widget_get_allocated_width(right);
    // A column that never got a real size counts as 0.
    if (w0 <= 1 && w1 <= 1)
        w0 = w1 = 0;
}

// --- Placement and close ----------------------------------------------------

gboolean CMainFrame::OnConfigure(GtkWidget*, GdkEvent*, gpointer self)
{
    // Every move or resize is reported to the controller with the current position and size.
    auto* frame = static_cast<CMainFrame*>(self);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(frame->m_window, &x, &y);
    gtk_window_get_size(frame->m_window, &width, &height);
    frame->m_controller.OnGeometry(x, y, width, height);
    // FALSE lets GTK go on with its own handling of the event.
    return FALSE;
}

gboolean CMainFrame::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    GdkWindowState state = event->new_window_state;
    // The maximised, iconified and fullscreen states go to the controller on every change.
    bool maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    frame->m_controller.OnWindowState(maximized, (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
                                      (state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    // Only the first change into the maximised state after Show(true) counts. The flag is cleared,
    // so a later maximise by the user does not reapply the ratio.
    if (maximized && (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) &&
        frame->m_bStartMaximized) {
        // The ratio belongs to the maximised size the window starts with.
        frame->m_bStartMaximized = false;
        frame->m_bRatioPending = true;
        // A queued resize makes the splitter get a new allocation, so OnPanedSizeAllocate sees the
        // pending ratio at the maximised width.
        if (frame->m_wndSplitter != nullptr)
            gtk_widget_queue_resize(frame->m_wndSplitter);
    }
    return FALSE;
}

std::optional<WindowPlacementInfo> CMainFrame::CurrentPlacement() const
{
    // Before the window is realized there is no position or size to read.
    if (m_window == nullptr || !gtk_widget_get_realized(GTK_WIDGET(m_window)))
        return std::nullopt;
    WindowPlacementInfo info;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(m_window, &x, &y);
    gtk_window_get_size(m_window, &width, &height);
    // These are the current position and size, read even while the window is maximised.
    info.normal = WindowRect{x, y, x + width, y + height};
    info.maximized = gtk_window_is_maximized(m_window) != FALSE;
    return info;
}

void CMainFrame::DestroyTopBars()
{
    if (m_topRow == nullptr)
        return;
    // All registrations are dropped, menu items included, so UpdateCommandUI no longer touches any
    // widget.
    m_commandWidgets.clear();
    gtk_widget_destroy(m_topRow);
    m_topRow = nullptr;
    m_wndToolBar = nullptr;
}

void CMainFrame::DestroyFrame()
{
    // Panes are detached before their widgets die with the window. The destroy then runs
    // OnDestroy, which clears the pointers and quits the loop.
    for (CHtmlViewBase* view : AllPanes())
        view->Detach();
    m_commandWidgets.clear();
    if (m_window != nullptr)
        gtk_widget_destroy(GTK_WIDGET(m_window));
}

gboolean CMainFrame::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<CMainFrame*>(self)->m_controller.OnUserClose();
    // TRUE stops GTK's default destroy. The controller's close steps decide when the window goes.
    return TRUE;  // the close destroys the window itself
}

void CMainFrame::OnDestroy(GtkWidget*, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    // Every pointer to a widget that dies with the window is cleared. Later calls such as
    // SetTitle, SetMessageText and UpdateIndicators then do nothing.
    frame->m_window = nullptr;
    frame->m_statusMessage = nullptr;
    frame->m_wndStatusBar = nullptr;
    frame->m_wndToolBar = nullptr;
    frame->m_wndSplitter = nullptr;
    frame->m_topRow = nullptr;
    for (auto& indicator : frame->m_indicators)
        indicator = nullptr;
    frame->m_messageBox.SetOwner(nullptr);
    // The loop is quit only if one is running; destroying the window outside a main loop does not
    // call gtk_main_quit.
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void CMainFrame::PostCloseStep()
{
    // At most one close step is queued. Several posts before it runs lead to a single OnCloseStep.
    if (m_closeIdle == 0)
        m_closeIdle = g_idle_add(&CMainFrame::OnIdleCloseStep, this);
}

gboolean CMainFrame::OnIdleCloseStep(gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    // Cleared before the step runs, so the step itself can post the next one.
    frame->m_closeIdle = 0;
    frame->m_controller.OnCloseStep();
    return G_SOURCE_REMOVE;
}

// --- Frame host ---------------------------------------------------------------

void CMainFrame::ShowMessage(const std::string& text)
{
    // The message box's owner is the main window, or null once the window is destroyed.
    m_messageBox.Show(text);
}

void CMainFrame::SetWaitCursor(bool on)
{
    if (m_window == nullptr)
        return;
    GdkDisplay* display = gdk_display_get_default();
    GdkCursor* cursor = nullptr;
    if (on) {
        // Falls back on a second cursor name. If neither exists, the cursor stays null, which is
        // the same as turning it off.
        cursor = gdk_cursor_new_from_name(display, "wait");
        if (cursor == nullptr)
            cursor = gdk_cursor_new_from_name(display, "watch");
    }
    SetWaitCursorOn(GTK_WIDGET(m_window), cursor);
    for (CHtmlViewBase* view : AllPanes())
        SetWaitCursorOn(view->Widget(), cursor);
    // The windows hold their own reference to the cursor, so this one is dropped.
    if (cursor != nullptr)
        g_object_unref(cursor);
    // The UI thread sleeps while the cursor is up: send it to the server now.
    gdk_display_flush(display);
}

// --- Reset gesture ------------------------------------------------------------

bool CMainFrame::PreTranslateMessage(GdkEvent* event)
{
    // The idle reset sees every event first, including those the code below consumes.
    if (m_idleReset != nullptr)
        m_idleReset->OnEvent(event);
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        // Only the left Ctrl key is tracked; the right one does not change the flag.
        if (event->key.keyval == GDK_KEY_Control_L)
            m_bLeftCtrlDown = event->type == GDK_KEY_PRESS;
        return false;
    case GDK_FOCUS_CHANGE:
        // A Ctrl release while another window has the focus is never seen, so the flag is cleared
        // when focus leaves.
        if (!event->focus_change.in)
            m_bLeftCtrlDown = false;  // a release elsewhere is not seen
        return false;
    case GDK_2BUTTON_PRESS: {
        // Only a double click of the primary button counts.
        if (event->button.button != GDK_BUTTON_PRIMARY || m_window == nullptr)
            return false;
        // Only clicks into the main window (its panes included) count.
        GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(m_window));
        // Clicks in dialogs and other toplevels are ignored, because their toplevel is not the
        // main window's GdkWindow.
        if (own == nullptr || event->button.window == nullptr ||
            gdk_window_get_toplevel(event->button.window) != own)
            return false;
        // The keyboard's own state where it can be read: the left Ctrl key
        // may have gone down while another window had the focus.
        bool leftCtrl = LeftControlHeldNow().value_or(m_bLeftCtrlDown) &&
                        (event->button.state & GDK_CONTROL_MASK) != 0;
        // The controller's answer is returned; true means the event is consumed and GTK does not
        // handle it.
        return m_controller.OnLeftDoubleClick(leftCtrl);
    }
    default:
        return false;
    }
}

}  // namespace brevola
