// The search work tables: candidates, hits, their stacks and pages, the cursors
// over the candidates and the hit tests.
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/services/textsearchdata.h"
#include "store/system/userfolders.h"
#include "support/albumtestbase.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Each test starts from the eight items of SetUp, changes SearchHit or SearchWork through m_db,
// and reads a whole table back as one string. Comparing that string with a literal shows missing,
// surplus and doubled rows alike.
class SearchTables : public AlbumDbTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base class leaves only its own SetUp, so the check below is
        // what stops the inserts from running on a database that was not set up.
        AlbumDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Folder 1: 1 jpg, 2 png (May 2), 3 a stack of 4, 5, 6 (pages, jpg);
        // folder 2: 7 jpg (May 3), 8 a text file with an apostrophe extension.
        item(1, 1, 0, 0, IT_PICTURE, QStringLiteral("jpg"), 1);
        item(2, 1, 0, 0, IT_PICTURE, QStringLiteral("png"), 2);
        item(3, 1, 0, 1, IT_STACK, QString(), 1);
        item(4, 1, 3, 1, IT_PICTURE, QStringLiteral("jpg"), 1);
        item(5, 1, 3, 2, IT_PICTURE, QStringLiteral("jpg"), 1);
        item(6, 1, 3, 3, IT_PICTURE, QStringLiteral("jpg"), 1);
        item(7, 2, 0, 0, IT_PICTURE, QStringLiteral("jpg"), 3);
        item(8, 2, 0, 0, IT_TEXT, QStringLiteral("t'xt"), 3);
    }

    // Mother 0 makes a top-level item. The extension is bound in its stored form through
    // EncodeDbText, so a search has to encode its own extensions the same way to match. The time
    // is 10:00 on the given day of May 2024.
    void item(
        qint32 no, qint32 folder, qint32 mother, qint32 page, qint32 type, const QString& ext, int mayDay)
    {
        m_db.Execute(
            QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                           "Ext, ItemDateTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            DaoParams{no, folder, mother, page, QStringLiteral("item %1").arg(no), type, EncodeDbText(ext),
                COleDateTime(2024, 5, mayDay, 10, 0, 0).m_dt});
    }
    // The query must name its column v and bring its own ORDER BY, since the numbers are joined in
    // the order the subquery delivers them. Without rows group_concat gives NULL, which the tests
    // compare as an empty string.
    QString column(const QString& sql)
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT group_concat(v, ' ') FROM (") + sql + u')');
        return rs.GetFieldValue(0).ToString();
    }
    QString work() { return column(QStringLiteral("SELECT ItemNo AS v FROM SearchWork ORDER BY ItemNo")); }
    // "item:flag" of every hit.
    QString hits()
    {
        return column(
            QStringLiteral("SELECT ItemNo || ':' || ExtFlag AS v FROM SearchHit ORDER BY ItemNo, ExtFlag"));
    }
    // Replaces the previous hits; an empty list just clears them. An assertion that fails in here
    // ends only this helper, and the calling test runs on.
    void setHits(std::initializer_list<qint32> items)
    {
        ASSERT_TRUE(m_db.ClearSearchHits());
        for (qint32 no : items)
            ASSERT_TRUE(m_db.AddSearchHit(no));
    }
    // The trigger stays for the rest of the test and has a fixed name, so the failure checks come
    // last and call this once. It fires per row, so the refused statement must have at least one
    // row to insert. Deletes still work, and ABORT undoes only the failing statement, so a method
    // that cleared a table before has to roll that back itself.
    void refuseInsertsInto(const char* table)
    {
        m_db.Execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(QLatin1String(table)));
    }
};

// The dates are filled in whatever the conditions are, so criteria(0) also shows that a range
// without its condition bit is ignored. The range takes in items 2, 7 and 8 and leaves out the
// items of May 1.
TextSearchData criteria(int conditions)
{
    TextSearchData c;
    c.conditions = conditions;
    c.from = QDateTime(QDate(2024, 5, 2), QTime(0, 0));
    c.to = QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59));
    return c;
}

} // namespace

TEST_F(SearchTables, FillSearchWorkCases)
{
    // Folder 3: a camera's upper-case extension and a mixed-case one.
    item(20, 3, 0, 0, IT_PICTURE, QStringLiteral("JPG"), 2);
    item(21, 3, 0, 0, IT_PICTURE, QStringLiteral("Png"), 2);
    TextSearchData exts = criteria(TextSearchData::ConditionExtensions);
    // The apostrophe would end an SQL string literal early, so item 8 is found only if the
    // extension is quoted or bound properly.
    exts.extensions = {QStringLiteral("png"), QStringLiteral("t'xt")};
    TextSearchData noExts = criteria(TextSearchData::ConditionExtensions);
    TextSearchData type = criteria(TextSearchData::ConditionItemType);
    type.itemType = IT_STACK;
    TextSearchData notType = type;
    // Turns the type test round: the same IT_STACK now drops item 3 and keeps the other five of
    // folder 1.
    notType.excludeItemType = 1;
    TextSearchData dated = criteria(TextSearchData::ConditionDateRange);
    TextSearchData noDates = dated;
    // An invalid start with a valid end must not turn into a range open to the past; the case
    // expects no rows.
    noDates.from = QDateTime();
    // The conditions are joined by AND. In folder 1 the pictures 1, 4, 5 and 6 are jpg but dated
    // May 1, so only the png of May 2 is left.
    TextSearchData all = criteria(TextSearchData::ConditionExtensions | TextSearchData::ConditionItemType
        | TextSearchData::ConditionDateRange);
    all.extensions = {QStringLiteral("png"), QStringLiteral("jpg")};
    all.itemType = IT_PICTURE;

    struct Case {
        const char* name;
        TextSearchData criteria;
        qint32 folder;
        QString work;
    };
    // The cases run on the same table without clearing it, so each one also shows that the rows of
    // the case before are gone. The last case leaves 20 and 21, which the failure check at the end
    // relies on.
    const Case cases[] = {
        {"folder only, stacks and pages alike", criteria(0), 1, QStringLiteral("1 2 3 4 5 6")},
        {"extensions in stored form", exts, 1, QStringLiteral("2")},
        {"extensions in another folder", exts, 2, QStringLiteral("8")},
        {"an empty extension list matches nothing", noExts, 1, QString()},
        {"item type", type, 1, QStringLiteral("3")},
        {"every type but one", notType, 1, QStringLiteral("1 2 4 5 6")},
        {"date range, both ends included", dated, 2, QStringLiteral("7 8")},
        {"a date range without a start matches nothing", noDates, 2, QString()},
        {"all conditions", all, 1, QStringLiteral("2")},
        {"extensions whatever the case of their letters", exts, 3, QStringLiteral("21")},
        {"all conditions, letters in another case", all, 3, QStringLiteral("20 21")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_db.FillSearchWork(c.criteria, c.folder)) << qPrintable(m_db.m_strError);
        EXPECT_EQ(work(), c.work);
        // The count is one more than the blanks: "1 2 4 5 6" has four, so five items. An empty
        // string would give 1 as well and is handled apart.
        EXPECT_EQ(m_db.CountSearchWork(), c.work.isEmpty() ? 0 : int(c.work.count(u' ') + 1));
    }

    // A failure leaves the candidates of the last step.
    refuseInsertsInto("SearchWork");
    // Folder 1 has six rows to insert, so the trigger is sure to fire. Finding 20 and 21 still
    // there means that emptying the table and filling it stand or fall together.
    EXPECT_FALSE(m_db.FillSearchWork(criteria(0), 1));
    EXPECT_EQ(work(), QStringLiteral("20 21"));
}

// NarrowSearchWork takes its items from SearchHit, moves those that match to SearchWork and
// empties SearchHit. The hits therefore have to be set again before each call.
TEST_F(SearchTables, NarrowingKeepsThePreviousHitsThatStillMatch)
{
    setHits({1, 2, 7, 8});
    TextSearchData c = criteria(0);
    // The folder list needs no condition bit: with conditions 0 it still drops items 1 and 2. Left
    // empty, as in the later calls, it sets no limit.
    c.folderNos = {2};
    ASSERT_TRUE(m_db.NarrowSearchWork(c));
    EXPECT_EQ(work(), QStringLiteral("7 8"));
    EXPECT_EQ(hits(), QString());

    setHits({1, 2, 7, 8});
    // Item 1 is a jpg but of May 1, item 2 is a png and item 8 a text file, which leaves 7.
    c = criteria(TextSearchData::ConditionExtensions | TextSearchData::ConditionDateRange);
    c.extensions = {QStringLiteral("jpg")};
    ASSERT_TRUE(m_db.NarrowSearchWork(c));
    EXPECT_EQ(work(), QStringLiteral("7"));

    // The extensions match whatever the case of their letters, as in the filter.
    item(20, 3, 0, 0, IT_PICTURE, QStringLiteral("JPG"), 2);
    item(21, 3, 0, 0, IT_PICTURE, QStringLiteral("Png"), 2);
    setHits({2, 7, 8, 20, 21});
    c = criteria(TextSearchData::ConditionExtensions);
    // Letter case is ignored on both sides: "jpg" finds the stored JPG of item 20, and "PNG" finds
    // the stored png of item 2 and Png of item 21.
    c.extensions = {QStringLiteral("jpg"), QStringLiteral("PNG")};
    ASSERT_TRUE(m_db.NarrowSearchWork(c));
    EXPECT_EQ(work(), QStringLiteral("2 7 20 21"));
    m_db.Execute(QStringLiteral("DELETE FROM ItemMST WHERE FolderNo = 3"));

    setHits({1, 2, 3});
    c = criteria(TextSearchData::ConditionItemType);
    c.itemType = IT_STACK;
    c.excludeItemType = 1;
    ASSERT_TRUE(m_db.NarrowSearchWork(c));
    EXPECT_EQ(work(), QStringLiteral("1 2"));

    setHits({});
    // No previous hits means no candidates. The call succeeds, replaces the "1 2" of the step
    // before and does not fall back to the whole database.
    ASSERT_TRUE(m_db.NarrowSearchWork(criteria(0)));
    EXPECT_EQ(work(), QString());

    // A failure keeps the previous result and the candidates as they were.
    setHits({1, 7});
    refuseInsertsInto("SearchWork");
    // Without conditions both hits qualify, so there are rows for the trigger to refuse. The
    // candidates were already empty from the step before and have to stay so.
    EXPECT_FALSE(m_db.NarrowSearchWork(criteria(0)));
    EXPECT_EQ(hits(), QStringLiteral("1:1 7:1"));
    EXPECT_EQ(work(), QString());
}

TEST_F(SearchTables, HitsBringTheirStacksAndPages)
{
    // A hit on page 2 brings its stack and the other pages, marked 0.
    setHits({5, 7});
    // Item 5 leads through its mother 3 to pages 4 and 6. Item 7 has mother 0, which must not be
    // taken for a stack number, or the top-level items 1, 2 and 8 would join as its relatives.
    ASSERT_TRUE(m_db.AddStackRelativesToHits());
    EXPECT_EQ(hits(), QStringLiteral("3:0 4:0 5:1 6:0 7:1"));

    // A hit on the stack brings its pages; nothing is added twice.
    setHits({3, 4});
    // Both hits lead to pages 5 and 6, which still get one row each, and page 4 keeps the flag 1
    // of a real hit although its stack would bring it in with 0.
    ASSERT_TRUE(m_db.AddStackRelativesToHits());
    EXPECT_EQ(hits(), QStringLiteral("3:1 4:1 5:0 6:0"));
    // A second run finds the rows marked 0 already there. A doubled row would show up in the
    // string, since hits() lists each row of the table.
    ASSERT_TRUE(m_db.AddStackRelativesToHits());
    EXPECT_EQ(hits(), QStringLiteral("3:1 4:1 5:0 6:0"));

    // All or nothing.
    setHits({5});
    // The trigger has to come after setHits, which inserts into the same table.
    refuseInsertsInto("SearchHit");
    EXPECT_FALSE(m_db.AddStackRelativesToHits());
    EXPECT_EQ(hits(), QStringLiteral("5:1"));
}

TEST_F(SearchTables, SimilarAndFavouriteTargets)
{
    // Within the previous result, narrowed by date: the old hits are read, then
    // cleared.
    setHits({1, 2, 7, 8});
    SearchTargetData t;
    // With this scope the candidates come from SearchHit instead of the whole item table. The
    // range is May 2 alone, so of the four hits only item 2 stays.
    t.scope = SearchTargetData::WithinPreviousResult;
    t.flags = SearchTargetData::FlagDateRange;
    t.from = QDateTime(QDate(2024, 5, 2), QTime(0, 0));
    t.to = QDateTime(QDate(2024, 5, 2), QTime(23, 59, 59));
    ASSERT_TRUE(m_db.FirstSimilarTargets(t)) << qPrintable(m_db.m_strError);
    EXPECT_EQ(work(), QStringLiteral("2"));
    EXPECT_EQ(hits(), QString());

    SearchTargetData folders;
    folders.flags = SearchTargetData::FlagFolders;
    folders.folderNos = {2};
    // The hits are empty by now, so getting 7 and 8 shows that the default scope reads the items
    // themselves.
    ASSERT_TRUE(m_db.FirstSimilarTargets(folders));
    EXPECT_EQ(work(), QStringLiteral("7 8"));
    ASSERT_TRUE(m_db.FirstSimilarTargets(SearchTargetData()));
    EXPECT_EQ(work(), QStringLiteral("1 2 3 4 5 6 7 8"));

    setHits({1});
    folders.folderNos.clear();
    // The flag decides, not the list: with FlagFolders set an empty list selects nothing, while
    // without the flag the call above took all eight items. The old hit is cleared even though no
    // candidate was found.
    ASSERT_TRUE(m_db.FirstSimilarTargets(folders));
    EXPECT_EQ(work(), QString()) << "the folder flag without folders has no candidates";
    EXPECT_EQ(hits(), QString());

    setHits({1});
    // The numbers are folders, and stacks and pages come along with the single items. There is no
    // flag here, so an empty list simply means no candidates.
    ASSERT_TRUE(m_db.FirstFavoriteTargets({1, 2}));
    EXPECT_EQ(work(), QStringLiteral("1 2 3 4 5 6 7 8"));
    EXPECT_EQ(hits(), QString());
    ASSERT_TRUE(m_db.FirstFavoriteTargets({}));
    EXPECT_EQ(work(), QString());

    // All or nothing.
    setHits({1});
    refuseInsertsInto("SearchWork");
    // Both calls have rows to insert and are refused, and hit 1 has to outlive both, so clearing
    // the hits must be undone along with the fill.
    EXPECT_FALSE(m_db.FirstSimilarTargets(SearchTargetData()));
    EXPECT_FALSE(m_db.FirstFavoriteTargets({1}));
    EXPECT_EQ(hits(), QStringLiteral("1:1"));
}

TEST_F(SearchTables, CursorsOverTheCandidates)
{
    // The ten bytes are the nine letters of the text and a closing zero byte, which must be gone
    // from the text that NextSearchText returns.
    m_db.Execute(QStringLiteral("INSERT INTO TextMST VALUES (7, 45000.0, ?)"),
        DaoParams{QByteArray("side text\0", 10)});
    ASSERT_TRUE(m_db.FirstFavoriteTargets({2, 1}));

    ASSERT_TRUE(m_db.FirstSearchText());
    QList<qint32> order;
    QStringList texts;
    for (;;) {
        ItemData item;
        ItemTextData text;
        // The dash would show up in texts if the call left the field of an item with a text
        // untouched. An item without one is told by ItemNo -1 in the text record.
        text.Text = QStringLiteral("-");
        bool end = false;
        ASSERT_TRUE(m_db.NextSearchText(item, text, end)) << qPrintable(m_db.m_strError);
        // Reaching the end is a success with the flag set and the item reset to number 0, so the
        // loop cannot go by the return value.
        if (end) {
            EXPECT_EQ(item.ItemNo, 0);
            break;
        }
        order << item.ItemNo;
        texts << (text.ItemNo == -1 ? QStringLiteral("none") : text.Text);
        if (item.ItemNo == 8) {
            EXPECT_EQ(item.Ext, QStringLiteral("t'xt"));
        }
    }
    EXPECT_TRUE(m_db.EndSearchText());
    EXPECT_EQ(order, (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(texts.at(6), QStringLiteral("side text"));
    EXPECT_EQ(texts.at(7), QStringLiteral("none"));

    ItemData item;
    bool end = false;
    EXPECT_FALSE(m_db.NextSearchWorkItem(item, end));
    EXPECT_EQ(m_db.m_strError, kDbErrFirstNotRun);
    ASSERT_TRUE(m_db.FirstSearchWorkItem());
    // The search and favourite calls share one cursor. A start by either name is refused while it
    // is open, NextFavoriteItem reads what FirstSearchWorkItem opened, and either End call closes
    // it.
    EXPECT_FALSE(m_db.FirstFavoriteItem());
    EXPECT_EQ(m_db.m_strError, kDbErrFirstAlreadyRun);
    // Refilling SearchWork is refused too while the cursor is reading from it.
    EXPECT_FALSE(m_db.FirstSimilarTargets(SearchTargetData()));
    EXPECT_EQ(m_db.m_strError, kDbErrFirstAlreadyRun);
    EXPECT_EQ(m_db.CountSearchWork(), 8) << "a refused start leaves the candidates";
    order.clear();
    // The loop also stops on a failed call, so the check of the flag after it tells a real end
    // from an error.
    while (m_db.NextFavoriteItem(item, end) && !end)
        order << item.ItemNo;
    EXPECT_TRUE(end);
    EXPECT_EQ(item.ItemNo, 0);
    EXPECT_EQ(order, (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(m_db.EndFavoriteItems());
    EXPECT_TRUE(m_db.FirstFavoriteItem());
    EXPECT_TRUE(m_db.EndSearchWorkItems());
}

// Similarities are stored as fractions and tested against a whole percentage that itself counts as
// similar: 0.85 passes 85. The blur limit has to be exceeded: 3.0 fails against 3 and 3.01 passes.
TEST_F(SearchTables, HitTests)
{
    ASSERT_TRUE(m_db.AddSimilarityHit(1, 0.85));
    ASSERT_TRUE(m_db.AddSimilarityHit(2, 0.849));
    ASSERT_TRUE(m_db.AddSimilarityHit(3, 0.8499999999));
    ASSERT_TRUE(m_db.AddBlurHit(4, 3.0, 0.5));
    ASSERT_TRUE(m_db.AddBlurHit(5, 3.01, 0.5));
    EXPECT_TRUE(m_db.IsSimilarHit(1, 85));
    EXPECT_FALSE(m_db.IsSimilarHit(2, 85));
    EXPECT_TRUE(m_db.IsSimilarHit(2, 84));
    EXPECT_TRUE(m_db.IsSimilarHit(3, 85)) << "short of 0.85 by less than 1e-8, as the search counts it";
    EXPECT_FALSE(m_db.IsSimilarHit(4, 0)) << "a blur hit has no similarity";
    EXPECT_FALSE(m_db.IsBlurHit(4, 3));
    EXPECT_TRUE(m_db.IsBlurHit(5, 3));
    EXPECT_FALSE(m_db.IsBlurHit(1, 0)) << "a similarity hit has no shake strength";

    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot,
        QStringLiteral("SELECT SimilarityVal, ExtFlag, NormalTebureVal, NormalPinbokeVal "
                       "FROM SearchHit WHERE ItemNo = 4"));
    // The -1 marks a hit without similarity and lies below even a limit of 0, which is why
    // IsSimilarHit(4, 0) fails above.
    EXPECT_EQ(rs.GetFieldValue(0).ToDouble(), -1.0);
    EXPECT_EQ(rs.GetFieldValue(1).ToLong(), 1);
    EXPECT_EQ(rs.GetFieldValue(2).ToDouble(), 3.0);
    EXPECT_EQ(rs.GetFieldValue(3).ToDouble(), 0.5);
    rs.Close();

    EXPECT_TRUE(m_db.ItemExists(8));
    EXPECT_FALSE(m_db.ItemExists(9));
}
