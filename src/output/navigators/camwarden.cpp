/*
 * Locates a companion program through a stored setting, checks it against a fixed list and starts
 * it. StartCamwarden relies on CamwardenProgram, which resolves the setting's path and accepts it
 * only if CamwardenAllowedPaths lists it. IsCamwardenRunning ignores the setting and compares the
 * executables of running processes with the same list. Nothing is cached, so each call sees the
 * files and processes as they are then.
 */
#include "output/navigators/camwarden.h"

#include "platform/settings/profile.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace {

const QString kInfoKey = QStringLiteral("SOFTWARE\\Tavrenco\\Camwarden\\CamwardenInfo");
// The tool's file names in the program folder.
const char* const kToolNames[] = {"camwarden"};

QString SettingPath()
{
    for (const RegRoot root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const QVariant value = RegistryValue(root, kInfoKey, QStringLiteral("FullPath"));
        // The first root that has the value ends the search, even if its text is empty.
        if (value.isValid())
            return value.toString();
    }
    return QString();
}

} // namespace

QStringList CamwardenAllowedPaths()
{
    QStringList paths;
    // The folder is made canonical because the list is compared as text with resolved paths, both
    // in CamwardenProgram and in IsCamwardenRunning. A folder that does not exist gives an empty
    // string and so an empty list.
    const QString folder = QDir(g_ProgramDir).canonicalPath();
    if (folder.isEmpty())
        return paths;
    for (const char* name : kToolNames) {
        const QFileInfo tool(folder + u'/' + QLatin1String(name));
        // The listed file itself, not a link that would send the start elsewhere.
        if (tool.exists() && !tool.isSymLink())
            paths.append(tool.absoluteFilePath());
    }
    return paths;
}

QString CamwardenProgram()
{
    const QString setting = SettingPath();
    // A bare name without a slash is refused, as it would be looked up in the current working
    // directory.
    if (setting.isEmpty() || !setting.contains(u'/'))
        return QString();
    const QFileInfo given(setting);
    const QString resolved = given.canonicalFilePath();
    // The resolved path is empty when the file is missing or a link leads nowhere.
    if (resolved.isEmpty() || !CamwardenAllowedPaths().contains(resolved))
        return QString();
    const QFileInfo program(resolved);
    if (!program.isFile() || !program.isExecutable())
        return QString();
    return resolved;
}

bool IsCamwardenRunning()
{
    const QStringList tools = CamwardenAllowedPaths();
    if (tools.isEmpty())
        return false;
    const uint me = uint(getuid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        (void)pid.toUInt(&numeric);
        // Process folders in /proc have numeric names; entries such as "self" are skipped.
        if (!numeric)
            continue;
        const QString dir = QStringLiteral("/proc/") + pid;
        if (QFileInfo(dir).ownerId() != me)
            continue;
        // The exe link names the file the process runs, so a process that merely bears the tool's
        // name does not match.
        const QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
        if (!exe.isEmpty() && tools.contains(exe))
            return true;
    }
    return false;
}

CamwardenStart StartCamwarden()
{
    const QString program = CamwardenProgram();
    if (program.isEmpty())
        return CamwardenStart::NotStartable;
    const QString folder = QFileInfo(program).absolutePath();
    return QProcess::startDetached(program, {}, folder) ? CamwardenStart::Started
                                                        : CamwardenStart::NotStartable;
}
