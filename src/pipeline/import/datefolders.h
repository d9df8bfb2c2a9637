#pragma once
// Date-sorted import: each file goes into a subfolder of the chosen folder named
// after its shooting date (its EXIF date, else its file date, else today), made
// and registered in the album when missing.
//
// The folder name is built only from a date that was read as numbers and checked
// to be a real calendar date, so nothing in a file's EXIF block can put a
// separator, ".." or a control character into a path.
#include <QString>
#include <array>

class CdbDatabase;
struct FolderData;

// The file's date for sorting: the EXIF shooting date of a JPEG when it is a valid
// date, else the file's modification date in local time, else today.
void GetImportSortDate(const QString& sourcePath, int* year, int* month, int* day);

// The folder name: formats[0] + year (four digits) + formats[1] + month (two
// digits) + formats[2] + day (two digits) + formats[3].
QString MakeDateFolderName(int year, int month, int day, const std::array<QString, 4>& formats);

enum DateFolderResult : int {
    DATE_FOLDER_READY = 0, // the file goes into the date folder
    DATE_FOLDER_REFUSED = 1, // this file cannot be sorted (message shown); the next one may
};

// The date-folder step of an import into `folder` (an album root or a folder of
// the album that db holds) at folderPath (ending in "/"). On success folderPath
// has the date folder's name and "/" appended, *folder is the date folder's row,
// and *outFolderCreated (may be null) is true when the folder did not exist before;
// the result is DATE_FOLDER_READY. Otherwise its message has been shown: a date
// folder that this call found missing is emptied (the caller removes it when it
// stayed empty; folderPath names it then), one that existed before is left
// alone, and *folder is as it was; the result is DATE_FOLDER_REFUSED. A folder
// that cannot be made (a plain file under its name, say) is told as the album
// tree tells it before the refusal: files of other dates still go to theirs.
DateFolderResult ImportDateFolder(CdbDatabase* db, const QString& sourcePath, FolderData* folder,
    QString& folderPath, bool* outFolderCreated);
