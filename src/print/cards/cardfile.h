#pragma once
// The card file (".trp"): a design as code page 932 text with CR LF lines, a key,
// tabs, "=" and the value on each line. A design with a text that code page 932
// cannot hold is written in UTF-8 behind a byte-order mark instead, and read so. The writer gives the same
// bytes for the same design every time; the reader takes keys and card lines as substrings of the lines, in
// order, and refuses a file that lacks any of the eleven keys.
#include "platform/fs/regularfile.h"
#include "print/cards/carddesign.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class CardFileStatus {
    Ok,
    WrongExtension, // the name does not end in ".trp"
    Unreadable, // not a regular file, or it cannot be opened
    NotOurs, // a key missing, or another program's name
    OldVersion, // "Vertion" below 100
};

// The file's bytes for the design.
QByteArray CardFileBytes(const CardDesign& design);
// Writes the file through a temporary file renamed into place: on failure the
// file that was there stays whole. False when it could not be written.
bool WriteCardFile(const QString& path, const CardDesign& design);

// Reads the design from the file's bytes, starting from a fresh design. Card
// paths are taken as they stand (LoadCardFile checks them). On a status other
// than Ok, design is untouched.
CardFileStatus ParseCardFile(const QByteArray& bytes, CardDesign* design);

// Reads the file at path into design: the name's extension, the file, the keys
// and the version are checked first, and design stays as it was on any of those
// failures. Then each card path that names no regular file (gone, a folder, a
// device, a pipe) is listed in missing, in card order, and its card left empty.
CardFileStatus LoadCardFile(const QString& path, CardDesign* design, QStringList* missing);

// The message of a refused load ("" for Ok and Unreadable).
QString CardFileMessage(CardFileStatus status);
