#pragma once
// The program's private clipboard format "TVCkVProCBFormat": item references
// carried between the data pane, the album tree and the application bar (copy,
// paste, drag and drop), and the choice of format a paste takes.
//
// The block is a record count (signed 32-bit, little-endian) followed by that
// many records of 1060 bytes; texts are CP932, each NUL-terminated inside its
// field. It comes from outside the program's control (any process may put data
// on the clipboard), so the reader checks the count against the block's size,
// every field's terminator, the album kind and every name before a record is
// handed on.
#include <QByteArray>
#include <QList>
#include <QString>

class QMimeData;

// Shell file list format number, as a paste reports it.
constexpr unsigned CF_HDROP = 15;

constexpr qsizetype kClipboardHeaderBytes = 4;
constexpr qsizetype kClipboardRecordBytes = 1060;
constexpr qsizetype kClipboardTextField = 261;

// One record: an item of an album's folder.
struct ClipboardItemRecord {
    qint32 AlbumKind = 0; // 274 local, 290 network, 322 removable
    quint32 MediaSerial = 0; // the volume serial stored in the album's registration
    QString AlbumDir; // folder of the album's database file, no trailing "/"; empty for removable
    QString FolderPath; // the folder's path relative to the album root ("" for the top folder)
    qint32 IsStack = 0; // 1 when the record stands for a stack
    QString Title; // the item's title (a stack: its shown page's)
    QString Ext; // the item's extension (likewise)
};

// The format's name, and the MIME type it travels under through Qt (the form
// Qt uses for a named Windows clipboard format, so the same data works there).
QString PrivateClipboardFormatName();
QString PrivateClipboardMimeType();

// The format number of the private format: registered on the first call and
// kept for the process's lifetime; 0 when the registration fails.
unsigned GetPrivateClipboardFormat();

// The format a paste would take from the clipboard: the private format when it
// is offered, else CF_HDROP when a list of local files is, else 0.
unsigned GetPasteClipboardFormat();
// The same choice for a given data object (a drop); null gives 0.
unsigned GetPasteFormatOf(const QMimeData* data);

// Builds the block for the records in their order. false, with `block` left as
// it was, when an album kind is of none of the three groups or a text does not
// fit in its field.
bool WritePrivateClipboardBlock(const QList<ClipboardItemRecord>& records, QByteArray& block);

// Reads a block. false, with `records` emptied, when the block is shorter than
// its count says, the count is negative, a text is not terminated inside its
// field, an album kind is of none of the three groups, or a folder path, title or
// extension could not name a file inside an album folder.
bool ReadPrivateClipboardBlock(const QByteArray& block, QList<ClipboardItemRecord>& records);
