// GIO's headers use "signals" as a name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "viewer/makers/desktopwallpaper.h"

#include <QFile>
#include <QUrl>

namespace {

constexpr char kSchema[] = "org.gnome.desktop.background";

struct SchemaRef {
    GSettingsSchema* p = nullptr;
    ~SchemaRef()
    {
        if (p)
            g_settings_schema_unref(p);
    }
};

struct SettingsRef {
    GSettings* p = nullptr;
    ~SettingsRef()
    {
        if (p)
            g_object_unref(p);
    }
};

} // namespace

const char* WallpaperOptionOf(int placement)
{
    switch (placement) {
    case 1:
        return "wallpaper";
    case 2:
        return "stretched";
    default:
        return "centered";
    }
}

DesktopWallpaperResult SetDesktopWallpaper(const QString& picturePath, int placement)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return DesktopWallpaperResult::NoSchema;
    SchemaRef schema{g_settings_schema_source_lookup(source, kSchema, TRUE)};
    // Without the schema, GSettings would end the process on the first key.
    if (!schema.p || !g_settings_schema_has_key(schema.p, "picture-uri")
        || !g_settings_schema_has_key(schema.p, "picture-options"))
        return DesktopWallpaperResult::NoSchema;
    SettingsRef settings{g_settings_new_full(schema.p, nullptr, nullptr)};
    if (!settings.p)
        return DesktopWallpaperResult::Failed;
    const QByteArray uri = QUrl::fromLocalFile(picturePath).toEncoded();
    bool ok = g_settings_set_string(settings.p, "picture-uri", uri.constData());
    // Older desktops have no dark-style picture.
    if (g_settings_schema_has_key(schema.p, "picture-uri-dark"))
        ok = g_settings_set_string(settings.p, "picture-uri-dark", uri.constData()) && ok;
    ok = g_settings_set_string(settings.p, "picture-options", WallpaperOptionOf(placement)) && ok;
    g_settings_sync();
    return ok ? DesktopWallpaperResult::Set : DesktopWallpaperResult::Failed;
}
