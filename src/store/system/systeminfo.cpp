#include "store/system/systeminfo.h"

#include "platform/fs/volumes.h"
#include "platform/fs/win32errors.h"
#include "platform/ui/messagebox.h"

#include <QFileInfo>
#include <climits>
#include <pwd.h>
#include <unistd.h>
#include <vector>

int GetWindowsVersionCode()
{
    return 11;
}

QString GetMachineName()
{
    // Host names may be longer than the 15 characters of the old computer names;
    // they are kept whole, since a shortened name could match another machine.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

namespace {

QString lookUpLogonUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace

// Read once: the user a process runs as does not change, and every imported
// file names it, while looking it up reads the system's user list each time.
QString GetLogonUserName()
{
    static const QString name = lookUpLogonUserName();
    return name;
}

QString GetComputerUserName()
{
    return GetMachineName() + u':' + GetLogonUserName();
}

int GetVolumeInfoQuiet(const QString& root, QString* label, quint32* serial)
{
    // Only a path that is there: the volume of a parent folder would answer for a
    // drive whose medium is missing.
    if (root.isEmpty() || !QFileInfo::exists(root))
        return 0;
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(root);
    if (!volume)
        return 0;
    if (label)
        *label = volume->label;
    if (serial)
        *serial = volume->hasSerial ? volume->serial : 0;
    return 1;
}

int GetDriveFreeSpace(const QString& path, quint64* freeBytes)
{
    if (GetWindowsVersionCode() == -1)
        return -1;
    const std::optional<quint64> free = Volumes().freeBytes(path);
    if (!free)
        return -1;
    if (freeBytes)
        *freeBytes = *free;
    return 0;
}

bool CheckFreeSpaceForWork(const QString& path)
{
    quint64 free = 0;
    if (GetDriveFreeSpace(path, &free) != 0) {
        BringMainWindowToFront();
        AfxMessageBox(QStringLiteral("ドライブ情報が取得できませんでした。"), MB_OK);
        return true;
    }
    if (free < 16777216u) {
        BringMainWindowToFront();
        AfxMessageBox(QStringLiteral("空き容量が不足しています。"), MB_OK);
        return true;
    }
    return false;
}

bool GetFileVersionNumber(const QString& /*path*/, quint32* number)
{
    if (number)
        *number = 0;
    return false;
}

bool GetWin32ErrorText(int code, QString* text)
{
    QString t;
    bool known = true;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        t = QStringLiteral("ファイルが見つかりません。");
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        t = QStringLiteral("ここには書き込みすることができません。");
        break;
    case ERROR_DISK_FULL:
        t = QStringLiteral("空き容量が不足しています。");
        break;
    default:
        t = QStringLiteral("不明");
        known = false;
        break;
    }
    if (text)
        *text = t;
    return known;
}
