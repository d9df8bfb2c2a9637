#pragma once
// Joining a folder path read from an album's rows onto the album's root folder.
//
// Rows can come from anywhere the album database came from: another medium, a
// restored backup, a file another program wrote. A relative path is therefore
// checked before it becomes a disk path, so that no row can make the program read,
// write or delete outside the album's root folder.
#include <QString>

// true when the text is a relative path that stays inside the folder it is
// joined to: not absolute (no leading "/"), no ".." part, no NUL character.
// The empty text (the album's root itself) is safe.
bool IsSafeRelativePath(const QString& relative);

// root + "/" + relative, or root alone for an empty relative path; one trailing
// "/" of root is dropped first (the file-system root "/" stays as it is). ""
// when the relative path is unsafe or the root is empty.
QString JoinAlbumPath(const QString& root, const QString& relative);

// The folder of a local or network album: its database path up to the last "/"
// ("/" for a database in the file-system root); "" when the path has no "/".
QString AlbumFolderOf(const QString& dbPath);

// A single file name, as a name from the settings must be before it is joined
// onto a folder: not empty, no "/", not "." or "..", no NUL.
bool IsPlainFileName(const QString& name);

// The folder a path leads to on disk: links and ".." resolved as the file system
// resolves them, so that two texts naming the same folder give the same answer.
// A path whose end does not exist yet is resolved as far as it exists and the
// rest appended. "" for an empty path.
QString ResolvedFolderPath(const QString& path);

// Whether two paths lead to the same folder (ResolvedFolderPath of both, equal
// and not empty).
bool IsSameFolder(const QString& a, const QString& b);
