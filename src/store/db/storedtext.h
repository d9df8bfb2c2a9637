#pragma once
// The stored form of the album's texts, and the readers that copy the current
// row of an item recordset into the records.
//
// Stored form: every "'" is the character U+0001 and every "|" the character
// U+0002; the rows of every album rely on it. Texts leave the album store in
// display form, the reverse. Both forms are limited to what a 1024-byte buffer
// holds: at most 1023 bytes in code page 932, cut before a character that would
// not fit whole.
#include "store/records/records.h"

#include <QString>

class CdbItemRecordset;
class CdbItemJoin3Recordset;
class CdbItemTextRecordset;

inline constexpr int kDbTextBufferSize = 1024;

QString EncodeDbText(const QString& text, int bufferSize = kDbTextBufferSize);
// True when the text is stored whole, without being cut to the buffer. A text
// that serves as a key (a folder's path) must fit, or a later lookup by the
// whole text never finds its row.
bool FitsDbText(const QString& text, int bufferSize = kDbTextBufferSize);
QString DecodeDbText(const QString& text, int bufferSize = kDbTextBufferSize);

// target = the row part of source, with Label and Path in stored form; target's
// kind and desktop number stay.
void EncodeFolderData(const FolderData& source, FolderData& target);
// Label and Path into display form, in place.
void DecodeFolderData(FolderData& data);
// target = every field of source but the page count (target keeps its own), with
// Title, Ext, Creator and Comment in stored form.
void EncodeItemData(const ItemData& source, ItemData& target);
// Title, Ext, Creator and Comment into display form, in place.
void DecodeItemData(ItemData& data);

// The readers copy the row as it is stored; callers decode it afterwards.
// The row's fourteen item columns; page count 0.
void ReadItemRecord(const CdbItemRecordset& rs, ItemData& item);
// The item columns, and the header of the item's thumbnail row: ItemNo -1, size
// 0 x 0 and no bytes when the item has none (its date is then left as it was).
// The join never carries the picture bytes, so they are always left empty.
void ReadItemThumbRecord(const CdbItemJoin3Recordset& rs, ItemData& item, ThumbData& thumb);
// The item columns without the three blur values (which stay as they were), and
// the item's text: ItemNo -1 when the item has no text row (the rest left as it
// was), else its date and the text stored up to its first zero byte.
void ReadItemTextRecord(const CdbItemTextRecordset& rs, ItemData& item, ItemTextData& text);
