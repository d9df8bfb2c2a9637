#include "platform/video/mediamodule.h"

#include "platform/loader/sharedlibrary.h"

IMediaModule* LoadMediaModule(QString* error)
{
    static const LazyModule<IMediaModule> module("media module", kMediaModuleFile, kMediaModuleEntry,
        kMediaModuleVersion, "動画を再生することができません");
    return module.Get(error);
}
