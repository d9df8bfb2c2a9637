#pragma once
// Free functions that test, delete, move, copy and name files and folders. They
// keep no state and show no message of their own (the shell delete may ask for a
// confirmation). Callers branch on the exact result, and there are three kinds of
// result, so each one below is part of the interface:
//   - existence tests: 0, or a Windows error code (never 0 on failure);
//   - single-file operations: 0 or -1;
//   - composite operations: a boolean (some return false on success).
// Paths use "/" as separator; "a trailing separator" means a trailing "/".
// Symbolic links are treated as entries of their own: a link is deleted, moved or
// copied as a link, and no walk ever follows one out of its tree.
#include <QString>
#include <QStringList>

class QWidget;
struct FolderData;

// 0 when a file, folder or link exists at the path; otherwise the Windows code of
// the failed query. One trailing "/" is removed first.
int CheckPathExists(const QString& path);
// 0 when the path is an existing folder, -1 when it is an existing file; otherwise
// the Windows code. One trailing "/" is removed first.
int CheckFolderExists(const QString& path);
// -1 when the path is an existing folder, 0 when it is an existing file; otherwise
// the Windows code. The path is tested as given.
int CheckIsDirectory(const QString& path);

// Deletes a file, giving a read-only one write permission first. 0 when deleted or
// when nothing is at the path; -1 when it is a folder or cannot be deleted.
int DeleteFileForce(const QString& path);
// Moves a file to a target where nothing exists yet (across file systems too). The
// source's read-only state is cleared first and stays cleared. 0 or -1.
int MoveFileForce(const QString& source, const QString& target);
// The same, telling a taken target apart: 0, EEXIST when something is at the
// target already, or -1.
int MoveFileNoReplace(const QString& source, const QString& target);
// A file named by a folder's descriptor and a name relative to it. dir is that
// folder's path, for a move that has to copy across file systems; with dirFd
// AT_FDCWD and dir empty, name is a path as above.
struct FileAt {
    int dirFd;
    QString dir;
    QString name;
};
// MoveFileNoReplace, its one set of rules, for files named by open folders: a
// batch moving thousands of files between a few folders opens each once instead
// of having every path walked again. A name holding a NUL is refused (-1).
int MoveFileNoReplaceAt(const FileAt& source, const FileAt& target);

// Moves paths to the recycle bin, or deletes them for good while Shift is held down.
// With confirm set the user is asked first; "no" gives ERROR_CANCELLED. Every path is
// tried; returns 0 when all went, otherwise the Windows code of the first failure.
// Files in the bin stay recoverable: when the bin cannot take a path, that is a
// failure, never a silent deletion.
int ShellDeleteFile(const QString& path, QWidget* owner, int confirm);
int ShellDeleteFiles(const QStringList& paths, QWidget* owner, int confirm);
// Sends the paths that exist to the bin after a confirmation. false on success and
// when none exists; true when the deletion failed or the user said no. code, when
// given, receives the shell operation's code (ERROR_CANCELLED: the user said no).
bool DeleteExistingFiles(const QStringList& paths, int* code = nullptr);

// Empties a folder (given without a trailing "/"), which itself stays. true when
// everything inside was deleted; false when the folder cannot be listed or anything
// inside stayed (the rest is still deleted).
bool DeleteFolderContents(const QString& folder);
// Copies everything inside source into the existing target (both without trailing
// "/"); nothing is overwritten. true when all was copied; false at the first failure
// (what was copied stays) or when the target is the source or lies inside it.
bool CopyFolderTree(const QString& source, const QString& target);
// Rebases a folder record after the folder `old` was renamed or moved to newPath:
// 1 when the record is that folder, 2 when it lay below it, 0 when unrelated.
int RebaseFolderPath(FolderData* node, FolderData old, const QString& newPath);

// A free path made from a taken one: "photo.jpg" gives "photo2.jpg", "photo3.jpg" ...
// up to "photo100002.jpg"; "" when every candidate is taken.
QString MakeUniqueFileName(const QString& takenPath);
// Checks an absolute local path component by component against the disk and puts
// it in its stored form. 0 on success, 1 on failure (the path is left unchanged).
int ExpandToLongPathName(QString& path);
// The display text of a network folder "//server/share/rest/": "'server' の share"
// followed by " の rest" when there is a rest.
QString MakeNetworkPathDisplayName(const QString& path);

// Renames without ever replacing what is at the target, even when it appears between
// a check and the rename. 0, or the errno value of the failure (EEXIST when taken).
int RenameNoReplace(const QString& from, const QString& to);
