/*
 * Turns PNG bytes compiled into the program into pixbufs and maps toolbar command ids to image
 * names. LoadIconPixbuf finds the embedded image, decodes it through a PNG loader and returns it
 * at exactly the requested size. ToolBarFallbackIconName goes through ToolBarIconName, so both
 * name the same image for every command.
 */
#include "ui/gtk/Icons.h"

#include "ui/Commands.h"

namespace brevola {

GdkPixbuf* LoadIconPixbuf(std::string_view name, int width, int height)
{
    const EmbeddedIcon* icon = FindEmbeddedIcon(name, width, height);
    if (icon == nullptr)
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return nullptr;
    GdkPixbuf* result = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, icon->data, icon->size, nullptr);
    // Close runs even after a failed write so the loader finishes; the result needs both steps to
    // succeed.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    if (ok) {
        GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
        if (image != nullptr) {
            // Exact size: a new reference to the loader's pixbuf; otherwise a bilinear copy, so a
            // 32x32 image asked for at 24x24 comes back scaled to 24x24.
            if (gdk_pixbuf_get_width(image) == width && gdk_pixbuf_get_height(image) == height)
                result = GDK_PIXBUF(g_object_ref(image));
            else
                result = gdk_pixbuf_scale_simple(image, width, height, GDK_INTERP_BILINEAR);
        }
    }
    // Releasing the loader drops its own pixbuf reference; result holds a separate one the caller
    // owns.
    g_object_unref(loader);
    return result;
}

const char* ToolBarIconName(int commandId)
{
    switch (commandId) {
    // The single, left and right variants of a command share one image.
    case cmd::kShowSingle:
    case cmd::kShowLeft:
    case cmd::kShowRight:
        return "show";
    case cmd::kBackSingle:
    case cmd::kBackLeft:
    case cmd::kBackRight:
        return "back";
    case cmd::kForwardSingle:
    case cmd::kForwardLeft:
    case cmd::kForwardRight:
        return "forward";
    case cmd::kHomeSingle:
    case cmd::kHomeLeft:
    case cmd::kHomeRight:
        return "home";
    case cmd::kAdressenverwaltung:
        return "addresses";
    case cmd::kOptions:
        return "options";
    case cmd::kAppAbout:
        return "about";
    default:
        return nullptr;
    }
}

const char* ToolBarFallbackIconName(int commandId)
{
    const char* name = ToolBarIconName(commandId);
    // A command without an image name becomes empty here and ends at "image-missing".
    std::string_view n = name != nullptr ? name : "";
    if (n == "show")
        return "document-open";
    if (n == "back")
        return "go-previous";
    if (n == "forward")
        return "go-next";
    if (n == "home")
        return "go-home";
    if (n == "addresses")
        return "view-list";
    if (n == "options")
        return "preferences-system";
    if (n == "about")
        return "help-about";
    return "image-missing";
}

}  // namespace brevola
