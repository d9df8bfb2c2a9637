#include "platform/video/mediamodule.h"

#include "platform/loader/sharedlibrary.h"

namespace {

struct MediaTable {
    IMediaModule* module = nullptr;
};

bool FillMediaTable(MediaTable* table, QString* error)
{
    void* handle = OpenModule(kMediaModuleFile, error);
    MediaModuleEntry entry = nullptr;
    if (!handle || !ResolveFunction(handle, kMediaModuleFile, kMediaModuleEntry, &entry, error))
        return false;
    table->module = entry(kMediaModuleVersion);
    if (!table->module && error)
        *error = QStringLiteral("%1 is of another version").arg(QLatin1String(kMediaModuleFile));
    return table->module != nullptr;
}

} // namespace

IMediaModule* LoadMediaModule(QString* error)
{
    static const LazyLibrary<MediaTable> library("media module", "movies cannot be played", FillMediaTable);
    return library.Load(error) ? library.Functions().module : nullptr;
}
