#pragma once
// What a file coming into an album is: the import kind decides the whole route
// (pictures are loaded and converted, spool and drawing files expanded, web pages
// may become MHT files, everything else is copied unchanged), and it gives the new
// item its type.
//
// These are the desktop manager's kind tests; they are free functions here so
// that the pipeline owns them.
#include <QByteArray>
#include <QString>

class CLead;
struct ItemData;

enum ImportKindCode : int {
    IK_TEXT = 1,
    IK_WEB = 2, // web page or mail
    IK_DOCUMENT = 3,
    IK_PICTURE = 4, // readable by the imaging control
    IK_SPOOL = 5, // virtual-printer spool file ("$$TVC Uni")
    IK_DRAWING = 6, // drawing file ("Kez Draw")
    IK_VIDEO = 7,
    IK_SOUND = 8,
    IK_PDF = 9,
    IK_ENCRYPTED = 11, // a picture encrypted by this program
    IK_OTHER = 12,
};

// Sets *kind from the end of the path (ASCII letters in either case) and, where
// that does not decide, from the file's first bytes and the imaging control
// g_WorkImage. true when the file cannot be opened for reading (after its message
// when showMessage is set; *kind stays 0); false when *kind is set.
// With `contents` (the whole file, already read) the file is not opened again:
// its bytes answer every test. With `control` that control is used instead of
// g_WorkImage, for a caller away from the user-interface thread.
bool DetectImportKind(int* kind, const QString& path, bool showMessage, const QByteArray* contents = nullptr,
    CLead* control = nullptr);

// 4 for a picture the program takes, 7 a video, 8 a sound, 0 anything else (also
// an animated GIF and every file the control cannot read). Replaces the control's
// file information. With `contents` the file's bytes are examined instead of
// the file.
int GetImageFileKind(CLead* control, const QString& path, const QByteArray* contents = nullptr);

// Fills the record of a new item: number 0, the extension, the item type of the
// kind (a kind outside the table leaves ItemType as it was), the date now to the
// second, the login name as creator, no folder, page or analysis values. The title
// is left for the caller.
void InitImportItemData(ItemData* item, int kind, const QString& extension);
