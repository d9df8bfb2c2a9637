#pragma once
// Camera memory cards among the mounted volumes.
#include <QString>
#include <QStringList>

// The roots (each with a trailing "/") of the mounted volumes whose root holds a
// "DCIM" folder, in the order the volumes are listed. A link named "DCIM" does not
// count.
QStringList CameraCardRoots();

// The name of the camera folder at the card root: the folder whose name is
// "DCIM" in any case ("DCIM" itself first when several differ only in case), as
// cards written by other systems name it. Links do not count. Empty when there
// is none.
QString FindDcimFolder(const QString& root);
