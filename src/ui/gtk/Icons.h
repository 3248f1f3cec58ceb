#pragma once
// The program icon and the toolbar button images, compiled into the
// program from res/icons/png.
#include <cstddef>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace brevola {

// One image of an icon, a PNG file drawn at width x height.
struct EmbeddedIcon {
    const char* name;
    int width;
    int height;
    const unsigned char* data;
    std::size_t size;
};

// The image of the icon of that base name ("back", "brevola", ...) drawn at
// width x height, else its largest image; nullptr when the name is unknown.
const EmbeddedIcon* FindEmbeddedIcon(std::string_view name, int width, int height);

// The icon at width x height (its image of that size, else its largest one
// scaled); nullptr when it is unknown or cannot be read. The caller owns
// the reference.
GdkPixbuf* LoadIconPixbuf(std::string_view name, int width, int height);

// Image name of a toolbar command; nullptr for a command without one.
const char* ToolBarIconName(int commandId);

// Themed icon used when the own image cannot be drawn.
const char* ToolBarFallbackIconName(int commandId);

}  // namespace brevola
