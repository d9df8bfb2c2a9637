// The displayed folder's item list as a model: every change reaches an observer
// with the right indices, and the item-number lookup follows the entries.
#include "store/records/itemptrarray.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<ItemEntry> Entry(qint32 no, const QString& title = QString())
{
    auto e = std::make_unique<ItemEntry>();
    e->Item.ItemNo = no;
    e->Item.Title = title.isEmpty() ? QStringLiteral("t%1").arg(no) : title;
    e->Item.Ext = QStringLiteral("jpg");
    return e;
}

QList<qint32> Numbers(const CItemPtrArray& a)
{
    QList<qint32> out;
    for (qsizetype i = 0; i < a.GetSize(); ++i)
        out << (a.GetAt(i) ? a.GetAt(i)->Item.ItemNo : -1);
    return out;
}

// What one observer saw, as text: "+first-last", "-first-last", "~first-last",
// "reset", "order".
struct Observer {
    explicit Observer(CItemPtrArray& a)
    {
        QObject::connect(&a, &QAbstractItemModel::rowsInserted, &a,
            [this](const QModelIndex&, int f, int l) { seen << QStringLiteral("+%1-%2").arg(f).arg(l); });
        QObject::connect(&a, &QAbstractItemModel::rowsRemoved, &a,
            [this](const QModelIndex&, int f, int l) { seen << QStringLiteral("-%1-%2").arg(f).arg(l); });
        QObject::connect(
            &a, &QAbstractItemModel::dataChanged, &a, [this](const QModelIndex& f, const QModelIndex& l) {
                seen << QStringLiteral("~%1-%2").arg(f.row()).arg(l.row());
            });
        QObject::connect(
            &a, &QAbstractItemModel::modelReset, &a, [this] { seen << QStringLiteral("reset"); });
        QObject::connect(
            &a, &CItemPtrArray::entriesReordered, &a, [this] { seen << QStringLiteral("order"); });
    }
    QStringList seen;
};

} // namespace

TEST(ItemPtrArray, ChangesReachObserversWithTheirIndices)
{
    CItemPtrArray a;
    QAbstractItemModelTester tester(&a, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Observer o(a);

    a.BeginLoad();
    for (qint32 no : {10, 11, 12, 13, 14, 15})
        a.SetAtGrow(a.GetSize(), Entry(no));
    a.EndLoad();
    EXPECT_EQ(o.seen, QStringList{QStringLiteral("reset")}) << "a load is one reset, not an insertion each";
    o.seen.clear();

    a.GetAt(2)->Item.Comment = QStringLiteral("メモ");
    a.EntryChanged(2);
    EXPECT_TRUE(a.ItemChanged(15));
    EXPECT_FALSE(a.ItemChanged(99));
    a.InsertAt(1, Entry(20));
    a.SetAtGrow(a.GetSize(), Entry(21));
    // Indices 0, 2, 3 and 5 of 10 20 11 12 13 14 15 21: two runs, the last first.
    a.RemoveIndices({5, 0, 3, 2, 2, 42, -1});
    EXPECT_EQ(o.seen,
        (QStringList{QStringLiteral("~2-2"), QStringLiteral("~5-5"), QStringLiteral("+1-1"),
            QStringLiteral("+7-7"), QStringLiteral("-5-5"), QStringLiteral("-2-3"), QStringLiteral("-0-0")}));
    EXPECT_EQ(Numbers(a), (QList<qint32>{20, 13, 15, 21}));
    EXPECT_EQ(a.index(1).data(CItemPtrArray::ItemNoRole).toInt(), 13);
    EXPECT_EQ(a.index(0).data().toString(), QStringLiteral("t20.jpg"));

    o.seen.clear();
    EXPECT_FALSE(a.Reorder({0, 0, 1, 2})) << "not a permutation";
    EXPECT_FALSE(a.Reorder({0, 1})) << "not every entry";
    EXPECT_TRUE(a.Reorder({3, 2, 1, 0}));
    EXPECT_EQ(Numbers(a), (QList<qint32>{21, 15, 13, 20}));
    a.RemoveAll();
    EXPECT_EQ(o.seen, (QStringList{QStringLiteral("order"), QStringLiteral("reset")}));
}

TEST(ItemPtrArray, ItemNumberLookupFollowsRemovalsInsertionsAndOrder)
{
    CItemPtrArray a;
    for (qint32 no = 1; no <= 2000; ++no)
        a.SetAtGrow(a.GetSize(), Entry(no));
    EXPECT_EQ(a.IndexOfItemNo(1500), 1499);
    std::vector<int> gone;
    for (int i = 0; i < 2000; i += 40)
        gone.push_back(i);
    a.RemoveIndices(gone);
    ASSERT_EQ(a.GetSize(), 1950);
    EXPECT_EQ(a.IndexOfItemNo(1), -1) << "removed";
    EXPECT_EQ(a.IndexOfItemNo(2), 0);
    EXPECT_EQ(a.IndexOfItemNo(1500), 1499 - 38);
    a.InsertAt(0, Entry(5000));
    EXPECT_EQ(a.IndexOfItemNo(2), 1);
    EXPECT_EQ(a.IndexOfItemNo(5000), 0);
    // An entry renumbered in place without a word is found all the same.
    a.GetAt(3)->Item.ItemNo = 7000;
    EXPECT_EQ(a.IndexOfItemNo(7000), 3);
    EXPECT_EQ(a.IndicesOfItemNos({5000, 42424, 7000}), (std::vector<int>{0, 3}));
    // A number shown twice maps to its first entry.
    a.SetAtGrow(a.GetSize(), Entry(2));
    EXPECT_EQ(a.IndexOfItemNo(2), 1);
    EXPECT_EQ(a.IndexOfItemNo(0), -1);
}

TEST(ItemPtrArray, PersistentIndicesFollowAReorder)
{
    CItemPtrArray a;
    for (qint32 no : {1, 2, 3})
        a.SetAtGrow(a.GetSize(), Entry(no));
    const QPersistentModelIndex first(a.index(0));
    QSignalSpy layout(&a, &QAbstractItemModel::layoutChanged);
    ASSERT_TRUE(a.Reorder({2, 0, 1}));
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(first.row(), 1);
    EXPECT_EQ(first.data(CItemPtrArray::ItemNoRole).toInt(), 1);
}

// An order that moves nothing changes nothing: no layout signal, so that no
// view sorts or lays itself out again for it.
TEST(ItemPtrArray, AReorderThatMovesNothingTellsNobody)
{
    CItemPtrArray a;
    for (qint32 no : {4, 2, 9})
        a.SetAtGrow(a.GetSize(), Entry(no));
    Observer o(a);
    QSignalSpy layout(&a, &QAbstractItemModel::layoutChanged);
    EXPECT_TRUE(a.Reorder({0, 1, 2}));
    EXPECT_EQ(Numbers(a), (QList<qint32>{4, 2, 9}));
    EXPECT_EQ(layout.count(), 0);
    EXPECT_TRUE(o.seen.isEmpty());
    EXPECT_FALSE(a.Reorder({0, 0, 2})) << "still not a permutation";
}

namespace {

// The index of the first entry of the number, by walking the list.
int FirstIndexByWalk(const CItemPtrArray& a, qint32 no)
{
    for (qsizetype i = 0; i < a.GetSize(); ++i)
        if (a.GetAt(i) && a.GetAt(i)->Item.ItemNo == no)
            return int(i);
    return -1;
}

} // namespace

// A scattered removal reaches the views one run at a time, and they look items
// up after each run: every lookup, between the runs and after them, gives what
// a walk of the list gives, for removals of many runs, of runs that meet
// earlier ones and of a number shown twice.
TEST(ItemPtrArray, ItemNumberLookupAgreesWithAWalkBetweenTheRunsOfScatteredRemovals)
{
    struct Case {
        const char* name;
        int items;
        // Each removal as its indices (taken in the list as it is then).
        std::vector<std::vector<int>> removals;
    };
    std::vector<Case> cases;
    {
        Case c{"one slot in every seven, 200 runs", 1500, {{}}};
        for (int i = 3; i < 1400; i += 7)
            c.removals[0].push_back(i);
        cases.push_back(std::move(c));
    }
    {
        // Runs of one to four slots at scattered places, in three removals:
        // the later ones close the gaps between earlier runs.
        Case c{"runs that meet the earlier ones", 900, {}};
        std::vector<int> first, second, third;
        for (int i = 10; i < 850; i += 12)
            for (int k = 0; k < 1 + i % 4; ++k)
                first.push_back(i + k);
        c.removals.push_back(first);
        // After the first removal the slots around each gap lie side by side.
        for (int i = 9; i < 600; i += 9)
            second.push_back(i), second.push_back(i + 1);
        c.removals.push_back(second);
        for (int i = 0; i < 300; i += 2)
            third.push_back(i);
        c.removals.push_back(third);
        cases.push_back(std::move(c));
    }
    {
        // One slot at a time, from the front, as single removals do.
        Case c{"single removals from the front", 400, {}};
        for (int i = 0; i < 150; ++i)
            c.removals.push_back({i});
        cases.push_back(std::move(c));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CItemPtrArray a;
        // Numbers out of order, with every 50th number shown twice (the second
        // entry far behind the first).
        QList<qint32> numbers;
        for (int i = 0; i < c.items; ++i)
            numbers << qint32(1 + (i * 7919) % c.items);
        for (int i = 0; i < c.items; i += 50)
            numbers << numbers[i];
        for (const qint32 no : numbers)
            a.SetAtGrow(a.GetSize(), Entry(no));
        // Looked up once so that the table is there before the removals.
        ASSERT_EQ(a.IndexOfItemNo(numbers[5]), FirstIndexByWalk(a, numbers[5]));

        const qint64 buildsBefore = a.TableBuilds();
        int runs = 0, mismatches = 0;
        // As the views do with the current item, after each run: every number
        // still shown, against the first index a walk of the list finds.
        QObject::connect(&a, &QAbstractItemModel::rowsRemoved, &a, [&](const QModelIndex&, int, int) {
            ++runs;
            QHash<qint32, int> walked;
            for (qsizetype i = 0; i < a.GetSize(); ++i)
                if (!walked.contains(a.GetAt(i)->Item.ItemNo))
                    walked.insert(a.GetAt(i)->Item.ItemNo, int(i));
            for (auto it = walked.cbegin(); it != walked.cend(); ++it)
                mismatches += a.IndexOfItemNo(it.key()) != it.value();
        });
        for (const std::vector<int>& removal : c.removals)
            a.RemoveIndices(removal);
        EXPECT_GT(runs, 60) << "more runs than the table follows at once";
        EXPECT_EQ(mismatches, 0);
        // The table follows the runs instead of being built again after each:
        // only a number shown twice whose first entry went, and every so many
        // runs, build it.
        EXPECT_LE(a.TableBuilds() - buildsBefore, runs / 4)
            << runs << " runs, " << a.TableBuilds() - buildsBefore << " builds";
        // Every number, the ones that went too, once all is done, and the
        // list's count by arithmetic.
        qsizetype removed = 0;
        for (const std::vector<int>& removal : c.removals)
            removed += qsizetype(removal.size());
        EXPECT_EQ(a.GetSize(), numbers.size() - removed);
        int wrong = 0;
        for (const qint32 no : numbers)
            wrong += a.IndexOfItemNo(no) != FirstIndexByWalk(a, no);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(a.IndicesOfItemNos(numbers.mid(0, 40)).size(),
            size_t(std::count_if(numbers.begin(), numbers.begin() + 40,
                [&](qint32 no) { return FirstIndexByWalk(a, no) >= 0; })));
    }
}

// A folder listed a part at a time: the number table, once built, takes each
// appended part instead of being built again from the whole list, and gives
// what a walk gives (a number appended twice maps to its first entry).
TEST(ItemPtrArray, AppendedPartsJoinTheNumberTableWithoutARebuild)
{
    CItemPtrArray a;
    std::vector<std::unique_ptr<ItemEntry>> part;
    for (qint32 no = 1; no <= 300; ++no)
        part.push_back(Entry(no * 3));
    a.AppendEntries(std::move(part));
    ASSERT_EQ(a.IndexOfItemNo(30), 9);
    const qint64 builds = a.TableBuilds();
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<ItemEntry>> next;
        for (int k = 0; k < 100; ++k)
            next.push_back(Entry(qint32(1000 + round * 100 + k)));
        next.push_back(Entry(30)); // shown already
        a.AppendEntries(std::move(next));
        const qint32 probe = qint32(1000 + round * 100 + 37);
        ASSERT_EQ(a.IndexOfItemNo(probe), FirstIndexByWalk(a, probe));
    }
    EXPECT_EQ(a.TableBuilds(), builds);
    EXPECT_EQ(a.IndexOfItemNo(30), 9);
    EXPECT_EQ(a.IndexOfItemNo(99999), -1);
    // After a removal the parts still join it right.
    a.RemoveIndices({0, 1, 2});
    std::vector<std::unique_ptr<ItemEntry>> last;
    last.push_back(Entry(77777));
    a.AppendEntries(std::move(last));
    EXPECT_EQ(a.IndexOfItemNo(77777), FirstIndexByWalk(a, 77777));
    EXPECT_EQ(a.IndexOfItemNo(30), 6);
    EXPECT_EQ(a.IndexOfItemNo(1537), FirstIndexByWalk(a, 1537));
}
