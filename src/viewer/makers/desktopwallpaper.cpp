// GIO's headers use "signals" as a name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/loader/sharedlibrary.h"
#include "viewer/makers/desktopwallpaper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// GIO is opened when a wallpaper is first set, not at the program's start: it
// and the libraries it needs (GObject, GModule, libmount, libselinux, libffi,
// libblkid) would otherwise be mapped and relocated before every first paint.
// The entries have the exact types of GIO's own declarations.
constexpr const char* kSoname = "libgio-2.0.so.0";

#define ORRINDA_GIO_FUNCTIONS(X)                                                                             \
    X(gio, g_object_unref)                                                                                   \
    X(gio, g_settings_new_full)                                                                              \
    X(gio, g_settings_schema_has_key)                                                                        \
    X(gio, g_settings_schema_source_get_default)                                                             \
    X(gio, g_settings_schema_source_lookup)                                                                  \
    X(gio, g_settings_schema_unref)                                                                          \
    X(gio, g_settings_set_string)                                                                            \
    X(gio, g_settings_sync)

struct GioLibs {
    ORRINDA_GIO_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// GObject's functions are found through GIO, which needs it.
enum { gio };
#define ORRINDA_GIO_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(GioLibs, lib, name)

const LazyLibrary<GioLibs>& TheLibrary()
{
    static const LazyLibrary<GioLibs> library(
        {"GIO", {kSoname}, {ORRINDA_GIO_FUNCTIONS(ORRINDA_GIO_ENTRY)}, "デスクトップの背景を設定できません"});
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

// ---- the program's own backend ----

class SessionBackend final : public IWallpaperBackend
{
public:
    DesktopWallpaperResult WriteSettings(
        const QString& schemaName, const QList<GSettingsValue>& values) override
    {
        // Without GIO nothing can be written, as without the schema.
        if (!TheLibrary().Load(nullptr))
            return DesktopWallpaperResult::NoSchema;
        const GioLibs& gio = Gio();
        GSettingsSchemaSource* source = gio.g_settings_schema_source_get_default();
        if (!source)
            return DesktopWallpaperResult::NoSchema;
        const QByteArray name = schemaName.toUtf8();
        SchemaRef schema{gio.g_settings_schema_source_lookup(source, name.constData(), TRUE)};
        // Without the schema or a key, GSettings would end the process on the write.
        if (!schema.p)
            return DesktopWallpaperResult::NoSchema;
        for (const GSettingsValue& v : values)
            if (!v.optional && !gio.g_settings_schema_has_key(schema.p, v.key.toUtf8().constData()))
                return DesktopWallpaperResult::NoSchema;
        SettingsRef settings{gio.g_settings_new_full(schema.p, nullptr, nullptr)};
        if (!settings.p)
            return DesktopWallpaperResult::Failed;
        bool ok = true;
        for (const GSettingsValue& v : values) {
            const QByteArray key = v.key.toUtf8();
            if (v.optional && !gio.g_settings_schema_has_key(schema.p, key.constData()))
                continue;
            ok = gio.g_settings_set_string(settings.p, key.constData(), v.value.toUtf8().constData()) && ok;
        }
        gio.g_settings_sync();
        return ok ? DesktopWallpaperResult::Set : DesktopWallpaperResult::Failed;
    }

    bool Run(const QString& program, const QStringList& arguments, QByteArray* output) override
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(path, arguments, QIODevice::ReadOnly);
        // The desktops answer at once; one that does not is not waited for.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    bool HasProgram(const QString& program) override
    {
        return !QStandardPaths::findExecutable(program).isEmpty();
    }
};

// ---- each desktop ----

DesktopWallpaperResult SetGnomeFamily(IWallpaperBackend& backend, const QString& schema,
    const QString& pictureKey, const QString& picture, bool darkToo, int placement)
{
    QList<GSettingsValue> values{{pictureKey, picture, false}};
    // Older desktops have no dark-style picture.
    if (darkToo)
        values.append({pictureKey + QStringLiteral("-dark"), picture, true});
    values.append(
        {QStringLiteral("picture-options"), QString::fromLatin1(WallpaperOptionOf(placement)), false});
    return backend.WriteSettings(schema, values);
}

DesktopWallpaperResult SetPlasma(IWallpaperBackend& backend, const QString& picturePath, int placement)
{
    const QString tool = QStringLiteral("dbus-send");
    if (!backend.HasProgram(tool))
        return DesktopWallpaperResult::NoSchema;
    // The script goes as one argument of the call; the picture's place is in
    // it as a quoted script string, never as script text of its own.
    const QStringList args{QStringLiteral("--session"), QStringLiteral("--print-reply"),
        QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("--type=method_call"),
        QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
        QStringLiteral("string:") + PlasmaWallpaperScript(picturePath, placement)};
    return backend.Run(tool, args, nullptr) ? DesktopWallpaperResult::Set : DesktopWallpaperResult::Failed;
}

DesktopWallpaperResult SetXfce(IWallpaperBackend& backend, const QString& picturePath, int placement)
{
    const QString tool = QStringLiteral("xfconf-query");
    if (!backend.HasProgram(tool))
        return DesktopWallpaperResult::NoSchema;
    const QString channel = QStringLiteral("xfce4-desktop");
    // Every monitor and workspace has its own picture: each one the desktop
    // lists gets this one.
    QByteArray listing;
    if (!backend.Run(tool, {QStringLiteral("-c"), channel, QStringLiteral("-l")}, &listing))
        return DesktopWallpaperResult::Failed;
    QStringList images;
    for (const QByteArray& line : listing.split('\n')) {
        const QString property = QString::fromUtf8(line.trimmed());
        if (property.startsWith(QLatin1String("/backdrop/"))
            && property.endsWith(QLatin1String("/last-image")))
            images << property;
    }
    if (images.isEmpty())
        return DesktopWallpaperResult::Failed;
    // 1 centred, 2 tiled, 3 stretched.
    const QString style = QString::number(placement == 1 ? 2 : placement == 2 ? 3 : 1);
    bool ok = true;
    for (const QString& image : images) {
        const QString styleProperty
            = image.left(image.size() - int(qstrlen("last-image"))) + QStringLiteral("image-style");
        ok = backend.Run(tool,
                 {QStringLiteral("-c"), channel, QStringLiteral("-p"), image, QStringLiteral("-n"),
                     QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), picturePath},
                 nullptr)
            && ok;
        ok = backend.Run(tool,
                 {QStringLiteral("-c"), channel, QStringLiteral("-p"), styleProperty, QStringLiteral("-n"),
                     QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), style},
                 nullptr)
            && ok;
    }
    return ok ? DesktopWallpaperResult::Set : DesktopWallpaperResult::Failed;
}

} // namespace

DesktopKind DesktopKindOf(const QString& currentDesktop)
{
    for (const QString& raw : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toLower();
        if (name == QLatin1String("kde"))
            return DesktopKind::Plasma;
        if (name == QLatin1String("xfce"))
            return DesktopKind::Xfce;
        if (name == QLatin1String("x-cinnamon") || name == QLatin1String("cinnamon"))
            return DesktopKind::Cinnamon;
        if (name == QLatin1String("mate"))
            return DesktopKind::Mate;
        // GNOME and the desktops built on its settings.
        if (name == QLatin1String("gnome") || name == QLatin1String("gnome-classic")
            || name == QLatin1String("gnome-flashback") || name == QLatin1String("unity")
            || name == QLatin1String("budgie") || name == QLatin1String("pantheon"))
            return DesktopKind::Gnome;
    }
    return DesktopKind::Unknown;
}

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

QString PlasmaWallpaperScript(const QString& picturePath, int placement)
{
    // The fill modes of the shell's picture: 6 centred, 3 tiled, 0 stretched.
    const int fill = placement == 1 ? 3 : placement == 2 ? 0 : 6;
    // A JSON string is a valid script string: quotes, backslashes and line
    // breaks in the name stay inside it.
    const QString url = QString::fromUtf8(
        QJsonDocument(QJsonArray{QString::fromLatin1(QUrl::fromLocalFile(picturePath).toEncoded())})
            .toJson(QJsonDocument::Compact));
    // url is "[\"file:///…\"]"; the script takes the element.
    return QStringLiteral("var all = desktops(); var picture = %1[0];\n"
                          "for (var i = 0; i < all.length; i++) {\n"
                          "  var d = all[i];\n"
                          "  d.wallpaperPlugin = \"org.kde.image\";\n"
                          "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                          "  d.writeConfig(\"Image\", picture);\n"
                          "  d.writeConfig(\"FillMode\", %2);\n"
                          "}\n")
        .arg(url, QString::number(fill));
}

DesktopWallpaperResult SetDesktopWallpaper(
    const QString& picturePath, int placement, DesktopKind desktop, IWallpaperBackend& backend)
{
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(picturePath).toEncoded());
    switch (desktop) {
    case DesktopKind::Gnome:
        return SetGnomeFamily(backend, QStringLiteral("org.gnome.desktop.background"),
            QStringLiteral("picture-uri"), uri, true, placement);
    case DesktopKind::Cinnamon:
        return SetGnomeFamily(backend, QStringLiteral("org.cinnamon.desktop.background"),
            QStringLiteral("picture-uri"), uri, false, placement);
    case DesktopKind::Mate:
        // MATE keeps the file's path, not a URI.
        return SetGnomeFamily(backend, QStringLiteral("org.mate.background"),
            QStringLiteral("picture-filename"), picturePath, false, placement);
    case DesktopKind::Plasma:
        return SetPlasma(backend, picturePath, placement);
    case DesktopKind::Xfce:
        return SetXfce(backend, picturePath, placement);
    case DesktopKind::Unknown:
        break;
    }
    return DesktopWallpaperResult::Unsupported;
}

DesktopWallpaperResult SetDesktopWallpaper(const QString& picturePath, int placement)
{
    SessionBackend backend;
    return SetDesktopWallpaper(
        picturePath, placement, DesktopKindOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP")), backend);
}
