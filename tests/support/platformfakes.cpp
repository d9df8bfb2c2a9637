/*
 * Answers volume questions from the list that mount() fills, choosing by path prefix, and logs the
 * paths asked about.
 */
#include "support/platformfakes.h"

namespace testsupport {

FakeVolumes::FakeVolumes()
{
    VolumeInfo fixed;
    fixed.rootPath = QStringLiteral("/");
    fixed.type = DRIVE_FIXED;
    otherPaths = fixed;
}

void FakeVolumes::mount(
    const QString& root, quint32 serial, DriveType type, const QString& device, const QString& label)
{
    VolumeInfo v;
    // The closing slash makes a prefix end at a folder boundary: "/mnt/a/" does not hold
    // "/mnt/ab/x".
    v.rootPath = root.endsWith(u'/') ? root : root + u'/';
    v.device = device;
    v.label = label;
    v.serial = serial;
    v.hasSerial = true;
    v.type = type;
    mounted.append(v);
}

std::optional<VolumeInfo> FakeVolumes::volumeOf(const QString& path) const
{
    asked.append(path);
    // With the slash added, a mount point asked for without one still matches its own root.
    const QString p = path.endsWith(u'/') ? path : path + u'/';
    const VolumeInfo* best = nullptr;
    // On equal roots the first one mounted wins.
    for (const VolumeInfo& v : mounted)
        if (p.startsWith(v.rootPath) && (!best || v.rootPath.size() > best->rootPath.size()))
            best = &v;
    if (best)
        return *best;
    return otherPaths;
}

std::optional<quint64> FakeVolumes::freeBytes(const QString& path) const
{
    asked.append(path);
    return free;
}

} // namespace testsupport
