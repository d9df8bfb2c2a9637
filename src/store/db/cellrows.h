#pragma once
// The rows that the cells of an item view need once they come into sight, read
// for many items in one go: the cells of a page appear together, and a query
// per cell costs more than the rows it reads.
#include <QHash>
#include <QList>

class CdbDatabase;
struct ThumbData;

// The thumbnail rows, bytes included, of the items, in item order; an item
// without a row is left out. false with the database's error text when the
// read fails.
[[nodiscard]] bool ReadThumbnails(CdbDatabase& db, const QList<qint32>& itemNos, QList<ThumbData>& rows);
// The page a stack shows, by the stack's number and that page's number.
struct StackPage {
    qint32 stackNo = 0;
    qint32 pageNo = 0;
};
// The thumbnail rows, bytes included, of the pages the stacks show, by stack
// number (each row's ItemNo the page's); a stack whose page or whose page's
// thumbnail row is missing is left out. A stack asked about twice with two
// pages keeps the lower page's.
[[nodiscard]] bool ReadStackPageThumbnails(
    CdbDatabase& db, const QList<StackPage>& stacks, QHash<qint32, ThumbData>& thumbs);
// Those of the items that have a text row, in item order.
[[nodiscard]] bool ReadItemsWithText(CdbDatabase& db, const QList<qint32>& itemNos, QList<qint32>& withText);
