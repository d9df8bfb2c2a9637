/*
 * Writes and removes the user's desktop entry and finds the program's icon. Registering and
 * unregistering both take the path from ApplicationEntryPath, so the file removed is the one
 * written.
 */
#include "shell/app/desktopentry.h"

#include "platform/ui/messagebox.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString ApplicationEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/orrinda.desktop");
}

QString ApplicationIconPath()
{
    // g_ProgramDir must end in a slash, since the file name is appended directly.
    const QString path = g_ProgramDir + QStringLiteral("orrinda.png");
    return QFileInfo(path).isFile() ? path : QString();
}

QIcon ApplicationIcon()
{
    const QString path = ApplicationIconPath();
    return path.isEmpty() ? QIcon() : QIcon(path);
}

bool RegisterApplicationEntry(const QString& programPath)
{
    if (programPath.isEmpty())
        return false;
    const QString path = ApplicationEntryPath();
    // QSaveFile does not create folders, so a missing one is made first.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    // DesktopEntryValue prepares a value for the file. The program path goes through
    // DesktopExecWord before that, to stand as one word of the command, and %F is added outside
    // both.
    text += QStringLiteral("Name=") + DesktopEntryValue(AppTitle()) + u'\n';
    // %F: the files the desktop hands over become the program's file list.
    text += QStringLiteral("Exec=") + DesktopEntryValue(DesktopExecWord(programPath))
        + QStringLiteral(" %F\n");
    if (const QString icon = ApplicationIconPath(); !icon.isEmpty())
        text += QStringLiteral("Icon=") + DesktopEntryValue(icon) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    // This entry takes the place of the installed one for the user, so it offers
    // the program for the same files.
    text += QStringLiteral("MimeType=") + QStringLiteral(ORRINDA_MIME_TYPES).replace(u',', u';')
        + QStringLiteral(";\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Only here does the new text replace the old entry; every earlier return leaves the old file
    // as it was.
    return file.commit();
}

bool UnregisterApplicationEntry()
{
    const QString path = ApplicationEntryPath();
    return !QFileInfo::exists(path) || QFile::remove(path);
}
