/*
 * Makes, reorders and takes apart stacks through the album database, and reports each change as
 * rows removed, inserted or changed. The pages are read before the write that takes a stack apart,
 * while the stack can still be asked for them, and their rows are read again afterwards so that
 * the result shows what is stored. ReleaseStackPage hands a stack of two pages to DissolveStack.
 */
#include "browser/operations/stackops.h"

#include "store/db/dbdatabase.h"
#include "store/records/siderows.h"

#include <algorithm>

namespace {

// The rows of the items as stored now; an item that cannot be read is left out.
std::vector<ItemData> RowsOf(CdbDatabase& db, const std::vector<qint32>& itemNos)
{
    std::vector<ItemData> rows;
    // The rows keep the order of the numbers given, so pages listed in page order come out in page
    // order.
    for (const qint32 no : itemNos) {
        ItemData row;
        row.ItemNo = no;
        if (db.GetItem(row))
            rows.push_back(row);
    }
    return rows;
}

std::vector<qint32> NumbersOf(const std::vector<ItemData>& rows)
{
    std::vector<qint32> numbers;
    for (const ItemData& row : rows)
        numbers.push_back(row.ItemNo);
    return numbers;
}

// A single item without a position row is placed by the view; the row is
// what a moved cell later writes to.
void ResetPositions(CdbDatabase& db, const std::vector<ItemData>& rows)
{
    for (const ItemData& row : rows)
        (void)db.SetThumbPos({row.ItemNo, 0, 0}); // without a row it is placed all the same
}

} // namespace

namespace itemops {

bool ReadStackPages(CdbDatabase& db, qint32 stackNo, int count, std::vector<ItemData>* pages)
{
    pages->clear();
    if (!db.FirstStackPage(stackNo))
        return false;
    // Every way out of this loop reaches EndItem. A read error empties the list, so a partial one
    // is never returned; an end before count pages is still a success if at least one was read.
    for (int i = 0; i < count; ++i) {
        ItemData page;
        bool end = false;
        if (!db.NextItem(page, end)) {
            pages->clear();
            break;
        }
        if (end)
            break;
        pages->push_back(page);
    }
    (void)db.EndItem(); // closing a read cursor
    return !pages->empty() || count == 0;
}

ItemChanges ReorderStackPages(CdbDatabase& db, qint32 stackNo, const std::vector<int>& order)
{
    ItemChanges out;
    const int count = int(order.size());
    // new[old place of the page at place j] = j + 1
    std::vector<qint32> newNumbers(size_t(count), 0);
    // 0 marks an old place not yet taken, which works because new numbers start at 1. Since count
    // values in range without a repeat must fill every place, no further check is needed. For
    // example, order {2, 0, 1} gives newNumbers {2, 3, 1}.
    for (int j = 0; j < count; ++j) {
        const int old = order[size_t(j)];
        if (old < 0 || old >= count || newNumbers[size_t(old)] != 0) {
            out.failed.append(stackNo);
            return out;
        }
        newNumbers[size_t(old)] = j + 1;
    }
    ItemData stack;
    stack.ItemNo = stackNo;
    if (count == 0 || !db.ReorderStackPages(stackNo, count, newNumbers.data()) || !db.GetItem(stack)) {
        out.failed.append(stackNo);
        return out;
    }
    out.changed.push_back(stack);
    out.pictureChanged.append(stackNo);
    return out;
}

ItemChanges MakeStack(CdbDatabase& db, const std::vector<qint32>& itemNos, const NewStack& made)
{
    ItemChanges out;
    if (itemNos.size() < 2)
        return out;
    auto refuse = [&] {
        out.stopped = true;
        out.failed = QList<qint32>(itemNos.begin(), itemNos.end());
        return out;
    };
    QString title = made.title;
    // The number is added to the title asked for, not to the last attempt: with "Trip" and
    // "Trip(2)" taken, the third lookup tries "Trip(3)". A lookup that fails refuses the whole
    // change instead of passing for a free title.
    for (int n = 2;; ++n) {
        bool found = false;
        int other = 0;
        if (!db.FindItemByTitle(made.folderNo, title, found, other))
            return refuse();
        if (!found)
            break;
        title = made.title + QStringLiteral("(%1)").arg(n);
    }
    ItemData stack;
    // The position and the reading back below rely on MakeStack putting the new stack's number
    // here.
    stack.ItemNo = 0;
    stack.Title = title;
    stack.ItemType = IT_STACK;
    stack.ItemDateTime = made.date;
    stack.FolderNo = made.folderNo;
    stack.PageNo = 1;
    stack.Creator = made.creator;
    if (!db.MakeStack(itemNos.data(), int(itemNos.size()), stack))
        return refuse();
    // The stack stands where the first of its items stood; losing the row only
    // loses the place.
    (void)db.SetThumbPos({stack.ItemNo, made.place.x(), made.place.y()});
    ItemData row;
    row.ItemNo = stack.ItemNo;
    out.removed = QList<qint32>(itemNos.begin(), itemNos.end());
    // The stack exists by now, so a failed read falls back to the row built above instead of
    // refusing.
    out.inserted.push_back(db.GetItem(row) ? row : stack);
    return out;
}

ItemChanges ReleaseStackPage(CdbDatabase& db, qint32 stackNo)
{
    ItemChanges out;
    ItemData stack;
    stack.ItemNo = stackNo;
    if (!db.GetItem(stack) || stack.ItemType != IT_STACK) {
        out.failed.append(stackNo);
        return out;
    }
    // Taking one page out of two would leave a stack of a single page, so both come out.
    if (stack.PageCount == 2)
        return DissolveStack(db, stackNo);
    ItemData page;
    std::vector<ItemData> pages;
    bool dissolved = false;
    // The order matters: both reads must succeed before RemoveStackPage writes, so a failed read
    // leaves the stack as it was. The full list is used only when the removal reports the stack
    // dissolved.
    if (!db.GetStackPage(stackNo, stack.PageNo, page) || !ReadStackPages(db, stackNo, stack.PageCount, &pages)
        || !db.RemoveStackPage(stackNo, dissolved)) {
        out.failed.append(stackNo);
        return out;
    }
    if (dissolved) {
        // The album dissolved it after all: every page comes out.
        out.removed.append(stackNo);
        out.inserted = RowsOf(db, NumbersOf(pages));
        ResetPositions(db, out.inserted);
        return out;
    }
    const std::vector<ItemData> released = RowsOf(db, {page.ItemNo});
    ResetPositions(db, released);
    // The row in hand dates from before the removal, so it is read again for its present values.
    // If that fails, the released page is still reported.
    if (db.GetItem(stack)) {
        out.changed.push_back(stack);
        out.pictureChanged.append(stackNo);
    }
    out.inserted = released;
    return out;
}

ItemChanges DissolveStack(CdbDatabase& db, qint32 stackNo)
{
    ItemChanges out;
    ItemData stack;
    stack.ItemNo = stackNo;
    std::vector<ItemData> pages;
    // The type test keeps an item that is not a stack from reaching DissolveStack, and the pages
    // are listed before the stack goes.
    if (!db.GetItem(stack) || stack.ItemType != IT_STACK
        || !ReadStackPages(db, stackNo, stack.PageCount, &pages) || !db.DissolveStack(stackNo)) {
        out.failed.append(stackNo);
        return out;
    }
    const std::vector<ItemData> rows = RowsOf(db, NumbersOf(pages));
    ResetPositions(db, rows);
    out.removed.append(stackNo);
    out.inserted = rows;
    return out;
}

} // namespace itemops
