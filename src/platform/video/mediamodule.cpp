#include "platform/video/mediamodule.h"

#include "platform/loader/sharedlibrary.h"
#include "platform/video/mediabackend.h"

#include <QFile>
#include <QLibraryInfo>
#include <dlfcn.h>

namespace {

const LazyModule<IMediaModule>& TheModule()
{
    static const LazyModule<IMediaModule> module("media module", kMediaModuleFile, kMediaModuleEntry,
        kMediaModuleVersion, "動画を再生することができません");
    return module;
}

} // namespace

IMediaModule* LoadMediaModule(QString* error)
{
    return TheModule().Get(error);
}

bool LoadMediaModuleAhead()
{
    // The module's file opened here is the one the first LoadMediaModule opens
    // again, and finds in place with all it links.
    if (!OpenModule(kMediaModuleFile, nullptr))
        return false;
    // The first player made asks Qt for its media back end, which opens the
    // back end's plug-in and all it links: opened here first, the player's
    // own open finds it in place. The handle is kept for the life of the
    // process, as Qt keeps the plug-in.
    const QByteArray backend = qgetenv(kMediaBackendVariable);
    if (!backend.isEmpty() && !backend.contains('/')) {
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath)
            + QStringLiteral("/multimedia/lib") + QString::fromLatin1(backend)
            + QStringLiteral("mediaplugin.so");
        (void)dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY);
    }
    return true;
}
