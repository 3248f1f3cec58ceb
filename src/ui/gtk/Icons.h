#pragma once
// The program icon and the toolbar button images, compiled into the
// program from res/icons.
#include <cstddef>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace brevola {

struct EmbeddedIcon {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// The icon of that base name ("back", "brevola", ...); nullptr when unknown.
const EmbeddedIcon* FindEmbeddedIcon(std::string_view name);

// The icon rendered at width x height; nullptr when it is unknown or cannot
// be read. The caller owns the reference.
GdkPixbuf* LoadIconPixbuf(std::string_view name, int width, int height);

// Image name of a toolbar command; nullptr for a command without one.
const char* ToolBarIconName(int commandId);

// Themed icon used when the own image cannot be drawn.
const char* ToolBarFallbackIconName(int commandId);

}  // namespace brevola
