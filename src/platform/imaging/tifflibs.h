#pragma once
// libtiff, loaded when a TIFF picture is first read or written rather than at
// the program's start (see platform/loader/sharedlibrary.h): it and the codecs
// it pulls in (WebP, LERC, JBIG, deflate) are mapped and relocated before
// every first paint otherwise, while few sessions touch a TIFF. The code that
// uses it calls through this table, whose entries have the exact types of
// libtiff's own declarations.
#include "platform/loader/sharedlibrary.h"

#include <QString>
#include <tiffio.h>

#define ORRINDA_TIFF_FUNCTIONS(X)                                                                            \
    X(tiff, TIFFClientOpen)                                                                                  \
    X(tiff, TIFFClientOpenExt)                                                                               \
    X(tiff, TIFFClose)                                                                                       \
    X(tiff, TIFFDefaultStripSize)                                                                            \
    X(tiff, TIFFGetField)                                                                                    \
    X(tiff, TIFFGetFieldDefaulted)                                                                           \
    X(tiff, TIFFIsTiled)                                                                                     \
    X(tiff, TIFFNumberOfDirectories)                                                                         \
    X(tiff, TIFFOpenOptionsAlloc)                                                                            \
    X(tiff, TIFFOpenOptionsFree)                                                                             \
    X(tiff, TIFFOpenOptionsSetErrorHandlerExtR)                                                              \
    X(tiff, TIFFOpenOptionsSetMaxSingleMemAlloc)                                                             \
    X(tiff, TIFFOpenOptionsSetWarningHandlerExtR)                                                            \
    X(tiff, TIFFRGBAImageBegin)                                                                              \
    X(tiff, TIFFRGBAImageEnd)                                                                                \
    X(tiff, TIFFRGBAImageGet)                                                                                \
    X(tiff, TIFFRGBAImageOK)                                                                                 \
    X(tiff, TIFFReadScanline)                                                                                \
    X(tiff, TIFFScanlineSize)                                                                                \
    X(tiff, TIFFSetDirectory)                                                                                \
    X(tiff, TIFFSetErrorHandler)                                                                             \
    X(tiff, TIFFSetField)                                                                                    \
    X(tiff, TIFFSetWarningHandler)                                                                           \
    X(tiff, TIFFWriteDirectory)                                                                              \
    X(tiff, TIFFWriteEncodedStrip)                                                                           \
    X(tiff, TIFFWriteScanline)

struct TiffLibs {
    ORRINDA_TIFF_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, told
// to the user.
bool LoadTiff(QString* error = nullptr);

// The loaded table; only after LoadTiff() returned true.
const TiffLibs& Tiff();
