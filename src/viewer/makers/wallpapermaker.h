#pragma once
// The wallpaper maker's work: the picture written as a 24-bit BMP into the
// user's wallpaper folder and set as the desktop background. Only a picture
// that loaded and saved is set; a failure changes no setting and leaves an
// existing file of that name as it was.
#include <QString>

// The file a wallpaper of that name is written to.
QString WallpaperTargetPath(const QString& name);

// Whether the name may be a wallpaper's: not empty, and a plain file name
// without a path separator or a character file names may not hold.
bool IsWallpaperName(const QString& name);

struct WallpaperOutcome {
    bool fileWritten = false;
    bool desktopSet = false;
    QString message; // "" none; captioned "壁紙作成"
};
WallpaperOutcome MakeWallpaper(const QString& sourcePath, const QString& target, int placement);
