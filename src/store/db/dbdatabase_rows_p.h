#pragma once
// Statements shared by the members that change folder, item and stack rows. They
// throw the database layer's exceptions and leave transactions to the member
// that calls them; a check that fails comes back as its message.
#include "platform/dao/daodatabase.h"
#include "store/records/records.h"

#include <QString>
#include <optional>

class CdbItemRecordset;

namespace dbrows {

// An item's free text as the bytes of its TextMST row: UTF-8 after a byte-order
// mark, then one zero byte. Older albums keep code page 932 bytes there, which
// never start with that mark (in CP932 it is a rare kanji followed by a
// half-width ｿ); they are read as they are and written anew in UTF-8.
QByteArray ItemTextBytes(const QString& text);
// Either form, up to the first zero byte or the end of the bytes.
QString ItemTextFromBytes(const QByteArray& bytes);

// The view filter's condition on ItemMST rows ("ItemMST.<column>" terms joined
// by OR, to be put in parentheses), its values appended to params. false for a
// filter that names nothing: mode 0, an unknown mode, an empty list. The item
// count and the item list share it, so they always agree.
bool FilterCondition(const ItemFilterData& filter, QString* condition, DaoParams* params);

// No row of a counter column carries a number below 1. A number below 1 would
// turn "the pages of stack n" (MotherItemNo = n) into every top-level item, so
// it names no stack and no item.
inline bool IsRowNumber(qint32 n)
{
    return n > 0;
}

// Deletes every row that hangs off the items whose numbers the sub-query gives
// (thumbnail, position, text and annotation rows). An item's rows go with it,
// so nothing ever lies in those tables for a number that has no item.
// itemNumbers: a query of ItemNo values, its "?" taking params.
void DeleteSideRows(CDaoDatabase& db, const QString& itemNumbers, const DaoParams& params);

// The number of pages of a stack; 0 for a number below 1.
qint32 CountPages(CDaoDatabase& db, qint32 stackNo);

// Adds an item row from a record in stored form with the given folder, mother
// and page number, and returns the number the engine gave it.
qint32 AddItemRow(CDaoDatabase& db, const ItemData& stored, qint32 folderNo, qint32 motherNo, qint32 pageNo);

// Opens the item's row for change (no current row when there is none).
void OpenItemRow(CdbItemRecordset& rs, qint32 itemNo);

// The pages of the stack become top-level items of its folder; the stack row
// and its side rows go. Fails when the number is no stack.
std::optional<QString> DissolveStackRows(CDaoDatabase& db, qint32 stackNo);

// Takes one page out of a stack: the page given by its item number, or, for
// pageItemNo 0, the page the stack shows. The page becomes a top-level item of
// the stack's folder, the pages behind it close the gap and the stack goes on
// showing the same page (or the new last page). A stack of two pages is
// dissolved instead, and dissolved is set.
std::optional<QString> DetachStackPage(CDaoDatabase& db, qint32 stackNo, qint32 pageItemNo, bool& dissolved);

// Messages of the stack members.
QString NoStackMessage(qint32 stackNo);
QString NotPageOfStackMessage(qint32 itemNo);

} // namespace dbrows
