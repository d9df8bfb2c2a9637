#pragma once
// The one desktop manager of the process: it owns the open album database, the
// registered albums, the current selection and the displayed folder's items. This
// part holds the per-user work folders it hands to every feature.
#include <QString>

class CDesktopManager {
public:
    // Work folders below the per-user data folder, without a trailing "/"; each is
    // created when missing.
    QString GetTmpDir() const;
    // Empty when the folder is missing and cannot be created.
    QString GetLongTmpDir() const;
    QString GetCdBurnDir() const;
    QString GetSimrelDir() const;
    QString GetWallpaperDir() const;
    // The query picture of the similar-image search.
    QString GetSimrelQueryPath() const;

    // Empty "tmp" and then "LongTmpDir" (the folders stay).
    void ClearWorkDirs() const;
    void ClearCdBurnDir() const;
    void ClearSimrelDir() const;
};

extern CDesktopManager g_DesktopManager;
