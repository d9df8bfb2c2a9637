#pragma once
// The desktop background, set through each desktop's own interface: GSettings
// for GNOME ("org.gnome.desktop.background"), Cinnamon
// ("org.cinnamon.desktop.background") and MATE ("org.mate.background"); the
// Plasma shell's scripting call over D-Bus for KDE Plasma; xfconf for Xfce.
// The desktop is the one XDG_CURRENT_DESKTOP names.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum class DesktopWallpaperResult {
    Set,
    NoSchema, // the desktop's settings are not there (schema, shell or tool missing): nothing was written
    Failed, // a key refused its value or the tool reported an error
    Unsupported, // a desktop whose background the program does not know how to set
};

enum class DesktopKind { Gnome, Plasma, Xfce, Cinnamon, Mate, Unknown };

// The desktop of an XDG_CURRENT_DESKTOP value (names separated by ":", the
// first known one counts).
DesktopKind DesktopKindOf(const QString& currentDesktop);

// One string value of a GSettings schema; an optional key is written only
// where the schema has it.
struct GSettingsValue {
    QString key;
    QString value;
    bool optional = false;
};

// How the settings are reached: the program's own uses GIO and starts the
// desktops' tools; tests record.
class IWallpaperBackend
{
public:
    virtual ~IWallpaperBackend() = default;
    // Writes the values into the schema: NoSchema when the schema or a
    // required key is not installed (nothing written then).
    virtual DesktopWallpaperResult WriteSettings(const QString& schema, const QList<GSettingsValue>& values)
        = 0;
    // Runs a program with its arguments, no shell between; false when it
    // cannot start or ends with an error. output takes what it printed.
    virtual bool Run(const QString& program, const QStringList& arguments, QByteArray* output) = 0;
    // Whether the program is installed.
    virtual bool HasProgram(const QString& program) = 0;
};

// placement 0 centred, 1 tiled, 2 stretched to the screen. The desktop of
// this session with the program's own backend.
DesktopWallpaperResult SetDesktopWallpaper(const QString& picturePath, int placement);
DesktopWallpaperResult SetDesktopWallpaper(
    const QString& picturePath, int placement, DesktopKind desktop, IWallpaperBackend& backend);

// The "picture-options" value of a placement (GNOME, Cinnamon, MATE).
const char* WallpaperOptionOf(int placement);
// The Plasma shell's script that gives every desktop the picture.
QString PlasmaWallpaperScript(const QString& picturePath, int placement);
