/*
 * Tests a target from the folder down to the name and returns the message of the first check that
 * fails.
 */
#include "output/export/exporttarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <climits>

namespace {

// The file systems of optical discs.
bool IsOpticalFileSystem(const QByteArray& type)
{
    return type == "iso9660" || type == "udf";
}

} // namespace

QString ExportTargetRefusal(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("ファイル名を入力して下さい。");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("ファイル名はフルパスで入力して下さい。");
    const QString missing = QStringLiteral("入力されたパスが存在しません。\n入力し直して下さい。");
    // For "/a.png" the slash is at 0 and left(0) would be empty, so the root is named directly.
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    if (!QFileInfo(folder).isDir())
        return missing;
    // A name directly in the root of a file system: a disc cannot be written.
    const QStorageInfo storage(folder);
    if (storage.isValid() && QDir(storage.rootPath()) == QDir(folder)) {
        if (!storage.isReady())
            return missing;
        if (IsOpticalFileSystem(storage.fileSystemType()))
            return QStringLiteral("書き込み先がCDのため出力できません。\n入力し直して下さい。");
    }
    const QString name = path.mid(slash + 1);
    if (name.isEmpty())
        return QStringLiteral("ファイル名を入力して下さい。");
    // NAME_MAX counts bytes, not characters: in UTF-8, 86 kana of 3 bytes make 258, over Linux's
    // 255.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0))
        || QFile::encodeName(name).size() > NAME_MAX)
        return QStringLiteral("ファイル名が不正です。");
    // exists() follows links and is false for one whose target is gone; isSymLink() catches that
    // case.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return QStringLiteral("入力されたファイル名はすでに存在します。\n入力し直して下さい。");
    return QString();
}
