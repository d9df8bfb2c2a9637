#pragma once
// Puts a new item's file into its album folder under the item's title and
// extension: a picture that must be converted is saved from g_WorkImage in the
// storage format, every other file is copied block by block with progress. The
// stored file gets the source's modification time and is writable.
//
// Either way the file is written under a temporary name in the folder and renamed
// into place only when complete, never over a file that is already there, so a
// failure or a kill leaves no partial item file.
//
// This is the desktop manager's store step; it is a free function here so that
// the pipeline owns it.
#include <QString>

class IImportProgress;
class CPendingPageFiles;
class ImportSource;

// Positions of the import progress dialog that the copy runs through.
inline constexpr int kStoreCopyFirstPos = 44;
inline constexpr int kStoreCopySpan = 40;
inline constexpr int kStoreDonePos = 84;

// false when the file is stored at folderPath + title + "." + extension
// (folderPath ends in "/"); true when it is not, after its message or a cancel.
// The save route is taken for a picture, spool page or drawing (kinds 4, 5, 6)
// when keepOriginal is false; every other file is copied, from the bytes of
// `source` when it holds the file's (its copy in the folder is renamed into
// place when it made one).
bool StoreItemFile(IImportProgress* progress, int importKind, const QString& folderPath, const QString& title,
    const QString& extension, short format, short bits, short quality, const QString& sourcePath,
    bool keepOriginal, const ImportSource* source = nullptr);

// StoreItemFile's two routes for an import that names its files only when the
// rows that name them are committed (see CImportRun and CImportJournal): the
// file is written under a hidden name of the folder and handed to `pending`,
// which names it then. true as StoreItemFile.
bool StoreItemFilePending(IImportProgress* progress, int importKind, const QString& folderPath,
    const QString& title, const QString& extension, short format, short bits, short quality,
    const QString& sourcePath, bool keepOriginal, const ImportSource* source, CPendingPageFiles* pending);

// The copy route for the copy that `source` made in the folder when it read the
// file, for a run of imports (see CImportRun): the copy is handed to `pending`,
// whose group puts it on the disk and under its name. true as StoreItemFile.
bool StoreItemFileLater(IImportProgress* progress, const QString& folderPath, const QString& title,
    const QString& extension, const ImportSource& source, CPendingPageFiles* pending);

// The copy's progress callback: with a dialog, -1 after a press of its cancel
// button (its file line then says that the cancel is being handled), else the bar
// moves over 44 to 84 and the answer is 0. Without a dialog, and for every step but
// 1, 0.
int ImportCopyProgress(int step, qint64 copied, qint64 length);
