#pragma once
// Stacks: one made of several items, a page taken out of one, one dissolved
// into its pages, and the order of its pages. The album keeps each change whole
// or not at all; the shown list takes the stack and its pages as entries
// removed, inserted and changed.
#include "browser/operations/itemchanges.h"

#include <QPoint>

namespace itemops {

// The text of a failure to read a stack's pages for their new order.
inline const QString kReorderStackError = QStringLiteral("エラーが発生しました。ReorderStack");

// The pages of the stack in page order, at most count of them; false (and no
// pages) when they cannot be read.
bool ReadStackPages(CdbDatabase& db, qint32 stackNo, int count, std::vector<ItemData>* pages);

// The pages take their new places: order[j] is the old place (from 0) of the
// page that comes at place j, every place once. changed: the stack's row as
// stored now, also in pictureChanged (the page it shows may be another now). An
// order that is no permutation of the pages, or a write the album refuses,
// changes nothing: the stack is in failed.
ItemChanges ReorderStackPages(CdbDatabase& db, qint32 stackNo, const std::vector<int>& order);

// What a new stack is made with.
struct NewStack {
    qint32 folderNo = 0;
    // The title it takes, or "<title>(2)", "(3)" ... when a stack of the folder
    // has that title already.
    QString title;
    // Where its cell stands.
    QPoint place;
    QString creator;
    COleDateTime date;
};

// One stack of the top-level items in their order (a stack among them brings
// its pages and goes). removed: the items; inserted: the stack's row. Fewer
// than two items do nothing; rows the album refuses change nothing (stopped,
// with the items in failed).
ItemChanges MakeStack(CdbDatabase& db, const std::vector<qint32>& itemNos, const NewStack& stack);

// Takes the page the stack shows out of it: changed (and pictureChanged) the
// stack's row, inserted the page as a single item. A stack of two pages is
// dissolved instead, as DissolveStack does. A refused change: the stack in
// failed, nothing changed.
ItemChanges ReleaseStackPage(CdbDatabase& db, qint32 stackNo);

// The stack's pages become single items: removed the stack, inserted its pages
// in page order. A refused change: the stack in failed, nothing changed.
ItemChanges DissolveStack(CdbDatabase& db, qint32 stackNo);

} // namespace itemops
