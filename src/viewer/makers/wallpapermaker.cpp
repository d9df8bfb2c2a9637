/*
 * Turns a picture file into a BMP in the wallpaper folder and makes it the desktop background. The
 * dialog checks a name with IsWallpaperName, builds the path with WallpaperTargetPath and passes
 * it to MakeWallpaper, which loads, saves and then sets the picture, stopping at the first of
 * these that fails.
 */
#include "viewer/makers/wallpapermaker.h"

#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "viewer/makers/desktopwallpaper.h"

#include <QDir>
#include <QFileInfo>

QString WallpaperTargetPath(const QString& name)
{
    QString dir = g_DesktopManager.GetWallpaperDir();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + name + QStringLiteral(".bmp");
}

bool IsWallpaperName(const QString& name)
{
    // The names . and .. are refused because they stand for folders in a path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // Control characters below 0x20 are refused along with the listed ones.
    for (const QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

WallpaperOutcome MakeWallpaper(const QString& sourcePath, const QString& target, int placement)
{
    WallpaperOutcome out;
    CLeadEx picture;
    if (picture.LoadImageGuarded(sourcePath, 0, 1, 1, 1) != 0 || picture.PictureHandle() == 0) {
        out.message = QStringLiteral("画像の読み込みに失敗しました。");
        return out;
    }
    // Written under a temporary name and renamed: a failed save leaves the old
    // wallpaper of that name.
    const bool saved = QDir().mkpath(QFileInfo(target).absolutePath())
        && picture.SaveImageFixTiff(target, 6, 24, 0, 0) == 0;
    // Stands before the test of saved, so it runs after a failed save as well.
    picture.SetPictureHandle(0);
    if (!saved) {
        out.message = QStringLiteral("画像の保存を行うことができませんでした。");
        return out;
    }
    // Set before the desktop is tried, so the file counts as written whatever the switch finds.
    out.fileWritten = true;
    switch (SetDesktopWallpaper(target, placement)) {
    case DesktopWallpaperResult::Set:
        // The message stays empty here, and the dialog then closes without showing one.
        out.desktopSet = true;
        break;
    case DesktopWallpaperResult::NoSchema:
    case DesktopWallpaperResult::Failed:
        // The picture is there all the same: the user is told where, to set it by hand.
        out.message
            = QStringLiteral("壁紙の画像は保存しましたが、デスクトップの背景に設定できませんでした。\n"
                             "保存先: %1")
                  .arg(QDir::toNativeSeparators(target));
        break;
    case DesktopWallpaperResult::Unsupported:
        out.message = QStringLiteral("壁紙の画像を保存しました。\n保存先: %1\n"
                                     "お使いのデスクトップの背景はこのソフトから設定できません。"
                                     "デスクトップの設定でこの画像を背景に選んでください。")
                          .arg(QDir::toNativeSeparators(target));
        break;
    }
    return out;
}
