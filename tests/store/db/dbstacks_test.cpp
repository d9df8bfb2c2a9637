// Stacks: made, merged, dissolved, pages taken out and reordered; each change
// whole or not at all.
#include "support/dbrows_fixture.h"

#include <functional>

using dbrowstest::AlbumTest;

namespace {

// Each test changes rows through a.db and then checks the tables with plain SELECT statements, so
// a wrong write cannot be hidden by a reader that makes the same mistake.
class DbStacks : public AlbumTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the two folders are written as rows of the
        // album it prepares.
        AlbumTest::SetUp();
        folder = a.folder(QStringLiteral("f"));
        other = a.folder(QStringLiteral("g"));
    }

    // "shows <page>: <titles in page order>", from the rows themselves; a page
    // out of the stack's folder or a gap in the numbers shows up as a mismatch.
    QString state(qint32 stack)
    {
        // Each result row arrives as one string with its columns joined by commas, so the order of
        // the columns here fixes the indexes used below: f[0] is the type, f[1] the shown page,
        // f[2] the folder and f[3] the mother. Titles in these tests must hold no comma, or the
        // split would shift the fields.
        const QStringList row
            = a.rows(QStringLiteral("SELECT ItemType, PageNo, FolderNo, MotherItemNo FROM ItemMST "
                                    "WHERE ItemNo = ?"),
                {stack});
        // Checked before row[0] is read, since a deleted stack gives an empty list. Tests compare
        // against this word to prove that the row has been removed.
        if (row.isEmpty())
            return QStringLiteral("gone");
        const QStringList f = row[0].split(u',');
        QString out = QStringLiteral("shows %1:").arg(f[1]);
        // A stack row has type 1 and lies at top level, so its own mother number is 0. Anything
        // else adds a remark that no expected text contains, and the comparison fails.
        if (f[0] != QStringLiteral("1") || f[3] != QStringLiteral("0"))
            out += QStringLiteral(" (not a stack row)");
        int expected = 1;
        for (const QString& page : a.rows(QStringLiteral("SELECT PageNo, Title, FolderNo FROM ItemMST "
                                                         "WHERE MotherItemNo = ? ORDER BY PageNo"),
                 {stack})) {
            const QStringList p = page.split(u',');
            out += u' ' + p[1];
            // The counter steps in the left operand of ||, which is evaluated for every page, so
            // it advances even when the folder is what differs. Pages numbered 1, 3, 4 in folder 5
            // give "p1 p3(#3 in 5) p4(#4 in 5)", because 2 and 3 were expected.
            if (p[0].toInt() != expected++ || p[2] != f[2])
                out += QStringLiteral("(#%1 in %2)").arg(p[0], p[2]);
        }
        return out;
    }

    // Titles of the folder's top-level single items, sorted.
    QStringList singles(qint32 folderNo)
    {
        // Each entry is "title,PageNo", so an item that left a stack must read "p1,0": the page
        // number has to be reset as well as the mother. Stack rows also have mother 0 and are kept
        // out by the type.
        QStringList out = a.rows(QStringLiteral("SELECT Title, PageNo FROM ItemMST WHERE FolderNo = ? AND "
                                                "MotherItemNo = 0 AND ItemType <> 1"),
            {folderNo});
        out.sort();
        return out;
    }

    qint32 folder = 0;
    // Holds what does not belong with the stack under test: an item that may not be stacked with
    // those of the first folder, or a page that strayed.
    qint32 other = 0;
};

// Gives MakeStack a record whose number, type, extension and mother do not fit a new stack. On
// success these must be replaced, on failure the number 555 must still be there. The quotes in the
// title would break a statement that had the text pasted in unescaped.
ItemData stackRecord(qint32 folderNo)
{
    ItemData s;
    s.ItemNo = 555;
    s.FolderNo = folderNo;
    s.Title = QStringLiteral("new 'stack'");
    s.Ext = QStringLiteral("jpg");
    s.ItemType = IT_PICTURE;
    s.MotherItemNo = 9;
    s.ItemDateTime = COleDateTime(2024, 2, 3, 4, 5, 6);
    s.Creator = QStringLiteral("user");
    s.TebureLen = -1.f;
    s.TebureAngle = -1.f;
    s.PinbokeRadius = -1.f;
    return s;
}

} // namespace

TEST_F(DbStacks, MakingAStackNumbersThePagesInTheGivenOrderAndMergesStacks)
{
    const qint32 i5 = a.item(folder, QStringLiteral("five"));
    const qint32 i9 = a.item(folder, QStringLiteral("nine"));
    const qint32 i7 = a.item(folder, QStringLiteral("seven"));
    const qint32 order[] = {i5, i9, i7};
    ItemData s = stackRecord(folder);
    ASSERT_TRUE(a.db.MakeStack(order, 3, s)) << qPrintable(a.db.m_strError);
    // The record is also an output: after success it carries the number of the new row, together
    // with the type, the empty extension, the mother 0 and the page count that were stored for it.
    EXPECT_GT(s.ItemNo, i7);
    EXPECT_EQ(s.ItemType, IT_STACK);
    EXPECT_TRUE(s.Ext.isEmpty());
    EXPECT_EQ(s.MotherItemNo, 0);
    EXPECT_EQ(s.PageCount, 3);
    // Looks the row up by the returned number, so this also proves that the number belongs to the
    // row just written. A new stack shows page 1.
    EXPECT_EQ(state(s.ItemNo), QStringLiteral("shows 1: five nine seven"));
    ItemData got;
    got.ItemNo = s.ItemNo;
    // Reads the stack back through the database method, to show that the quoted title and the date
    // came from the record passed in and that the page count agrees with the three page rows.
    ASSERT_TRUE(a.db.GetItem(got));
    EXPECT_EQ(got.Title, QStringLiteral("new 'stack'"));
    EXPECT_EQ(got.ItemDateTime, COleDateTime(2024, 2, 3, 4, 5, 6));
    EXPECT_EQ(got.PageCount, 3);
    // All three items now have the stack as mother, so none is left at top level.
    EXPECT_TRUE(singles(folder).isEmpty());

    // An item, a stack of three and another item: the stack brings its pages in
    // their order and goes, with all its side rows; its pages keep theirs.
    const qint32 first = a.item(folder, QStringLiteral("first"));
    QList<qint32> pages;
    // This stack shows page 2, yet the merged one below must show page 1: the shown page of a
    // stack that is taken in is not carried over.
    const qint32 merged = a.stack(folder, QStringLiteral("S"), {"s1", "s2", "s3"}, 2, &pages);
    const qint32 last = a.item(folder, QStringLiteral("last"));
    // Side rows are given to the stack that disappears and to one page that survives, so the two
    // counts below tell a delete aimed at the stack from one that also hits its pages.
    a.sideRows(merged);
    a.sideRows(pages[1]);
    const qint32 list[] = {first, merged, last};
    ItemData t = stackRecord(folder);
    ASSERT_TRUE(a.db.MakeStack(list, 3, t)) << qPrintable(a.db.m_strError);
    // The count is of pages and not of list entries: 1 + 3 + 1 = 5 from a list of three numbers.
    EXPECT_EQ(t.PageCount, 5);
    EXPECT_EQ(state(t.ItemNo), QStringLiteral("shows 1: first s1 s2 s3 last"));
    EXPECT_EQ(state(merged), QStringLiteral("gone"));
    EXPECT_EQ(a.sideCounts(merged), QStringLiteral("0,0,0,0"));
    EXPECT_EQ(a.sideCounts(pages[1]), QStringLiteral("1,1,1,2"));

    // Two stacks merge into one.
    const qint32 both[] = {t.ItemNo, s.ItemNo};
    ItemData u = stackRecord(folder);
    ASSERT_TRUE(a.db.MakeStack(both, 2, u));
    EXPECT_EQ(state(u.ItemNo), QStringLiteral("shows 1: first s1 s2 s3 last five nine seven"));
    // Three stacks have gone into this one by now, and each of their rows must have been deleted;
    // a leftover empty stack would raise the count.
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE ItemType = 1")), 1);
}

TEST_F(DbStacks, AStackThatCannotBeMadeChangesNothing)
{
    const qint32 x = a.item(folder, QStringLiteral("x"));
    const qint32 y = a.item(folder, QStringLiteral("y"));
    const qint32 far = a.item(other, QStringLiteral("far"));
    QList<qint32> pages;
    a.stack(folder, QStringLiteral("S"), {"s1", "s2"}, 1, &pages);
    a.sideRows(x);

    struct Case {
        const char* name;
        // Passed to MakeStack with its length, so an empty list means a count of 0.
        QList<qint32> numbers;
        QString message; // empty: the last text stays
        std::function<void()> arrange;
    };
    // The checks differ in how they report. A repeated number gets the same message as a page of
    // another stack, while a list of fewer than two numbers fails without setting any text.
    const Case cases[] = {
        {"an item of another folder", {x, far}, QStringLiteral("複数のFolderのItemが含ませています。"), {}},
        {"a page of another stack", {x, pages[0]},
            QStringLiteral("他のStackに積まれているitemが指定されました。"), {}},
        {"the same item twice", {x, y, x}, QStringLiteral("他のStackに積まれているitemが指定されました。"),
            {}},
        {"a number without a row", {x, 9999}, QStringLiteral("指定されたItemNo(9999)が存在していません。"),
            {}},
        {"a single number", {x}, QString(), {}},
        {"no number", {}, QString(), {}},
        {"a failing statement", {x, y}, QString(),
            [&] {
                // The failure strikes when the item titled y, second in the list, gets its mother,
                // so whatever was written before that must be rolled back. The loop never removes
                // this arrangement, which is why the case has to stay last.
                a.failWhen(
                    QStringLiteral("UPDATE OF MotherItemNo ON ItemMST"), QStringLiteral("OLD.Title = 'y'"));
            }},
    };
    for (const Case& c : cases) {
        // Arranged before the dump is taken, so that nothing the arrangement adds can count as a
        // change made by MakeStack.
        if (c.arrange)
            c.arrange();
        const QStringList before = a.dump();
        // A known text shows whether the call wrote a message: the cases with an empty expected
        // message must leave "earlier" in place.
        a.db.m_strError = QStringLiteral("earlier");
        ItemData s = stackRecord(folder);
        EXPECT_FALSE(a.db.MakeStack(c.numbers.data(), int(c.numbers.size()), s)) << c.name;
        if (c.arrange)
            EXPECT_TRUE(a.db.m_strError.contains(QStringLiteral("injected failure"))) << c.name;
        else
            EXPECT_EQ(a.db.m_strError, c.message.isEmpty() ? QStringLiteral("earlier") : c.message) << c.name;
        // A failed call must not hand out a number, or the caller would hold one for a stack that
        // does not exist.
        EXPECT_EQ(s.ItemNo, 555) << c.name;
        // No stack row, no counter step, nothing else.
        EXPECT_EQ(a.dump(), before) << c.name;
    }
}

TEST_F(DbStacks, DissolvingMakesEveryPageATopLevelItemOfTheStacksFolder)
{
    QList<qint32> pages;
    const qint32 stack = a.stack(folder, QStringLiteral("S"), {"p1", "p2", "p3"}, 2, &pages);
    a.sideRows(stack);
    a.sideRows(pages[0]);
    // A page that strayed into another folder comes back with the others.
    a.exec(QStringLiteral("UPDATE ItemMST SET FolderNo = ? WHERE ItemNo = ?"), {other, pages[2]});

    ASSERT_TRUE(a.db.DissolveStack(stack)) << qPrintable(a.db.m_strError);
    EXPECT_EQ(state(stack), QStringLiteral("gone"));
    // p3 is listed although its row was moved to the other folder: dissolving writes the stack's
    // own folder into every page, and sets page number and mother to 0.
    EXPECT_EQ(singles(folder), (QStringList{"p1,0", "p2,0", "p3,0"}));
    EXPECT_EQ(a.sideCounts(stack), QStringLiteral("0,0,0,0"));
    EXPECT_EQ(a.sideCounts(pages[0]), QStringLiteral("1,1,1,2"));

    // After the dissolve pages[0] is an ordinary item, and 9999 has no row. Both get the same
    // message, and neither attempt may alter a row.
    for (qint32 notStack : {pages[0], 9999}) {
        const QStringList before = a.dump();
        EXPECT_FALSE(a.db.DissolveStack(notStack));
        EXPECT_EQ(a.db.m_strError,
            QStringLiteral("指定されたItemNo(%1)は存在していないか、Stackではありません。").arg(notStack));
        EXPECT_EQ(a.dump(), before);
    }
}

TEST_F(DbStacks, RemovingPagesKeepsTheShownPageAndClosesTheGap)
{
    struct Case {
        const char* name;
        int shown; // the page the stack shows before
        int removePage; // 0: the shown page (RemoveStackPage), else that page (RemoveStackItem)
        QString after; // the stack afterwards
        QString leaving; // the page that became a single item
    };
    // The stack keeps its shown page number unless that number no longer fits. Removing a page
    // before the shown one lowers it by one (shown 3, remove 1, gives 2), so the same picture
    // stays in view. Removing the shown page lets the next one move up into its number, and only
    // the last page falls back from 4 to 3.
    const Case cases[] = {
        {"shown last page", 4, 0, QStringLiteral("shows 3: p1 p2 p3"), QStringLiteral("p4")},
        {"shown middle page", 2, 0, QStringLiteral("shows 2: p1 p3 p4"), QStringLiteral("p2")},
        {"shown first page", 1, 0, QStringLiteral("shows 1: p2 p3 p4"), QStringLiteral("p1")},
        {"page before the shown one", 3, 1, QStringLiteral("shows 2: p2 p3 p4"), QStringLiteral("p1")},
        {"page after the shown one", 2, 4, QStringLiteral("shows 2: p1 p2 p3"), QStringLiteral("p4")},
        {"the shown page itself", 2, 2, QStringLiteral("shows 2: p1 p3 p4"), QStringLiteral("p2")},
        {"the shown last page itself", 4, 4, QStringLiteral("shows 3: p1 p2 p3"), QStringLiteral("p4")},
        {"last page, another shown", 3, 4, QStringLiteral("shows 3: p1 p2 p3"), QStringLiteral("p4")},
    };
    for (const Case& c : cases) {
        QList<qint32> pages;
        const qint32 stack = a.stack(folder, QStringLiteral("S"), {"p1", "p2", "p3", "p4"}, c.shown, &pages);
        // Starts as true, so the check below passes only if the call itself sets it to false.
        bool dissolved = true;
        const bool ok = c.removePage == 0 ? a.db.RemoveStackPage(stack, dissolved)
                                          : a.db.RemoveStackItem(stack, pages[c.removePage - 1], dissolved);
        ASSERT_TRUE(ok) << c.name << qPrintable(a.db.m_strError);
        EXPECT_FALSE(dissolved) << c.name;
        EXPECT_EQ(state(stack), c.after) << c.name;
        EXPECT_EQ(singles(folder), QStringList{c.leaving + QStringLiteral(",0")}) << c.name;
        // Clears all items, since singles() looks at the whole folder and would otherwise list the
        // pages left over from earlier cases.
        a.exec(QStringLiteral("DELETE FROM ItemMST"));
    }
}

TEST_F(DbStacks, RemovingFromAStackOfTwoDissolvesItAndBadNumbersChangeNothing)
{
    // Both ways of removing a page must end alike: one page would be left, so the stack is
    // dissolved and both pages become single items, not just the one removed.
    for (bool byItem : {false, true}) {
        QList<qint32> pages;
        const qint32 stack = a.stack(folder, QStringLiteral("S"), {"p1", "p2"}, 2, &pages);
        // Starts as false here, the reverse of the test above, so that the call has to report the
        // dissolve.
        bool dissolved = false;
        ASSERT_TRUE(byItem ? a.db.RemoveStackItem(stack, pages[0], dissolved)
                           : a.db.RemoveStackPage(stack, dissolved));
        EXPECT_TRUE(dissolved);
        EXPECT_EQ(state(stack), QStringLiteral("gone"));
        EXPECT_EQ(singles(folder), (QStringList{"p1,0", "p2,0"}));
        a.exec(QStringLiteral("DELETE FROM ItemMST"));
    }

    QList<qint32> two, three;
    const qint32 pair = a.stack(folder, QStringLiteral("pair"), {"a1", "a2"}, 1, &two);
    const qint32 trio = a.stack(folder, QStringLiteral("trio"), {"b1", "b2", "b3"}, 1, &three);
    const qint32 single = a.item(folder, QStringLiteral("single"));
    // A stack whose shown page is none of its pages.
    const qint32 astray = a.stack(folder, QStringLiteral("astray"), {"c1", "c2", "c3"}, 7);
    const QString noStack = QStringLiteral("指定されたItemNo(%1)は存在していないか、Stackではありません。");
    // The first message names a bad stack number, the second a bad page number. The stack is
    // checked first: with a single item as the stack and a page of another stack as the item, the
    // stack's message appears.
    const QString notPage
        = QStringLiteral("指定されたItemNo(%1)は存在していないか、指定されたStackのItemではありません。");

    struct Case {
        const char* name;
        std::function<bool(bool&)> call;
        QString message;
    };
    const Case cases[] = {
        {"page of a single item", [&](bool& d) { return a.db.RemoveStackPage(single, d); },
            noStack.arg(single)},
        {"page of a page", [&](bool& d) { return a.db.RemoveStackPage(three[0], d); }, noStack.arg(three[0])},
        {"item of a single item", [&](bool& d) { return a.db.RemoveStackItem(single, three[0], d); },
            noStack.arg(single)},
        {"item of another stack", [&](bool& d) { return a.db.RemoveStackItem(trio, two[0], d); },
            notPage.arg(two[0])},
        // The pair is not dissolved for an item that is none of its pages.
        {"another stack's item from a pair", [&](bool& d) { return a.db.RemoveStackItem(pair, three[0], d); },
            notPage.arg(three[0])},
        {"a single item from a stack", [&](bool& d) { return a.db.RemoveStackItem(trio, single, d); },
            notPage.arg(single)},
        {"item number 0", [&](bool& d) { return a.db.RemoveStackItem(trio, 0, d); }, notPage.arg(0)},
        {"shown page missing", [&](bool& d) { return a.db.RemoveStackPage(astray, d); },
            QStringLiteral("指定されたPage(7)が存在していません。")},
    };
    for (const Case& c : cases) {
        const QStringList before = a.dump();
        // A refused call must leave the flag false, as a caller could otherwise take the stack for
        // dissolved.
        bool dissolved = false;
        EXPECT_FALSE(c.call(dissolved)) << c.name;
        EXPECT_FALSE(dissolved) << c.name;
        EXPECT_EQ(a.db.m_strError, c.message) << c.name;
        EXPECT_EQ(a.dump(), before) << c.name;
    }
}

TEST_F(DbStacks, ReorderingGivesEveryPageItsNewNumberOrChangesNothing)
{
    QList<qint32> pages;
    const qint32 stack = a.stack(folder, QStringLiteral("S"), {"p1", "p2", "p3"}, 2, &pages);
    const qint32 neighbour = a.stack(folder, QStringLiteral("N"), {"n1", "n2", "n3"}, 1);

    struct Case {
        const char* name;
        // Entry i holds the new number of the page that now has number i + 1. With {3, 1, 2} page
        // 1 becomes 3, page 2 becomes 1 and page 3 becomes 2, which gives p2 p3 p1.
        QList<qint32> entries;
        QString after; // empty: the call fails and nothing changes
        QString message; // for a failure; "*" for an injected one
        std::function<void()> arrange;
    };
    // The cases run on one stack and build on each other: "swap" leaves p1 p3 p2, which "identity"
    // then expects, so they cannot be rearranged freely. The shown number stays 2 throughout,
    // whichever page comes to stand there. The length is compared first; after that every number
    // from 1 to the page count must occur, and the message names the one that does not.
    const Case cases[] = {
        {"rotation", {3, 1, 2}, QStringLiteral("shows 2: p2 p3 p1"), {}, {}},
        {"back again", {2, 3, 1}, QStringLiteral("shows 2: p1 p2 p3"), {}, {}},
        {"swap", {1, 3, 2}, QStringLiteral("shows 2: p1 p3 p2"), {}, {}},
        {"identity", {1, 2, 3}, QStringLiteral("shows 2: p1 p3 p2"), {}, {}},
        {"a number twice", {1, 1, 3}, {}, QStringLiteral("指定された配列にPage(2)が見つかりません。"), {}},
        {"a number out of range", {1, 2, 4}, {}, QStringLiteral("指定された配列にPage(3)が見つかりません。"),
            {}},
        {"too few entries", {2, 1}, {},
            QStringLiteral("指定された配列の数(2)がStackのページ数(3)と一致しません。"), {}},
        {"too many entries", {4, 3, 2, 1}, {},
            QStringLiteral("指定された配列の数(4)がStackのページ数(3)と一致しません。"), {}},
        {"a failing statement", {3, 2, 1}, {}, QStringLiteral("*"),
            [&] {
                a.failWhen(QStringLiteral("UPDATE OF PageNo ON ItemMST"), QStringLiteral("NEW.PageNo = 3"));
            }},
    };
    for (const Case& c : cases) {
        if (c.arrange)
            c.arrange();
        const QStringList before = a.dump();
        const bool ok = a.db.ReorderStackPages(stack, int(c.entries.size()), c.entries.data());
        // Success is expected exactly when the case gives a text for the stack afterwards.
        EXPECT_EQ(ok, !c.after.isEmpty()) << c.name;
        if (ok) {
            EXPECT_EQ(state(stack), c.after) << c.name;
        } else {
            if (c.message == QStringLiteral("*"))
                EXPECT_TRUE(a.db.m_strError.contains(QStringLiteral("injected failure"))) << c.name;
            else
                EXPECT_EQ(a.db.m_strError, c.message) << c.name;
            EXPECT_EQ(a.dump(), before) << c.name;
        }
        // Runs after every case, failed or not: renumbering must be confined to the pages of the
        // given stack, though this one lies in the same folder and uses the same page numbers.
        EXPECT_EQ(state(neighbour), QStringLiteral("shows 1: n1 n2 n3")) << c.name;
    }
}

TEST_F(DbStacks, ReorderingANumberThatIsNoStackTouchesNoOtherRow)
{
    a.stack(folder, QStringLiteral("N"), {"n1", "n2"}, 2);
    a.item(folder, QStringLiteral("single"));
    const QStringList before = a.dump();
    const qint32 one[] = {1};
    // Number 0 would name every top-level row as a page.
    EXPECT_FALSE(a.db.ReorderStackPages(0, 1, one));
    EXPECT_EQ(a.dump(), before);
    // With no entries there is nothing to renumber, so the call succeeds without a change, and the
    // null array is accepted along with the count of 0.
    EXPECT_TRUE(a.db.ReorderStackPages(0, 0, nullptr));
    EXPECT_EQ(a.dump(), before);
}
