// Date-sorted import folders.
#include "pipeline/import/datefolders.h"

#include "platform/imaging/exifthumb.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/itemdates.h"
#include "store/files/filefunctions.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Reads "YYYY?MM?DD" by position; true only for digits that make a real date.
bool parseExifDate(const QString& text, int* year, int* month, int* day)
{
    if (text.size() < 10)
        return false;
    auto number = [&](int from, int count, int* out) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        *out = v;
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!number(0, 4, &y) || !number(5, 2, &m) || !number(8, 2, &d))
        return false;
    if (y < 1 || !QDate(y, m, d).isValid())
        return false;
    *year = y;
    *month = m;
    *day = d;
    return true;
}

bool usableDate(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

void refuse(const QString& sourcePath)
{
    BringMainWindowToFront();
    ShowMessage(QStringLiteral("このファイルは日付振り分けインポートができません。\n") + sourcePath,
        QString(), MB_OK | MB_ICONEXCLAMATION);
}

// The folder kind below an album root or folder of each album kind; 0 for a
// destination that is neither.
int dateFolderKind(int destinationKind)
{
    switch (destinationKind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
        return NK_LOCAL_FOLDER;
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
        return NK_NETWORK_FOLDER;
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        return NK_REMOVABLE_FOLDER;
    default:
        return 0;
    }
}

bool isAlbumRoot(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

// Makes the folder unless a folder is already there; a failure is told the way
// the album tree tells it.
bool createFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (QDir().mkdir(path))
        return true;
    BringMainWindowToFront();
    ShowMessage(QStringLiteral("フォルダの作成に失敗しました。"), QStringLiteral("フォルダの新規作成"),
        MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

void GetImportSortDate(const QString& sourcePath, int* year, int* month, int* day)
{
    const COleDateTime now = GetNowSeconds();
    *year = now.GetYear();
    *month = now.GetMonth();
    *day = now.GetDay();

    // Only a regular file is read (a pipe would wait for a writer). The status read
    // needs no open file, so a file that another program holds open gives its
    // date as well.
    const QFileInfo info(sourcePath);
    if (!info.isFile())
        return;
    QString folder;
    QString exifDate;
    if (ExtractExifThumbToBmp(sourcePath, QString(), folder, exifDate, EXIF_MODE_DATE) == EXIF_OK
        && parseExifDate(exifDate, year, month, day))
        return;

    const QDate modified = info.lastModified().toLocalTime().date();
    if (usableDate(modified)) {
        *year = modified.year();
        *month = modified.month();
        *day = modified.day();
    }
}

QString MakeDateFolderName(int year, int month, int day, const std::array<QString, 4>& formats)
{
    return formats[0] + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + formats[1]
        + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) + formats[2]
        + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')) + formats[3];
}

DateFolderResult ImportDateFolder(CdbDatabase* db, const QString& sourcePath, FolderData* folder,
    QString& folderPath, bool* outFolderCreated)
{
    const int kind = dateFolderKind(folder->Kind);
    if (kind == 0) {
        refuse(sourcePath);
        return DATE_FOLDER_REFUSED;
    }

    int year = 0, month = 0, day = 0;
    GetImportSortDate(sourcePath, &year, &month, &day);
    const QString name = MakeDateFolderName(year, month, day, MainFrame().Settings().KankyoImportDateFormat);
    // The texts around the digits come from the preferences; the result must still
    // be one plain folder name.
    if (CheckTitleChars(name) != 0 || name == QLatin1String(".") || name == QLatin1String("..")) {
        refuse(sourcePath);
        return DATE_FOLDER_REFUSED;
    }

    folderPath += name + QLatin1Char('/');
    const bool created = CheckPathExists(folderPath) != 0;
    if (created && outFolderCreated)
        *outFolderCreated = true;

    if (!createFolder(folderPath.chopped(1))) {
        // Nothing was made, so nothing is emptied: whatever lies under the
        // name (a plain file of the user's) stays as it is.
        if (outFolderCreated)
            *outFolderCreated = false;
        refuse(sourcePath);
        return DATE_FOLDER_REFUSED;
    }
    if (created) {
        if (IMainView* view = MainFrame().GetMainView())
            if (IDesktopTree* tree = view->Tree())
                tree->SyncFolderNodes();
    }
    FolderData record;
    record.MediaID = folder->MediaID;
    record.Path = isAlbumRoot(folder->Kind) ? name : folder->Path + QLatin1Char('/') + name;
    record.Desktop = false;
    record.ReadOnly = false;
    record.ExtFlag = 0;
    record.Kind = kind;
    record.DesktopNo = folder->DesktopNo;
    if (!g_DesktopManager.LookupFolder(db, record, false)) {
        *folder = record;
        return DATE_FOLDER_READY;
    }

    if (created)
        DeleteFolderContents(folderPath.chopped(1));
    refuse(sourcePath);
    return DATE_FOLDER_REFUSED;
}
