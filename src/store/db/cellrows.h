#pragma once
// The rows that the cells of an item view need once they come into sight, read
// for many items in one go: the cells of a page appear together, and a query
// per cell costs more than the rows it reads.
#include <QList>

class CdbDatabase;
struct ThumbData;

// The thumbnail rows, bytes included, of the items, in item order; an item
// without a row is left out. false with the database's error text when the
// read fails.
[[nodiscard]] bool ReadThumbnails(CdbDatabase& db, const QList<qint32>& itemNos, QList<ThumbData>& rows);
// Those of the items that have a text row, in item order.
[[nodiscard]] bool ReadItemsWithText(CdbDatabase& db, const QList<qint32>& itemNos, QList<qint32>& withText);
