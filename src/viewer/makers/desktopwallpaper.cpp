// GIO's headers use "signals" as a name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/loader/sharedlibrary.h"
#include "viewer/makers/desktopwallpaper.h"

#include <QFile>
#include <QUrl>

namespace {

constexpr char kSchema[] = "org.gnome.desktop.background";

// GIO is opened when a wallpaper is first set, not at the program's start: it
// and the libraries it needs (GObject, GModule, libmount, libselinux, libffi,
// libblkid) would otherwise be mapped and relocated before every first paint.
// The entries have the exact types of GIO's own declarations.
constexpr const char* kSoname = "libgio-2.0.so.0";

#define ORRINDA_GIO_FUNCTIONS(X)                                                                             \
    X(g_object_unref)                                                                                        \
    X(g_settings_new_full)                                                                                   \
    X(g_settings_schema_has_key)                                                                             \
    X(g_settings_schema_source_get_default)                                                                  \
    X(g_settings_schema_source_lookup)                                                                       \
    X(g_settings_schema_unref)                                                                               \
    X(g_settings_set_string)                                                                                 \
    X(g_settings_sync)

struct GioLibs {
#define ORRINDA_GIO_ENTRY(name) decltype(&::name) name = nullptr;
    ORRINDA_GIO_FUNCTIONS(ORRINDA_GIO_ENTRY)
#undef ORRINDA_GIO_ENTRY
};

bool FillTable(GioLibs* table, QString* error)
{
    // GObject's functions are found through GIO, which needs it.
    void* handle = OpenSharedLibrary(kSoname, error);
    if (!handle)
        return false;
#define ORRINDA_GIO_RESOLVE(name)                                                                            \
    if (!ResolveFunction(handle, kSoname, #name, &table->name, error))                                       \
        return false;
    ORRINDA_GIO_FUNCTIONS(ORRINDA_GIO_RESOLVE)
#undef ORRINDA_GIO_RESOLVE
    return true;
}

const LazyLibrary<GioLibs>& TheLibrary()
{
    static const LazyLibrary<GioLibs> library("GIO", "the desktop background cannot be set", FillTable);
    return library;
}

const GioLibs& Gio()
{
    return TheLibrary().Functions();
}

struct SchemaRef {
    GSettingsSchema* p = nullptr;
    ~SchemaRef()
    {
        if (p)
            Gio().g_settings_schema_unref(p);
    }
};

struct SettingsRef {
    GSettings* p = nullptr;
    ~SettingsRef()
    {
        if (p)
            Gio().g_object_unref(p);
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
    // Without GIO nothing can be written, as without the schema.
    if (!TheLibrary().Load(nullptr))
        return DesktopWallpaperResult::NoSchema;
    const GioLibs& gio = Gio();
    GSettingsSchemaSource* source = gio.g_settings_schema_source_get_default();
    if (!source)
        return DesktopWallpaperResult::NoSchema;
    SchemaRef schema{gio.g_settings_schema_source_lookup(source, kSchema, TRUE)};
    // Without the schema, GSettings would end the process on the first key.
    if (!schema.p || !gio.g_settings_schema_has_key(schema.p, "picture-uri")
        || !gio.g_settings_schema_has_key(schema.p, "picture-options"))
        return DesktopWallpaperResult::NoSchema;
    SettingsRef settings{gio.g_settings_new_full(schema.p, nullptr, nullptr)};
    if (!settings.p)
        return DesktopWallpaperResult::Failed;
    const QByteArray uri = QUrl::fromLocalFile(picturePath).toEncoded();
    bool ok = gio.g_settings_set_string(settings.p, "picture-uri", uri.constData());
    // Older desktops have no dark-style picture.
    if (gio.g_settings_schema_has_key(schema.p, "picture-uri-dark"))
        ok = gio.g_settings_set_string(settings.p, "picture-uri-dark", uri.constData()) && ok;
    ok = gio.g_settings_set_string(settings.p, "picture-options", WallpaperOptionOf(placement)) && ok;
    gio.g_settings_sync();
    return ok ? DesktopWallpaperResult::Set : DesktopWallpaperResult::Failed;
}
