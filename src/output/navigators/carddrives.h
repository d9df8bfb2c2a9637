#pragma once
// Where the input navigator looks for camera cards. A drive letter from D: on
// stands for a mounted volume of removable type; the root file system and the
// system's own mounts (what the letters A: to C: are) are never looked at. A
// card is such a volume with a camera folder "DCIM" (in any case) at its root.
#include "platform/fs/volumes.h"

#include <QStringList>

// Whether a camera card can be in the volume: it is removable and is neither
// the root file system nor one of the system's mounts.
bool IsRemovableCardDrive(const VolumeInfo& volume);
// The mount points (each with a trailing "/") of the removable volumes, in the
// order the volumes are listed.
QStringList RemovableCardDrives();
// Those of them that hold a camera folder.
QStringList FindCardDrives();
