#pragma once
// giflib, loaded when a GIF picture is first read or written rather than at
// the program's start (see platform/loader/sharedlibrary.h). The GIF codec
// calls it through this table, whose entries have the exact types of
// giflib's own declarations.
#include "platform/loader/sharedlibrary.h"

#include <QString>
#include <gif_lib.h>

#define ORRINDA_GIF_FUNCTIONS(X)                                                                             \
    X(gif, DGifCloseFile)                                                                                    \
    X(gif, DGifGetCode)                                                                                      \
    X(gif, DGifGetCodeNext)                                                                                  \
    X(gif, DGifGetExtension)                                                                                 \
    X(gif, DGifGetExtensionNext)                                                                             \
    X(gif, DGifGetImageDesc)                                                                                 \
    X(gif, DGifGetLine)                                                                                      \
    X(gif, DGifGetRecordType)                                                                                \
    X(gif, DGifOpen)                                                                                         \
    X(gif, EGifCloseFile)                                                                                    \
    X(gif, EGifOpen)                                                                                         \
    X(gif, EGifPutImageDesc)                                                                                 \
    X(gif, EGifPutLine)                                                                                      \
    X(gif, EGifPutScreenDesc)                                                                                \
    X(gif, GifFreeMapObject)                                                                                 \
    X(gif, GifMakeMapObject)

struct GifLibs {
    ORRINDA_GIF_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, told
// to the user.
bool LoadGif(QString* error = nullptr);

// The loaded table; only after LoadGif() returned true.
const GifLibs& Gif();
