/*
 * Holds the one lazy handle to the Exif module, a function-local static that every call goes
 * through.
 */
#include "platform/imaging/exifmodule.h"

#include "platform/loader/sharedlibrary.h"

namespace orrinda::imaging {

IExifModule* LoadExifModule(QString* error)
{
    static const LazyModule<IExifModule> module("Exif module", kExifModuleFile, kExifModuleEntry,
        kExifModuleVersion, "画像の Exif 情報を読むことも書くこともできません");
    return module.Get(error);
}

} // namespace orrinda::imaging
