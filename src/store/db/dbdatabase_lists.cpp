// The item list views: one list of displayed entries per folder, search result,
// stack or filter. The folder and search views read three result sets once and
// merge them (entries, the pages the stacks show, the stack sizes) instead of
// querying each stack; the thumbnail bytes are read only when asked for.
#include "platform/dao/daoquery.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/dbviewrows.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace {

// Every entry of a list: the item's row with the header of its thumbnail row and
// its position row, read in the one pass (the first position row, as a lookup
// of the item's position finds it). The columns are read by their place in this
// list (see Column). The header comes from the thumbnail header index where the
// album has it, without a visit to the row that holds the bytes; an item with
// two thumbnail rows is listed with each (see readEntries).
const QString kItemColumns = QStringLiteral(
    "SELECT ItemMST.ItemNo, ItemMST.FolderNo, ItemMST.MotherItemNo, ItemMST.PageNo, ItemMST.Title, "
    "ItemMST.ItemType, ItemMST.Ext, ItemMST.ItemDateTime, ItemMST.Creator, ItemMST.Comment, ItemMST.ExtFlag, "
    "ItemMST.TebureLen, ItemMST.TebureAngle, ItemMST.PinbokeRadius, ");
const QString kItemThumbColumns = kItemColumns
    + QStringLiteral("ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, ThumbMST.ThumbSizeY, ");
const QString kThumbRowColumn = QStringLiteral(", ThumbMST.rowid AS ThumbRow");
const QString kEntryColumns = kItemThumbColumns
    + QStringLiteral("ThumbPos.ItemNo AS PosItemNo, ThumbPos.ThumbPosX, ThumbPos.ThumbPosY")
    + kThumbRowColumn;
enum Column : int {
    cItemNo,
    cFolderNo,
    cMotherItemNo,
    cPageNo,
    cTitle,
    cItemType,
    cExt,
    cItemDateTime,
    cCreator,
    cComment,
    cExtFlag,
    cTebureLen,
    cTebureAngle,
    cPinbokeRadius,
    cThumbItemNo,
    cThumbDateTime,
    cThumbSizeX,
    cThumbSizeY,
    cPosItemNo,
    cPosX,
    cPosY,
    cThumbRow,
    cThumbData,
};
const QString kEntryTables
    = QStringLiteral(" FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
                     "LEFT JOIN ThumbPos ON ThumbPos.rowid = (SELECT MIN(rowid) FROM ThumbPos AS pos2 "
                     "WHERE pos2.ItemNo = ItemMST.ItemNo) ");
const QString kEntrySelect = kEntryColumns + kEntryTables;
// The entries of a folder without their position rows, in the same columns (the
// position ones null), for a list whose positions are read apart (see
// readFolderPositions).
const QString kFolderEntryColumns
    = kItemThumbColumns + QStringLiteral("NULL AS PosItemNo, NULL, NULL") + kThumbRowColumn;
// The same without the thumbnail header either, read apart too (see
// readFolderThumbs) when the bytes are not asked for.
const QString kFolderItemColumns = kItemColumns
    + QStringLiteral("NULL, NULL, NULL, NULL, NULL AS PosItemNo, NULL, NULL, NULL AS ThumbRow FROM ItemMST ");
// The thumbnail headers of the numbers from one to another, from the header
// index where the album has it; an item's rows in any order (see
// readFolderThumbs). And those of a folder's entries, found item by item.
const QString kThumbsInRange = QStringLiteral(
    "SELECT ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, rowid FROM ThumbMST WHERE ItemNo BETWEEN ? AND ? "
    "ORDER BY ItemNo");
const QString kFolderThumbs = QStringLiteral(
    "SELECT ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, ThumbMST.ThumbSizeY, "
    "ThumbMST.rowid "
    "FROM ItemMST CROSS JOIN ThumbMST ON ThumbMST.ItemNo = ItemMST.ItemNo WHERE ItemMST.FolderNo = ? AND "
    "ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo");
const QString kFolderEntryTables
    = QStringLiteral(" FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo ");
const QString kFolderEntryWhere
    = QStringLiteral("WHERE ItemMST.FolderNo = ? AND ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo");
// The position rows of the numbers from one to another, each item's in the
// order of its rows: one walk of the position index, where a look-up for each
// entry would search the index and then the table once an item.
const QString kPositionsInRange = QStringLiteral(
    "SELECT ItemNo, ThumbPosX, ThumbPosY FROM ThumbPos WHERE ItemNo BETWEEN ? AND ? ORDER BY ItemNo, rowid");
// The position rows of a folder's entries, found item by item: for a folder
// whose numbers lie far apart, where the rows between them belong to others.
const QString kFolderPositions = QStringLiteral(
    "SELECT ThumbPos.ItemNo, ThumbPos.ThumbPosX, ThumbPos.ThumbPosY FROM ItemMST CROSS JOIN ThumbPos ON "
    "ThumbPos.ItemNo = ItemMST.ItemNo WHERE ItemMST.FolderNo = ? AND ItemMST.MotherItemNo = 0 "
    "ORDER BY ThumbPos.ItemNo, ThumbPos.rowid");
// The walk of the numbers' range (of the position or thumbnail rows) is taken
// while it holds at most this many numbers for each entry.
constexpr qint64 kRangePerEntry = 2;
// The same with the thumbnail's bytes, for a list that draws every cell.
const QString kThumbDataColumn = QStringLiteral(", ThumbMST.ThumbData");
const QString kEntryWithDataSelect = kEntryColumns + kThumbDataColumn + kEntryTables;
// The pages that the stacks of a list show: the page rows of each stack ("asked",
// its number and the page it shows), each stack finding its pages through the
// index of the stacks' pages. In the order of the stacks, a page of two rows
// (or of two thumbnail rows) in the order of its rows.
const QString kShownPageTables
    = QStringLiteral(" FROM asked CROSS JOIN ItemMST ON ItemMST.MotherItemNo = asked.stackNo AND "
                     "ItemMST.PageNo = asked.pageNo "
                     "LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
                     "LEFT JOIN ThumbPos ON ThumbPos.rowid = (SELECT MIN(rowid) FROM ThumbPos AS pos2 "
                     "WHERE pos2.ItemNo = ItemMST.ItemNo) ");
const QString kShownPageOrder
    = QStringLiteral(" ORDER BY ItemMST.MotherItemNo, ItemMST.ItemNo, ThumbMST.rowid");
// The number of pages of each stack and the largest of their thumbnail sizes.
const QString kStackSizeSelect = QStringLiteral(
    "SELECT ItemMST.MotherItemNo AS ItemNo, Count(ItemMST.FolderNo) AS Count, MAX(ThumbSizeX) AS X, "
    "MAX(ThumbSizeY) AS Y FROM asked CROSS JOIN ItemMST ON ItemMST.MotherItemNo = asked.stackNo "
    "LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo ");
const QString kStackSizeTail = QStringLiteral(" GROUP BY ItemMST.MotherItemNo ORDER BY ItemMST.MotherItemNo");
// Stacks asked about in one statement; a longer list is read in turns, as the
// engine binds a bounded number of parameters to one statement.
constexpr size_t kStacksPerStatement = 250;
// Item numbers asked about in one statement, for the same reason.
constexpr size_t kNumbersPerStatement = 500;
const QString kHitItems = QStringLiteral("SELECT ItemNo FROM SearchHit");

[[noreturn]] void throwNotOpen()
{
    throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("データベースが開かれていません。"));
}

// The rows of an entry query, each column read once into its record; the item
// in display form.
std::deque<CdbViewRows::Entry> readEntries(
    CDaoDatabase& db, const QString& sql, const DaoParams& params, bool withThumbData)
{
    std::deque<CdbViewRows::Entry> rows;
    CDaoQuery q(db, sql, params);
    while (q.Step()) {
        CdbViewRows::Entry& e = rows.emplace_back();
        ItemData& item = e.item;
        item.ItemNo = q.Long(cItemNo);
        item.FolderNo = q.Long(cFolderNo);
        item.MotherItemNo = q.Long(cMotherItemNo);
        item.PageNo = q.Long(cPageNo);
        item.Title = q.Text(cTitle);
        item.ItemType = q.Long(cItemType);
        item.Ext = q.Text(cExt);
        item.ItemDateTime = q.Date(cItemDateTime);
        item.Creator = q.Text(cCreator);
        item.Comment = q.Text(cComment);
        item.ExtFlag = quint32(q.Long(cExtFlag));
        item.TebureLen = q.Single(cTebureLen);
        item.TebureAngle = q.Single(cTebureAngle);
        item.PinbokeRadius = q.Single(cPinbokeRadius);
        item.PageCount = 0;
        DecodeItemData(item);
        e.hasThumb = !q.IsNull(cThumbItemNo);
        if (e.hasThumb) {
            e.thumbDate = q.Date(cThumbDateTime);
            e.thumbSizeX = q.Long(cThumbSizeX);
            e.thumbSizeY = q.Long(cThumbSizeY);
            if (withThumbData)
                e.thumbData = q.Binary(cThumbData);
        }
        e.hasPos = !q.IsNull(cPosItemNo);
        if (e.hasPos) {
            e.posX = q.Long(cPosX);
            e.posY = q.Long(cPosY);
        }
        // An item with two thumbnail rows is listed once with each, in the order
        // of the rows: the header index would give them in the order of their
        // dates and sizes.
        if (e.hasThumb) {
            e.thumbRow = q.Int64(cThumbRow);
            for (auto at = rows.end() - 1; at != rows.begin(); --at) {
                const auto before = at - 1;
                if (before->item.ItemNo != at->item.ItemNo || before->thumbRow < at->thumbRow)
                    break;
                std::swap(*before, *at);
            }
        }
    }
    return rows;
}

// The rows of a folder's entries (not empty, in the order of their numbers) by
// number: one walk of the numbers' range (inRange, taking the lowest and the
// highest) while it holds at most kRangePerEntry numbers for each entry, else a
// join from the folder's items (ofFolder, taking the folder), so that a folder
// whose numbers lie far apart never reads the rows of others between them.
CDaoQuery queryFolderRows(CDaoDatabase& db, const std::deque<CdbViewRows::Entry>& entries, qint32 folderNo,
    const QString& inRange, const QString& ofFolder)
{
    const qint32 low = entries.front().item.ItemNo;
    const qint32 high = entries.back().item.ItemNo;
    if (qint64(high) - qint64(low) + 1 <= kRangePerEntry * qint64(entries.size()))
        return CDaoQuery(db, inRange, DaoParams{low, high});
    return CDaoQuery(db, ofFolder, DaoParams{folderNo});
}

// The first position row of each of a folder's entries (read without them, in
// the order of their numbers), as the per-entry look-up of the other lists
// finds it.
void readFolderPositions(CDaoDatabase& db, std::deque<CdbViewRows::Entry>& entries, qint32 folderNo)
{
    if (entries.empty())
        return;
    CDaoQuery q = queryFolderRows(db, entries, folderNo, kPositionsInRange, kFolderPositions);
    // Both in the order of the numbers: the first row of an entry's number is
    // its position, the rows of numbers that are no entry are passed over.
    auto at = entries.begin();
    bool row = q.Step();
    while (row && at != entries.end()) {
        const qint32 no = q.Long(0);
        if (no < at->item.ItemNo) {
            row = q.Step();
        } else if (no > at->item.ItemNo) {
            ++at;
        } else {
            // An item listed twice (two thumbnail rows) has the one position.
            const qint32 x = q.Long(1);
            const qint32 y = q.Long(2);
            for (; at != entries.end() && at->item.ItemNo == no; ++at) {
                at->hasPos = true;
                at->posX = x;
                at->posY = y;
            }
        }
    }
}

// The header of each thumbnail row of a folder's entries (read without them, one
// entry an item, in the order of their numbers): an item with two rows is
// listed once with each, in the order of the rows, as the joined read lists it.
void readFolderThumbs(CDaoDatabase& db, std::deque<CdbViewRows::Entry>& entries, qint32 folderNo)
{
    if (entries.empty())
        return;
    CDaoQuery q = queryFolderRows(db, entries, folderNo, kThumbsInRange, kFolderThumbs);
    struct Header {
        COleDateTime date;
        qint32 x, y;
        qint64 row;
    };
    std::deque<CdbViewRows::Entry> listed;
    std::vector<Header> rows;
    bool row = q.Step();
    for (CdbViewRows::Entry& e : entries) {
        const qint32 no = e.item.ItemNo;
        while (row && q.Long(0) < no)
            row = q.Step();
        rows.clear();
        for (; row && q.Long(0) == no; row = q.Step())
            rows.push_back({q.Date(1), q.Long(2), q.Long(3), q.Int64(4)});
        if (rows.size() > 1)
            std::sort(
                rows.begin(), rows.end(), [](const Header& a, const Header& b) { return a.row < b.row; });
        for (size_t i = 0; i < rows.size(); ++i) {
            CdbViewRows::Entry& with
                = i + 1 < rows.size() ? listed.emplace_back(e) : listed.emplace_back(std::move(e));
            with.hasThumb = true;
            with.thumbDate = rows[i].date;
            with.thumbSizeX = rows[i].x;
            with.thumbSizeY = rows[i].y;
            with.thumbRow = rows[i].row;
        }
        if (rows.empty())
            listed.emplace_back(std::move(e));
    }
    entries = std::move(listed);
}

std::vector<CdbViewRows::StackSize> readStackSizes(
    CDaoDatabase& db, const QString& sql, const DaoParams& params)
{
    std::vector<CdbViewRows::StackSize> rows;
    CDaoQuery q(db, sql, params);
    while (q.Step())
        rows.push_back({q.Long(0), q.Long(1), q.Long(2), q.Long(3)});
    return rows;
}

// The pages the stacks among the entries show and the stacks' sizes, for a list
// whose stacks count only their pages that meet pageTest ("AND ..." on
// ItemMST, its "?" taking params). A stack listed twice is asked about once, so
// that its second entry finds no row, as it would in lists of every stack.
void readStacks(CDaoDatabase& db, CdbViewRows& rows, const QString& pageTest, const DaoParams& params)
{
    std::vector<std::pair<qint32, qint32>> stacks;
    for (const CdbViewRows::Entry& e : rows.m_entries)
        if (e.item.ItemType == IT_STACK)
            stacks.emplace_back(e.item.ItemNo, e.item.PageNo);
    std::sort(stacks.begin(), stacks.end());
    stacks.erase(std::unique(stacks.begin(), stacks.end(),
                     [](const auto& a, const auto& b) { return a.first == b.first; }),
        stacks.end());
    const QString select = rows.m_withThumbData ? kEntryColumns + kThumbDataColumn : kEntryColumns;
    for (size_t from = 0; from < stacks.size(); from += kStacksPerStatement) {
        const size_t count = std::min(kStacksPerStatement, stacks.size() - from);
        QString asked = QStringLiteral("WITH asked(stackNo, pageNo) AS (VALUES ");
        DaoParams bound;
        bound.reserve(qsizetype(count * 2) + params.size());
        for (size_t i = from; i < from + count; ++i) {
            asked += i > from ? QStringLiteral(", (?, ?)") : QStringLiteral("(?, ?)");
            bound << COleVariant(stacks[i].first) << COleVariant(stacks[i].second);
        }
        asked += QStringLiteral(") ");
        bound << params;
        // The turns take the stacks in their order, so the rows stay in it.
        std::deque<CdbViewRows::Entry> pages = readEntries(db,
            asked + select + kShownPageTables + QStringLiteral("WHERE 1 ") + pageTest + kShownPageOrder,
            bound, rows.m_withThumbData);
        std::move(pages.begin(), pages.end(), std::back_inserter(rows.m_pages));
        std::vector<CdbViewRows::StackSize> sizes = readStackSizes(
            db, asked + kStackSizeSelect + QStringLiteral("WHERE 1 ") + pageTest + kStackSizeTail, bound);
        rows.m_sizes.insert(rows.m_sizes.end(), sizes.begin(), sizes.end());
    }
}

// The header of the entry's thumbnail row into thumb: ItemNo -1 and 0 x 0 when it
// has none (the date then left as it was); the bytes when the view read them.
void takeThumb(CdbViewRows::Entry& e, ThumbData& thumb)
{
    if (e.hasThumb) {
        thumb.ItemNo = e.item.ItemNo;
        thumb.ThumbDateTime = e.thumbDate;
        thumb.ThumbSizeX = e.thumbSizeX;
        thumb.ThumbSizeY = e.thumbSizeY;
    } else {
        thumb.ItemNo = -1;
        thumb.ThumbSizeX = 0;
        thumb.ThumbSizeY = 0;
    }
    thumb.ThumbData = std::move(e.thumbData);
}

} // namespace

bool CdbDatabase::openView(const std::function<bool(CdbViewRows&)>& read, bool withThumbData)
{
    return Guarded([&] {
        if (!m_pView)
            throwNotOpen();
        if (m_pView->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        // Read whole before the view counts as open: a read that fails leaves
        // it closed, and the next First may run.
        CdbViewRows rows;
        rows.m_withThumbData = withThumbData;
        if (!read(rows))
            return false;
        rows.m_open = true;
        *m_pView = std::move(rows);
        return true;
    });
}

bool CdbDatabase::FirstFolderView(qint32 folderNo, bool withThumbData)
{
    return openView(
        [&](CdbViewRows& rows) {
            const DaoParams folder{folderNo};
            if (withThumbData) {
                rows.m_entries = readEntries(*this,
                    kFolderEntryColumns + kThumbDataColumn + kFolderEntryTables + kFolderEntryWhere, folder,
                    true);
            } else {
                rows.m_entries = readEntries(*this, kFolderItemColumns + kFolderEntryWhere, folder, false);
                readFolderThumbs(*this, rows.m_entries, folderNo);
            }
            readFolderPositions(*this, rows.m_entries, folderNo);
            // A stack counts and shows the pages that lie in the folder.
            readStacks(*this, rows, QStringLiteral("AND ItemMST.FolderNo = ?"), folder);
            return true;
        },
        withThumbData);
}

bool CdbDatabase::FirstFolderViewOf(qint32 folderNo, std::span<const qint32> numbers)
{
    return openView(
        [&](CdbViewRows& rows) {
            // Read in turns, as the engine binds a bounded number of
            // parameters to one statement; then put in the order asked.
            std::deque<CdbViewRows::Entry> read;
            for (size_t from = 0; from < numbers.size(); from += kNumbersPerStatement) {
                const size_t count = std::min(kNumbersPerStatement, numbers.size() - from);
                QString list;
                list.reserve(qsizetype(count) * 2);
                DaoParams bound{folderNo};
                bound.reserve(qsizetype(count) + 1);
                for (size_t i = from; i < from + count; ++i) {
                    list += i > from ? QStringLiteral(",?") : QStringLiteral("?");
                    bound << COleVariant(numbers[i]);
                }
                std::deque<CdbViewRows::Entry> part = readEntries(*this,
                    kEntrySelect
                        + QStringLiteral("WHERE ItemMST.FolderNo = ? AND ItemMST.MotherItemNo = 0 AND "
                                         "ItemMST.ItemNo IN (")
                        + list + QStringLiteral(") ORDER BY ItemMST.ItemNo"),
                    bound, false);
                std::move(part.begin(), part.end(), std::back_inserter(read));
            }
            std::unordered_map<qint32, size_t> place;
            place.reserve(numbers.size());
            for (size_t i = 0; i < numbers.size(); ++i)
                place.emplace(numbers[i], i);
            // An item with two thumbnail rows keeps its two entries in the
            // order of the rows.
            std::stable_sort(read.begin(), read.end(),
                [&](const auto& a, const auto& b) { return place[a.item.ItemNo] < place[b.item.ItemNo]; });
            rows.m_entries = std::move(read);
            readStacks(*this, rows, QStringLiteral("AND ItemMST.FolderNo = ?"), DaoParams{folderNo});
            return true;
        },
        false);
}

bool CdbDatabase::FirstSearchView()
{
    return openView(
        [&](CdbViewRows& rows) {
            // A page that is a hit is no entry of its own: the search puts the
            // stacks of hit pages into the hit table.
            rows.m_entries = readEntries(*this,
                kEntrySelect + QStringLiteral("WHERE ItemMST.ItemNo IN(") + kHitItems
                    + QStringLiteral(") AND ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo"),
                {}, false);
            readStacks(*this, rows, QString(), {});
            return true;
        },
        false);
}

bool CdbDatabase::FirstStackView(qint32 stackNo)
{
    return openView(
        [&](CdbViewRows& rows) {
            rows.m_entries = readEntries(*this,
                kEntrySelect
                    + QStringLiteral(
                        "WHERE ItemMST.MotherItemNo = ? ORDER BY ItemMST.PageNo, ItemMST.ItemNo"),
                DaoParams{stackNo}, false);
            return true;
        },
        false);
}

bool CdbDatabase::FirstFilterView(const ItemFilterData& filter)
{
    return openView(
        [&](CdbViewRows& rows) {
            QString condition;
            DaoParams params{qint32(IT_STACK)};
            if (!dbrows::FilterCondition(filter, &condition, &params))
                return false;
            // The terms are bracketed, so that every one of them stays behind the
            // test that leaves the stacks out.
            rows.m_entries = readEntries(*this,
                kEntrySelect + QStringLiteral("WHERE ItemMST.ItemType <> ? AND (") + condition
                    + QStringLiteral(") ORDER BY ItemMST.ItemNo"),
                params, false);
            return true;
        },
        false);
}

bool CdbDatabase::NextViewItem(ItemData& item, ThumbData& thumb, bool& hasThumb, ThumbPosData& pos,
    bool& hasPos, ItemData& page, ThumbData& pageThumb, bool& hasPageThumb, bool& atEnd)
{
    return Guarded([&] {
        if (!m_pView || !m_pView->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        CdbViewRows& view = *m_pView;
        if (view.m_nextEntry >= view.m_entries.size()) {
            item.ItemNo = 0;
            atEnd = true;
            DecodeItemData(item);
            return true;
        }

        // Each entry is handed out once: its record moves to the caller.
        CdbViewRows::Entry& entry = view.m_entries[view.m_nextEntry++];
        item = std::move(entry.item);
        takeThumb(entry, thumb);
        hasThumb = entry.hasThumb;
        pos.ItemNo = item.ItemNo;
        hasPos = entry.hasPos;
        if (hasPos) {
            pos.ThumbPosX = entry.posX;
            pos.ThumbPosY = entry.posY;
        }

        if (item.ItemType == IT_STACK) {
            const qint32 stackNo = item.ItemNo;

            const std::vector<CdbViewRows::StackSize>& sizes = view.m_sizes;
            size_t& nextSize = view.m_nextSize;
            while (nextSize < sizes.size() && sizes[nextSize].stackNo < stackNo)
                ++nextSize;
            if (nextSize < sizes.size() && sizes[nextSize].stackNo == stackNo) {
                const CdbViewRows::StackSize& size = sizes[nextSize++];
                thumb.ItemNo = stackNo;
                thumb.ThumbSizeX = size.x;
                thumb.ThumbSizeY = size.y;
                item.PageCount = size.count;
            } else {
                item.PageCount = CountStackPages(stackNo);
                qint32 cx = 0;
                qint32 cy = 0;
                if (!GetStackThumbSize(stackNo, cx, cy))
                    return false;
                thumb.ThumbSizeX = cx;
                thumb.ThumbSizeY = cy;
            }

            std::deque<CdbViewRows::Entry>& pages = view.m_pages;
            size_t& nextPage = view.m_nextPage;
            while (nextPage < pages.size() && pages[nextPage].item.MotherItemNo < stackNo)
                ++nextPage;
            if (nextPage < pages.size() && pages[nextPage].item.MotherItemNo == stackNo) {
                CdbViewRows::Entry& shown = pages[nextPage++];
                page = std::move(shown.item);
                takeThumb(shown, pageThumb);
                hasPageThumb = shown.hasThumb;
            } else {
                // A stack whose shown page has no row comes without that page;
                // its false carries no failure then, and a real one has left its
                // text.
                if (view.m_withThumbData)
                    (void)GetStackPageThumb(stackNo, item.PageNo, page, pageThumb, hasPageThumb);
                else
                    (void)GetStackPageView(stackNo, item.PageNo, page, pageThumb, hasPageThumb);
            }
        }

        atEnd = false;
        return true;
    });
}

bool CdbDatabase::EndView()
{
    return Guarded([&] {
        if (!m_pView || !m_pView->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        m_pView->Close();
        return true;
    });
}

bool CdbDatabase::GetStackPageView(
    qint32 stackNo, qint32 pageNo, ItemData& page, ThumbData& thumb, bool& hasThumb)
{
    return Guarded([&] {
        CdbItemJoin3Recordset rs(this);
        rs.Open(dbOpenSnapshot,
            // The first page row and its first thumbnail row, whichever index
            // the engine takes.
            kEntrySelect
                + QStringLiteral("WHERE ItemMST.MotherItemNo = ? AND ItemMST.PageNo = ? ORDER BY "
                                 "ItemMST.ItemNo, ThumbMST.rowid"),
            DaoParams{stackNo, pageNo}, dbReadOnly);
        if (rs.IsEOF())
            return false;
        ReadItemThumbRecord(rs, page, thumb);
        hasThumb = thumb.ItemNo != -1;
        DecodeItemData(page);
        return true;
    });
}

bool CdbDatabase::GetStackPageThumb(
    qint32 stackNo, qint32 pageNo, ItemData& page, ThumbData& thumb, bool& hasThumb)
{
    // A page that is not there leaves the outputs alone and is reported: reading
    // the thumbnail for whatever number the record held before would hand the
    // caller another item's picture as this page's.
    ItemData found = page;
    if (!GetStackPage(stackNo, pageNo, found))
        return false;
    page = found;
    thumb.ItemNo = page.ItemNo;
    hasThumb = false;
    return GetThumbnail(thumb, hasThumb);
}

bool CdbDatabase::GetStackThumbSize(qint32 stackNo, qint32& cx, qint32& cy)
{
    return Guarded([&] {
        CdbXYRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral(
                "SELECT MAX(ThumbSizeX) AS X, MAX(ThumbSizeY) AS Y FROM ItemMST LEFT JOIN ThumbMST "
                "ON ItemMST.ItemNo = ThumbMST.ItemNo WHERE ItemMST.MotherItemNo = ? "
                "GROUP BY ItemMST.MotherItemNo"),
            DaoParams{stackNo}, dbReadOnly);
        if (rs.IsEOF() || rs.IsFieldNull(&rs.m_X)) {
            cx = 0;
            cy = 0;
        } else {
            cx = rs.m_X;
            cy = rs.m_Y;
        }
        return true;
    });
}

namespace dbrows {

bool FilterCondition(const ItemFilterData& filter, QString* condition, DaoParams* params)
{
    QStringList terms;
    switch (filter.mode) {
    case ItemFilterData::Types:
        for (quint32 type : filter.types) {
            terms << QStringLiteral("ItemMST.ItemType = ?");
            *params << COleVariant(qint64(type));
        }
        break;
    case ItemFilterData::Extensions:
        for (const QString& ext : filter.extensions) {
            // An extension names the kind of file whatever the case of its
            // letters ("JPG" from a camera, "jpg" from elsewhere).
            terms << QStringLiteral("ItemMST.Ext = ? COLLATE NOCASE");
            *params << COleVariant(EncodeDbText(ext));
        }
        break;
    case ItemFilterData::Creator:
        terms << QStringLiteral("ItemMST.Creator = ?");
        *params << COleVariant(EncodeDbText(filter.creator));
        break;
    case ItemFilterData::DateRange:
        // A date that is not valid binds as null, which no item's date is between.
        terms << QStringLiteral("ItemMST.ItemDateTime BETWEEN ? AND ?");
        *params << COleVariant(filter.from) << COleVariant(filter.to);
        break;
    default:
        return false;
    }
    if (terms.isEmpty())
        return false;
    *condition = terms.join(QStringLiteral(" OR "));
    return true;
}

} // namespace dbrows
