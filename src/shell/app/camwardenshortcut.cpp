/*
 * Keeps an existing start-up entry in step with the installed tool. CheckCamwardenShortcut reads
 * the version of the file the entry starts, compares it with the version in the settings key, and
 * rewrites the entry when it is older or cannot be read.
 */
#include "shell/app/camwardenshortcut.h"

#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kInfoKey = QStringLiteral("SOFTWARE\\Tavrenco\\Camwarden\\CamwardenInfo");

// Whether the key holds any value under that root.
bool keyExists(RegRoot root)
{
    return RegistryValue(root, kInfoKey, QStringLiteral("FullPath")).isValid()
        || RegistryValue(root, kInfoKey, QStringLiteral("Version")).isValid();
}

} // namespace

QString CamwardenShortcutPath()
{
    QString folder;
    if (!GetSpecialFolderPath(CSIDL_STARTUP, &folder))
        return QString();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/カムワーデン.desktop");
}

bool CheckCamwardenShortcut()
{
    const QString shortcut = CamwardenShortcutPath();
    if (shortcut.isEmpty())
        return false;
    const bool exists = QFileInfo(shortcut).isFile();

    // A missing entry sets refresh too, which skips the reading below; the later test of exists
    // then returns before anything is written.
    bool refresh = !exists;
    quint32 targetVersion = 0;
    if (!refresh) {
        QString target;
        refresh = GetShortcutTarget(shortcut, &target) != kShortcutOk;
        if (!refresh)
            refresh = !GetFileVersionNumber(target, &targetVersion);
    }

    // The user's own installation first, else the machine's.
    RegRoot root = HKEY_CURRENT_USER;
    // Either value is enough to choose a root, and both are then read from that one, so a path is
    // never paired with the version under the other root.
    if (!keyExists(root)) {
        root = HKEY_LOCAL_MACHINE;
        if (!keyExists(root))
            return false;
    }
    const QString fullPath = RegReadString(root, kInfoKey, QStringLiteral("FullPath"));
    if (fullPath.isEmpty())
        return false;
    if (!refresh) {
        // Without a stored version this stays 0 and the entry is kept, since targetVersion >= 0.
        // With 310 stored, an entry whose target is 300 is rewritten and one at 310 is kept; text
        // that is no number forces the rewrite.
        quint32 installed = 0;
        const QVariant stored = RegistryValue(root, kInfoKey, QStringLiteral("Version"));
        if (stored.isValid()) {
            bool ok = false;
            installed = stored.toString().trimmed().toUInt(&ok);
            refresh = !ok;
        }
        if (!refresh && targetVersion >= installed)
            return false;
    }

    // Rewritten in place through a temporary file: a failed write keeps the old
    // entry instead of leaving none.
    if (!exists)
        return false;
    return CreateShortcut(shortcut, fullPath, QString(), QString(), QString(), 5);
}
