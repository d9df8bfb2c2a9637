#include "platform/video/mediamodule.h"

#include "platform/loader/sharedlibrary.h"

namespace {

struct MediaTable {
    IMediaModule* module = nullptr;
};

bool FillMediaTable(MediaTable* table, QString* error)
{
    table->module
        = OpenModuleInterface<IMediaModule>(kMediaModuleFile, kMediaModuleEntry, kMediaModuleVersion, error);
    return table->module != nullptr;
}

} // namespace

IMediaModule* LoadMediaModule(QString* error)
{
    static const LazyLibrary<MediaTable> library("media module", "movies cannot be played", FillMediaTable);
    return library.Load(error) ? library.Functions().module : nullptr;
}
