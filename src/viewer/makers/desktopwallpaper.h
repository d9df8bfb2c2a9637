#pragma once
// The desktop background of GNOME-family desktops, through GIO's GSettings
// (schema "org.gnome.desktop.background"): the picture's URI for the light and
// the dark style, and how the picture is placed.
#include <QString>

enum class DesktopWallpaperResult {
    Set,
    NoSchema, // the desktop's schema is not installed: nothing was written
    Failed, // a key refused its value
};

// placement 0 centred, 1 tiled, 2 stretched to the screen.
DesktopWallpaperResult SetDesktopWallpaper(const QString& picturePath, int placement);

// The "picture-options" value of a placement.
const char* WallpaperOptionOf(int placement);
