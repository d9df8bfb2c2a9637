// Moving and copying an item's rows to another folder, a stack with its pages,
// and the same members on two albums open at once.
#include "store/db/storedtext.h"
#include "support/dbrows_fixture.h"

#include <functional>

using dbrowstest::Album;
using dbrowstest::AlbumTest;

namespace {

// Moves and copies item rows through the database methods and compares the tables before and
// after. SetUp creates two folders; the tests build items or stacks in from, run a call and read
// the rows back with plain SQL, so that a column changed by mistake shows as well. Such rows hold
// titles in stored form, while GetItem and GetStackPage give them decoded. For calls that must
// fail, a dump taken before has to equal one taken after.
class DbMoves : public AlbumTest
{
protected:
    void SetUp() override
    {
        AlbumTest::SetUp();
        from = a.folder(QStringLiteral("from"));
        to = a.folder(QStringLiteral("to"));
    }

    // Every column of an item row but the ones named, in a fixed order.
    QString rowWithout(qint32 itemNo, const QStringList& skipped)
    {
        // The columns are named one by one, so that a comparison can leave out those a move or
        // copy is meant to change, and the rest keeps the same order between calls.
        static const QStringList all
            = {"ItemNo", "FolderNo", "MotherItemNo", "PageNo", "Title", "ItemType", "Ext", "ItemDateTime",
                "Creator", "Comment", "ExtFlag", "TebureLen", "TebureAngle", "PinbokeRadius"};
        QStringList kept;
        for (const QString& c : all)
            if (!skipped.contains(c))
                kept << c;
        // Column names cannot be bound as parameters, so they go into the statement's text and the
        // number alone is bound. value(0) gives an empty text when the item has no row, so two
        // missing rows would compare as equal.
        return a
            .rows(QStringLiteral("SELECT %1 FROM ItemMST WHERE ItemNo = ?").arg(kept.join(u',')), {itemNo})
            .value(0);
    }

    // The rows of a stack's pages: number, folder, mother, page number, title.
    QStringList pagesOf(qint32 stack)
    {
        return a.rows(QStringLiteral("SELECT ItemNo, FolderNo, MotherItemNo, PageNo, Title FROM ItemMST "
                                     "WHERE MotherItemNo = ? ORDER BY PageNo"),
            {stack});
    }

    qint32 from = 0;
    qint32 to = 0;
};

} // namespace

TEST_F(DbMoves, MovingASingleItemChangesOnlyItsFolderAndTitle)
{
    const qint32 item = a.item(from, QStringLiteral("old"));
    // These columns get values of their own, so that a move which rewrote the row with defaults
    // would no longer match the text kept in rest.
    a.exec(QStringLiteral("UPDATE ItemMST SET Creator = 'c', Comment = 'm', ExtFlag = 3, TebureLen = 1.5 "
                          "WHERE ItemNo = ?"),
        {item});
    a.sideRows(item);
    const QString rest = rowWithout(item, {"FolderNo", "Title"});
    const QStringList side = a.sideRowsOf(item);

    ASSERT_TRUE(a.db.MoveItemToFolder(item, to, QStringLiteral("it's|new"), nullptr))
        << qPrintable(a.db.m_strError);
    EXPECT_EQ(a.rows(QStringLiteral("SELECT FolderNo, Title FROM ItemMST WHERE ItemNo = ?"), {item}),
        QStringList{QString::number(to) + u',' + EncodeDbText(QStringLiteral("it's|new"))});
    EXPECT_EQ(rowWithout(item, {"FolderNo", "Title"}), rest);
    EXPECT_EQ(a.sideRowsOf(item), side);

    ItemData got;
    got.ItemNo = item;
    ASSERT_TRUE(a.db.GetItem(got));
    EXPECT_EQ(got.Title, QStringLiteral("it's|new"));
}

// The titles are matched to the pages by position: titles[0] goes to page 1, titles[1] to page 2
// and so on. The stack itself takes the single title and keeps 2 as its shown page.
TEST_F(DbMoves, MovingAStackTakesItsPagesUnderTheirNewTitles)
{
    QList<qint32> pages;
    const qint32 stack = a.stack(from, QStringLiteral("S"), {"p1", "p2", "p3"}, 2, &pages);
    const QStringList titles = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C'|")};
    ASSERT_TRUE(a.db.MoveItemToFolder(stack, to, QStringLiteral("moved"), &titles));
    const QString f = QString::number(to), s = QString::number(stack);
    EXPECT_EQ(pagesOf(stack),
        (QStringList{QString::number(pages[0]) + u',' + f + u',' + s + QStringLiteral(",1,A"),
            QString::number(pages[1]) + u',' + f + u',' + s + QStringLiteral(",2,B"),
            QString::number(pages[2]) + u',' + f + u',' + s + u',' + u'3' + u','
                + EncodeDbText(QStringLiteral("C'|"))}));
    EXPECT_EQ(a.rows(QStringLiteral("SELECT FolderNo, PageNo, Title FROM ItemMST WHERE ItemNo = ?"), {stack}),
        QStringList{f + QStringLiteral(",2,moved")});
    ItemData page;
    ASSERT_TRUE(a.db.GetStackPage(stack, 3, page));
    EXPECT_EQ(page.Title, QStringLiteral("C'|"));

    // Pages without a title of their own in the list keep theirs, and go along.
    const QStringList one = {QStringLiteral("only")};
    // One title for three pages: page 1 becomes "only", pages 2 and 3 keep B and C'|. The folder
    // in the WHERE clause makes the same check prove that all three went back to from.
    ASSERT_TRUE(a.db.MoveItemToFolder(stack, from, QStringLiteral("back"), &one));
    EXPECT_EQ(a.rows(QStringLiteral("SELECT Title FROM ItemMST WHERE MotherItemNo = ? AND FolderNo = ? "
                                    "ORDER BY PageNo"),
                  {stack, from}),
        (QStringList{"only", "B", EncodeDbText(QStringLiteral("C'|"))}));
    ASSERT_TRUE(a.db.MoveItemToFolder(stack, to, QStringLiteral("again"), nullptr));
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE FolderNo = ?"), {to}), 4);
}

// Many items in one call: each takes its own new title, titles that JSON or
// SQL would read as syntax arrive as written, a stack among them takes its
// pages along, and the rest of every row stays as it was.
TEST_F(DbMoves, MovingManyItemsGivesEachItsFolderAndTitle)
{
    // JSON needs quotes, backslashes and control characters inside a string to be escaped, which
    // the second and the last title test; the apostrophe in the third would end an SQL text. Each
    // must come back character for character.
    const QStringList newTitles = {QStringLiteral("plain"), QStringLiteral("quote \" and \\ back"),
        QStringLiteral("it's|new"), QStringLiteral("写真その1"), QStringLiteral("[1,\"x\"]"),
        QStringLiteral("tab\tand\u001fcontrol")};
    QList<CdbDatabase::ItemMove> moves;
    QStringList rests;
    for (int i = 0; i < newTitles.size(); ++i) {
        const qint32 n = a.item(from, QStringLiteral("old%1").arg(i));
        moves.append({n, newTitles[i]});
        rests.append(rowWithout(n, {"FolderNo", "Title"}));
    }
    const qint32 untouched = a.item(from, QStringLiteral("stays"));
    QList<qint32> pages;
    const qint32 stack = a.stack(from, QStringLiteral("S"), {"p1", "p2"}, 1, &pages);
    // A move entry is given a number and one title, none for the pages, so these keep p1 and p2.
    // The loop below runs over newTitles and leaves this seventh move to the checks after it.
    moves.append({stack, QStringLiteral("stacked")});

    ASSERT_TRUE(a.db.MoveItemsToFolder(to, moves)) << qPrintable(a.db.m_strError);
    for (int i = 0; i < newTitles.size(); ++i) {
        SCOPED_TRACE(qPrintable(newTitles[i]));
        ItemData got;
        got.ItemNo = moves[i].itemNo;
        ASSERT_TRUE(a.db.GetItem(got));
        EXPECT_EQ(got.FolderNo, to);
        EXPECT_EQ(got.Title, newTitles[i]);
        EXPECT_EQ(rowWithout(moves[i].itemNo, {"FolderNo", "Title"}), rests[i]);
    }
    const QString f = QString::number(to), s = QString::number(stack);
    EXPECT_EQ(a.rows(QStringLiteral("SELECT FolderNo, Title FROM ItemMST WHERE ItemNo = ?"), {stack}),
        QStringList{f + QStringLiteral(",stacked")});
    EXPECT_EQ(pagesOf(stack),
        (QStringList{QString::number(pages[0]) + u',' + f + u',' + s + QStringLiteral(",1,p1"),
            QString::number(pages[1]) + u',' + f + u',' + s + QStringLiteral(",2,p2")}));
    EXPECT_EQ(a.rows(QStringLiteral("SELECT FolderNo, Title FROM ItemMST WHERE ItemNo = ?"), {untouched}),
        QStringList{QString::number(from) + QStringLiteral(",stays")});
    // Nothing to move is no failure.
    EXPECT_TRUE(a.db.MoveItemsToFolder(from, {}));

    // A number without a row fails with its message, and the moves of the
    // statement before it are undone with it.
    const QStringList before = a.dump();
    // The valid move stands first, so equal dumps show that the call is all or nothing. The
    // message names 9999, the number without a row, and not the first of the list.
    EXPECT_FALSE(a.db.MoveItemsToFolder(
        from, {{moves[0].itemNo, QStringLiteral("back")}, {9999, QStringLiteral("x")}}));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたItemNo(9999)のItemは存在していません。"));
    EXPECT_EQ(a.dump(), before);
}

// Taking a page out of a stack also adjusts the stack's own row. With three pages and page 3
// shown, moving p1 away leaves p2 and p3, and the shown number drops from 3 to 2, the place p3
// then has. A stack that would be left with one page is dissolved and its row goes.
TEST_F(DbMoves, APageMovedAloneToAnotherFolderLeavesItsStack)
{
    struct Case {
        const char* name;
        int pageCount;
        int shown;
        int moved; // page number of the page moved
        QString stackAfter; // page titles of the stack afterwards, "gone" when dissolved
        QString shownAfter;
    };
    const Case cases[] = {
        {"from three pages", 3, 3, 1, QStringLiteral("p2 p3"), QStringLiteral("2")},
        {"from two pages", 2, 1, 2, QStringLiteral("gone"), QString()},
    };
    for (const Case& c : cases) {
        QStringList titles;
        for (int i = 1; i <= c.pageCount; ++i)
            titles << QStringLiteral("p%1").arg(i);
        QList<qint32> pages;
        const qint32 stack = a.stack(from, QStringLiteral("S"), titles, c.shown, &pages);
        const qint32 page = pages[c.moved - 1];
        ASSERT_TRUE(a.db.MoveItemToFolder(page, to, QStringLiteral("alone"), nullptr)) << c.name;
        EXPECT_EQ(a.rows(QStringLiteral(
                             "SELECT FolderNo, MotherItemNo, PageNo, Title FROM ItemMST WHERE ItemNo = ?"),
                      {page}),
            QStringList{QString::number(to) + QStringLiteral(",0,0,alone")})
            << c.name;
        QStringList left = a.rows(
            QStringLiteral("SELECT Title FROM ItemMST WHERE MotherItemNo = ? ORDER BY PageNo"), {stack});
        const QStringList stackRow
            = a.rows(QStringLiteral("SELECT PageNo FROM ItemMST WHERE ItemNo = ?"), {stack});
        // A dissolved stack has no row, so stackRow is empty: "gone" stands for that, and value(0)
        // gives an empty text that equals the case's QString(). The titles in left are ignored
        // then.
        EXPECT_EQ(stackRow.isEmpty() ? QStringLiteral("gone") : left.join(u' '), c.stackAfter) << c.name;
        EXPECT_EQ(stackRow.value(0), c.shownAfter) << c.name;
        // Removes the moved page and what is left of the stack before the next case; the two
        // folders stay in use.
        a.exec(QStringLiteral("DELETE FROM ItemMST"));
    }

    // Within its own folder a page is only renamed and stays in its stack.
    QList<qint32> pages;
    const qint32 stack = a.stack(from, QStringLiteral("S"), {"p1", "p2"}, 1, &pages);
    ASSERT_TRUE(a.db.MoveItemToFolder(pages[1], from, QStringLiteral("renamed"), nullptr));
    EXPECT_EQ(a.rows(QStringLiteral("SELECT MotherItemNo, PageNo, Title FROM ItemMST WHERE ItemNo = ?"),
                  {pages[1]}),
        QStringList{QString::number(stack) + QStringLiteral(",2,renamed")});
}

TEST_F(DbMoves, CopyingAnItemCopiesItsRowAndEverythingHangingOffIt)
{
    const qint32 item = a.item(from, QStringLiteral("orig"));
    a.exec(QStringLiteral("UPDATE ItemMST SET Creator = 'c', Comment = 'm', ExtFlag = 3, TebureAngle = 2.5 "
                          "WHERE ItemNo = ?"),
        {item});
    a.sideRows(item);
    const QStringList side = a.sideRowsOf(item);
    const QString source = rowWithout(item, {});

    int copy = -1;
    ASSERT_TRUE(a.db.CopyItemRecords(item, to, QStringLiteral("co'py"), nullptr, copy))
        << qPrintable(a.db.m_strError);
    EXPECT_GT(copy, item);
    EXPECT_EQ(
        rowWithout(copy, {"ItemNo", "FolderNo", "Title"}), rowWithout(item, {"ItemNo", "FolderNo", "Title"}));
    EXPECT_EQ(a.rows(QStringLiteral("SELECT FolderNo, Title FROM ItemMST WHERE ItemNo = ?"), {copy}),
        QStringList{QString::number(to) + u',' + EncodeDbText(QStringLiteral("co'py"))});
    // Two annotation rows in their order, one row of each other kind.
    EXPECT_EQ(a.sideRowsOf(copy), side);
    // Equal side rows would also be found if both items had none, so the counts confirm that the
    // copy has rows of each kind.
    EXPECT_EQ(a.sideCounts(copy), QStringLiteral("1,1,1,2"));
    // The source is untouched.
    EXPECT_EQ(a.sideRowsOf(item), side);
    EXPECT_EQ(rowWithout(item, {}), source);

    // Without side rows the copy has none, and still succeeds.
    const qint32 bare = a.item(from, QStringLiteral("bare"));
    ASSERT_TRUE(a.db.CopyItemRecords(bare, from, QStringLiteral("bare2"), nullptr, copy));
    EXPECT_EQ(a.sideCounts(copy), QStringLiteral("0,0,0,0"));

    // A page copied alone is a top-level item of the destination.
    QList<qint32> pages;
    a.stack(from, QStringLiteral("S"), {"p1", "p2"}, 1, &pages);
    ASSERT_TRUE(a.db.CopyItemRecords(pages[1], to, QStringLiteral("page copy"), nullptr, copy));
    EXPECT_EQ(
        a.rows(QStringLiteral("SELECT FolderNo, MotherItemNo, PageNo FROM ItemMST WHERE ItemNo = ?"), {copy}),
        QStringList{QString::number(to) + QStringLiteral(",0,0")});
}

// The stack and page 2 have side rows and the other pages have none, so the copy must attach them
// to the matching rows and leave its page 1 bare. The shown page number 2 is carried over, and the
// new pages name the copy, not the source, as their mother.
TEST_F(DbMoves, CopyingAStackCopiesItsPagesUnderTheNewStack)
{
    QList<qint32> pages;
    const qint32 stack = a.stack(from, QStringLiteral("S"), {"p1", "p2", "p3"}, 2, &pages);
    a.sideRows(stack);
    a.sideRows(pages[1]);
    const QStringList titles = {QStringLiteral("A"), QStringLiteral("B'"), QStringLiteral("C")};

    int copy = -1;
    ASSERT_TRUE(a.db.CopyItemRecords(stack, to, QStringLiteral("copy"), &titles, copy))
        << qPrintable(a.db.m_strError);
    EXPECT_EQ(a.rows(QStringLiteral("SELECT FolderNo, MotherItemNo, PageNo, ItemType, Title FROM ItemMST "
                                    "WHERE ItemNo = ?"),
                  {copy}),
        QStringList{QString::number(to) + QStringLiteral(",0,2,1,copy")});
    const QStringList copied = pagesOf(copy);
    ASSERT_EQ(copied.size(), 3);
    const QStringList expectedTitles = {"A", EncodeDbText(QStringLiteral("B'")), "C"};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = copied[i].split(u',');
        // The new pages are numbered above the new stack: its number has to exist first, since
        // each page row stores it as its mother.
        EXPECT_GT(f[0].toInt(), copy);
        EXPECT_FALSE(pages.contains(f[0].toInt()));
        EXPECT_EQ(f.mid(1),
            (QStringList{
                QString::number(to), QString::number(copy), QString::number(i + 1), expectedTitles[i]}));
    }
    EXPECT_EQ(a.sideRowsOf(copy), a.sideRowsOf(stack));
    EXPECT_EQ(a.sideRowsOf(copied[1].section(u',', 0, 0).toInt()), a.sideRowsOf(pages[1]));
    EXPECT_EQ(a.sideCounts(copied[0].section(u',', 0, 0).toInt()), QStringLiteral("0,0,0,0"));
    // The source stack is as it was.
    EXPECT_EQ(
        a.rows(QStringLiteral("SELECT Title FROM ItemMST WHERE MotherItemNo = ? ORDER BY PageNo"), {stack}),
        (QStringList{"p1", "p2", "p3"}));

    ItemData shown;
    ASSERT_TRUE(a.db.GetStackPage(copy, 2, shown));
    EXPECT_EQ(shown.Title, QStringLiteral("B'"));
}

// One stack serves all the cases, since each failing call must leave the album as it found it; a
// case that breaks this also disturbs the ones after it. The first two fail on a missing number,
// the others through a trigger at a chosen row.
TEST_F(DbMoves, AMoveOrCopyThatFailsChangesNothing)
{
    QList<qint32> pages;
    const qint32 stack = a.stack(from, QStringLiteral("S"), {"p1", "p2", "p3"}, 1, &pages);
    for (qint32 n : {stack, pages[0], pages[2]})
        a.sideRows(n);
    const QStringList titles = {"A", "B", "C"};
    const QString missing = QStringLiteral("指定されたItemNo(%1)のItemは存在していません。");

    struct Case {
        const char* name;
        QString trigger; // event of an injected failure, empty for none
        QString condition;
        std::function<bool(int&)> call;
        QString message; // empty: the injected failure's
    };
    // Each condition picks its row by a text. 'x' is the new title of the stack alone, as the
    // pages take A, B and C. OLD.Title = 'p3' means the third page, still under its old title. The
    // annotation text contains the number of the item it was made for, so that text under a
    // different ItemNo marks the copy of the last page's annotation.
    const Case cases[] = {
        {"move of a missing item", {}, {},
            [&](int&) { return a.db.MoveItemToFolder(9999, to, "x", nullptr); }, missing.arg(9999)},
        {"copy of a missing item", {}, {},
            [&](int& n) { return a.db.CopyItemRecords(9999, to, "x", nullptr, n); }, missing.arg(9999)},
        {"move failing at the stack row", QStringLiteral("UPDATE OF Title ON ItemMST"),
            QStringLiteral("NEW.Title = 'x'"),
            [&](int&) { return a.db.MoveItemToFolder(stack, to, "x", &titles); }, {}},
        {"move failing at the last page", QStringLiteral("UPDATE OF FolderNo ON ItemMST"),
            QStringLiteral("OLD.Title = 'p3'"),
            [&](int&) { return a.db.MoveItemToFolder(stack, to, "y", &titles); }, {}},
        {"copy failing at the last page's annotations", QStringLiteral("INSERT ON AnnMST"),
            QStringLiteral("NEW.ItemNo <> %1 AND NEW.AnnData = 'first %1'").arg(pages[2]),
            [&](int& n) { return a.db.CopyItemRecords(stack, to, "z", &titles, n); }, {}},
    };
    for (const Case& c : cases) {
        if (!c.trigger.isEmpty())
            a.failWhen(c.trigger, c.condition);
        const QStringList before = a.dump();
        // A copy that fails must not write the caller's number, so -7 has to survive; the move
        // cases do not use it.
        int newNo = -7;
        EXPECT_FALSE(c.call(newNo)) << c.name;
        if (c.message.isEmpty())
            EXPECT_TRUE(a.db.m_strError.contains(QStringLiteral("injected failure")))
                << c.name << qPrintable(a.db.m_strError);
        else
            EXPECT_EQ(a.db.m_strError, c.message) << c.name;
        EXPECT_EQ(newNo, -7) << c.name;
        EXPECT_EQ(a.dump(), before) << c.name;
        // The trigger has to go before the next case works on the same stack. IF EXISTS covers the
        // first two cases, which install none.
        a.exec(QStringLiteral("DROP TRIGGER IF EXISTS injected_%1").arg(a.m_triggers));
    }
}

// Two albums open at once, as when items go from one album to another: each
// database's changes are its own, made and undone in its own transactions.
TEST_F(DbMoves, TwoAlbumsOpenAtOnceKeepTheirChangesApart)
{
    Album b;
    ASSERT_TRUE(b.open(testsupport::MakeTempDir(QStringLiteral("second")), QStringLiteral("Local002.mdb")));
    const qint32 bFolder = b.folder(QStringLiteral("dest"));
    const qint32 bOther = b.folder(QStringLiteral("other"));

    const qint32 item = a.item(from, QStringLiteral("travels"));
    a.sideRows(item);

    // The cases depend on their order: the first sets copied, which both others copy from, and the
    // second leaves the item 'moved' that the third deletes. An ASSERT that fails inside run
    // leaves that lambda alone, so check is still called.
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    int copied = 0;
    QStringList aBefore, bBefore;
    const Case cases[] = {
        {"the item's record added to the second album, then deleted from the first",
            [&] {
                ItemData rec;
                rec.ItemNo = item;
                ASSERT_TRUE(a.db.GetItem(rec));
                // The folder number read from the first album means nothing in the second, so it
                // is replaced before the record is added. AddItem writes the new item number back
                // into rec, which is where copied gets its value.
                rec.FolderNo = bFolder;
                ASSERT_TRUE(b.db.AddItem(rec)) << qPrintable(b.db.m_strError);
                copied = rec.ItemNo;
                // Reached only when AddItem succeeded, since the ASSERT above leaves the lambda
                // otherwise, so the item is not deleted before the second album has it.
                ASSERT_TRUE(a.db.DeleteItem(item));
            },
            [&] {
                EXPECT_EQ(
                    a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE ItemNo = ?"), {item}), 0);
                EXPECT_EQ(a.sideCounts(item), QStringLiteral("0,0,0,0"));
                EXPECT_EQ(
                    b.rows(QStringLiteral("SELECT FolderNo, Title FROM ItemMST WHERE ItemNo = ?"), {copied}),
                    QStringList{QString::number(bFolder) + QStringLiteral(",travels")});
            }},
        {"a failure in the second album undoes only its own change",
            [&] {
                aBefore = a.dump();
                bBefore = b.dump();
                b.failWhen(QStringLiteral("INSERT ON ItemMST"));
                // copied is both the source and the output here. A failed copy does not touch its
                // output, so the third case still finds the item's number in it.
                EXPECT_FALSE(b.db.CopyItemRecords(copied, bOther, QStringLiteral("c"), nullptr, copied));
                // The first trigger installed in an album is named injected_1. It has to go, as
                // the third case inserts into the second album again.
                b.exec(QStringLiteral("DROP TRIGGER injected_1"));
                ASSERT_TRUE(a.db.MoveItemToFolder(
                    a.item(from, QStringLiteral("second")), to, QStringLiteral("moved"), nullptr));
            },
            [&] {
                EXPECT_EQ(b.dump(), bBefore);
                EXPECT_NE(a.dump(), aBefore);
                EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE Title = 'moved'")), 1);
            }},
        {"an open transaction of the first album does not cover the second",
            [&] {
                bBefore = b.dump();
                // The copy in the second album falls between BeginTrans and Rollback of the first.
                // The rollback must bring 'moved' back and leave 'copied' in place, which could
                // not both happen if the two albums shared a transaction.
                a.db.m_pWorkspace->BeginTrans();
                ASSERT_TRUE(a.db.DeleteItem(
                    a.number(QStringLiteral("SELECT ItemNo FROM ItemMST WHERE Title = 'moved'"))));
                int n = 0;
                ASSERT_TRUE(b.db.CopyItemRecords(copied, bOther, QStringLiteral("copied"), nullptr, n));
                a.db.m_pWorkspace->Rollback();
            },
            [&] {
                EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE Title = 'moved'")), 1);
                EXPECT_EQ(b.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE Title = 'copied'")), 1);
                EXPECT_NE(b.dump(), bBefore);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        c.check();
    }
    // The second album was opened by this test and not by the fixture, so the test closes it and
    // checks the result.
    EXPECT_TRUE(b.db.CloseDatabase());
}
