#pragma once
// Camera memory cards among the mounted volumes.
#include <QStringList>

// The roots (each with a trailing "/") of the mounted volumes whose root holds a
// "DCIM" folder, in the order the volumes are listed. A link named "DCIM" does not
// count.
QStringList CameraCardRoots();
