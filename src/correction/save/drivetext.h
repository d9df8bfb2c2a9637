#pragma once
// How a message names the drive of a file: the mount point of the file system
// that holds it, without its trailing "/" (the root stays "/").
#include <QString>

QString DriveTextOf(const QString& path);
