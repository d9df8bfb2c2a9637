#pragma once
// Three tests that decide what the program may take in and where it may write:
// the kind of a file by its name, where a folder lies relative to the program's
// own folder and the system folder, and whether a folder may be the target of an
// import, copy or move.
#include <QString>
#include <QStringList>

// The result of GetFileKind.
enum FileKind : int {
    FileKindAlbum = 0, // a picture or video of a kind the program files
    FileKindOther = 1, // any other file
    FileKindNeedsNewerQt = 2 // a 3GP, 3G2 or MP4 video while the video layer is older than 6.5
};

// The result of ClassifyFolderLocation.
enum FolderLocation : int {
    FolderSystemUnknown = -1, // the system folder cannot be read
    FolderOrdinary = 0, // also every network path and every folder in the documents or desktop folder
    FolderIsProgram = 1, // the program's folder itself
    FolderHoldsProgram = 2, // a folder that contains the program's folder
    FolderInProgram = 3, // a folder inside the program's folder
    FolderIsSystem = 4, // the system folder itself
    FolderHoldsSystem = 5, // a folder that contains the system folder
    FolderInSystem = 6, // a folder inside the system folder
};

// The video layer's version in the QuickTime form: binary-coded decimal digits
// in the upper 16 bits (0x0650.... is 6.5). Ours reads 3GP, 3G2 and MP4 and so
// always reports a version past 6.5.
quint32 QuickTimeVersion();

// The kind of a file by the end of its name (compared without regard to case).
int GetFileKind(const QString& name);
// The same with a given video-layer version (0 = none installed).
int GetFileKind(const QString& name, quint32 quickTimeVersion);

// The endings GetFileKind takes for pictures and for videos, in lower case
// without the dot: what a dialog that picks files to file must offer.
QStringList AlbumPictureEndings();
QStringList AlbumVideoEndings();

// Where the folder lies relative to g_ProgramDir and the system folder ("/usr").
// Paths compare exactly and by whole components; a path beginning "//" is a
// network path.
int ClassifyFolderLocation(const QString& path);

// Checks a target folder (path ending with "/") of the operation named by the
// word ("インポート" ...). False when it may be used; true when it was refused
// (missing, not a folder, or hidden), after a message.
bool CheckDestFolder(const QString& path, const QString& operationWord);

// Tests: sets the folder that ClassifyFolderLocation treats as the system folder
// ("/usr"); an empty text makes it unreadable.
void SetSystemFolderForTests(const QString& folder);
