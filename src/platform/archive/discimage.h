#pragma once
// A disc image (ISO 9660 with Rock Ridge and Joliet names) of a staged folder:
// the folder's sub-folders and regular files at the image's root, links and
// special files left out. The image is written under a temporary name beside
// the target and renamed over it at the end; a failure or cancel leaves no
// partial image and an older file whole.
#include "platform/archive/odbarchive.h"

// Ok, NoSource (the folder cannot be read), ReadFailed, WriteFailed, NoSpace or
// Cancelled. The progress (may be null) runs from 0 to the number of entries.
OdbOutcome WriteDiscImage(const QString& stageDir, const QString& imagePath, IArchiveProgress* progress);
