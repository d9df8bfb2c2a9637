/*
 * Converts item and folder texts between display and stored form, and copies recordset rows into
 * records. Both directions swap two characters one for one and then cut the result to the buffer,
 * so the byte count changes only by the cut. The row readers do not decode: a caller runs
 * DecodeItemData on the record afterwards. Item texts go another way, as marked UTF-8 bytes with
 * no length limit here.
 */
#include "store/db/storedtext.h"

#include "platform/text/cp932.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/dbrecordsets.h"

namespace {

const QChar kStoredApostrophe(0x01);
const QChar kStoredBar(0x02);

// The longest start of the text that fits a buffer of that size with its
// terminating zero byte, counted in code page 932 bytes; never half a character.
QString fitBuffer(const QString& text, int bufferSize)
{
    // One byte is kept for the terminating zero. With a buffer of 6 the limit is 5: of three
    // two-byte characters the loop takes two, 4 bytes, and stops because the third would make 6.
    const qsizetype limit = bufferSize - 1;
    if (limit <= 0)
        return QString();
    // No character takes more than two bytes.
    if (text.size() * 2 <= limit || cp932::byteLength(text) <= limit)
        return text;
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and taken as one unit, so the cut never leaves half of it.
        const qsizetype len
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const qsizetype bytes = cp932::byteLength(text.mid(i, len));
        if (used + bytes > limit)
            break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

} // namespace

bool FitsDbText(const QString& text, int bufferSize)
{
    // The stored form has as many bytes as the display form.
    return text.size() * 2 <= bufferSize - 1 || cp932::byteLength(text) <= bufferSize - 1;
}

QString EncodeDbText(const QString& text, int bufferSize)
{
    QString stored = text;
    stored.replace(QLatin1Char('\''), kStoredApostrophe);
    stored.replace(QLatin1Char('|'), kStoredBar);
    return fitBuffer(stored, bufferSize);
}

QString DecodeDbText(const QString& text, int bufferSize)
{
    QString shown = text;
    shown.replace(kStoredApostrophe, QLatin1Char('\''));
    shown.replace(kStoredBar, QLatin1Char('|'));
    return fitBuffer(shown, bufferSize);
}

void EncodeFolderData(const FolderData& source, FolderData& target)
{
    target.AssignRow(source);
    target.Label = EncodeDbText(source.Label);
    target.Path = EncodeDbText(source.Path);
}

void DecodeFolderData(FolderData& data)
{
    data.Label = DecodeDbText(data.Label);
    data.Path = DecodeDbText(data.Path);
}

void EncodeItemData(const ItemData& source, ItemData& target)
{
    // The whole-record assignment below overwrites the page count, so target's own is saved first
    // and put back.
    const qint32 pageCount = target.PageCount;
    target = source;
    target.PageCount = pageCount;
    target.Title = EncodeDbText(source.Title);
    target.Ext = EncodeDbText(source.Ext);
    target.Creator = EncodeDbText(source.Creator);
    target.Comment = EncodeDbText(source.Comment);
}

void DecodeItemData(ItemData& data)
{
    data.Title = DecodeDbText(data.Title);
    data.Ext = DecodeDbText(data.Ext);
    data.Creator = DecodeDbText(data.Creator);
    data.Comment = DecodeDbText(data.Comment);
}

namespace {

// The item columns common to the three item recordsets.
template <class Recordset> void readItemColumns(const Recordset& rs, ItemData& item)
{
    item.ItemNo = rs.m_ItemNo;
    item.FolderNo = rs.m_FolderNo;
    item.MotherItemNo = rs.m_MotherItemNo;
    item.PageNo = rs.m_PageNo;
    item.Title = rs.m_Title;
    item.ItemType = rs.m_ItemType;
    item.Ext = rs.m_Ext;
    item.ItemDateTime = rs.m_ItemDateTime;
    item.Creator = rs.m_Creator;
    item.Comment = rs.m_Comment;
    item.ExtFlag = quint32(rs.m_ExtFlag);
    // The row has no page count; zero clears what a reused record held from an earlier row.
    item.PageCount = 0;
}

} // namespace

namespace dbrows {

namespace {
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
}

QByteArray ItemTextBytes(const QString& text)
{
    // "A" becomes the three mark bytes, 0x41 and a zero. ItemTextFromBytes needs the mark to tell
    // this form from code page 932.
    return kUtf8Mark + text.toUtf8() + '\0';
}

QString ItemTextFromBytes(const QByteArray& bytes)
{
    // Bytes without a zero are taken whole. The mark then picks the decoder, so unmarked rows
    // still read as code page 932.
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray text = zero < 0 ? bytes : bytes.left(zero);
    if (text.startsWith(kUtf8Mark))
        return QString::fromUtf8(text.mid(kUtf8Mark.size()));
    return cp932::decode(text);
}

} // namespace dbrows

void ReadItemRecord(const CdbItemRecordset& rs, ItemData& item)
{
    readItemColumns(rs, item);
    item.TebureLen = rs.m_TebureLen;
    item.TebureAngle = rs.m_TebureAngle;
    item.PinbokeRadius = rs.m_PinbokeRadius;
}

void ReadItemThumbRecord(const CdbItemJoin3Recordset& rs, ItemData& item, ThumbData& thumb)
{
    readItemColumns(rs, item);
    item.TebureLen = rs.m_TebureLen;
    item.TebureAngle = rs.m_TebureAngle;
    item.PinbokeRadius = rs.m_PinbokeRadius;
    // A null number from the join means that the item has no thumbnail row.
    if (rs.IsFieldNull(&rs.m_ThumbItemNo)) {
        thumb.ItemNo = -1;
        thumb.ThumbSizeX = 0;
        thumb.ThumbSizeY = 0;
    } else {
        thumb.ItemNo = item.ItemNo;
        thumb.ThumbDateTime = rs.m_ThumbDateTime;
        thumb.ThumbSizeX = rs.m_ThumbSizeX;
        thumb.ThumbSizeY = rs.m_ThumbSizeY;
    }
    thumb.ThumbData.clear();
}

void ReadItemTextRecord(const CdbItemTextRecordset& rs, ItemData& item, ItemTextData& text)
{
    readItemColumns(rs, item);
    if (rs.IsFieldNull(&rs.m_TextItemNo)) {
        // Date and text still hold the previous row's values if the record is reused, so callers
        // must check for -1 before using them.
        text.ItemNo = -1;
        return;
    }
    text.ItemNo = item.ItemNo;
    text.TextDateTime = rs.m_TextDateTime;
    text.Text = dbrows::ItemTextFromBytes(rs.m_TextData);
}
