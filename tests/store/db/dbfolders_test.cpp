// Folder rows: adding, reading, changing and deleting them, and the folder
// cursor with its path patterns.
#include "store/db/storedtext.h"
#include "support/dbrows_fixture.h"

#include <algorithm>

using dbrowstest::AlbumTest;

namespace {

using DbFolders = AlbumTest;

// Fills each field with a value that a lost or swapped column would betray. FolderNo stays unset,
// because AddFolder gives the number and writes it back into the record. MediaID has its top bit
// set, so a column read as a signed 32-bit number has to be turned back to compare equal.
FolderData folderRecord(const QString& path, const QString& label, bool desktop = false)
{
    FolderData f;
    f.Path = path;
    f.Label = label;
    f.Desktop = desktop;
    f.MediaID = 0xF00DCAFEu;
    f.ReadOnly = true;
    f.ExtFlag = 0x35;
    f.Kind = NK_LOCAL_FOLDER;
    f.DesktopNo = 4;
    return f;
}

// Every path the cursor delivers, in its order, and whether it ended properly.
QStringList walk(CdbDatabase& db)
{
    // The caller must have run one of the First members before. A failing step returns its error
    // text as the only entry, so the caller's comparison fails and prints the reason.
    QStringList paths;
    for (;;) {
        FolderData f;
        bool end = false;
        if (!db.NextFolder(f, end))
            return {QStringLiteral("<failed: ") + db.m_strError + u'>'};
        if (end)
            break;
        paths << f.Path;
    }
    // The end row alone does not finish a walk. EndFolder must follow, or the cursor stays open
    // for whatever the test does next.
    EXPECT_TRUE(db.EndFolder());
    return paths;
}

} // namespace

TEST_F(DbFolders, RowsRoundTripInDisplayFormAndAreStoredInStoredForm)
{
    FolderData root = folderRecord(QString(), QStringLiteral("アルバム"), true);
    ASSERT_TRUE(a.db.AddFolder(root)) << qPrintable(a.db.m_strError);
    // The apostrophe would end an SQL literal early if the path were pasted into a statement as it
    // stands. It and the bar also make the stored form worth comparing below.
    FolderData sub = folderRecord(QStringLiteral("旅行/o'neil|2"), QStringLiteral("it's|here"));
    ASSERT_TRUE(a.db.AddFolder(sub));
    EXPECT_GT(root.FolderNo, 0);
    EXPECT_EQ(sub.FolderNo, root.FolderNo + 1);
    EXPECT_EQ(sub.Kind, NK_LOCAL_FOLDER); // the members keep to the row part
    // Reads the row with plain SQL, past the decoding in GetFolder, so it sees the stored form
    // itself. The fixture joins the columns of a row with commas.
    EXPECT_EQ(a.rows(QStringLiteral("SELECT Path, Label FROM FolderMST WHERE FolderNo = ?"), {sub.FolderNo}),
        QStringList{EncodeDbText(sub.Path) + u',' + EncodeDbText(sub.Label)});

    FolderData got;
    got.FolderNo = sub.FolderNo;
    // Kind is set to another value than the one added, to show that GetFolder fills in the row's
    // columns and leaves this field to the caller.
    got.Kind = NK_LOCAL_ALBUM;
    ASSERT_TRUE(a.db.GetFolder(got));
    EXPECT_EQ(got.Path, sub.Path);
    EXPECT_EQ(got.Label, sub.Label);
    EXPECT_EQ(got.MediaID, 0xF00DCAFEu);
    EXPECT_TRUE(got.ReadOnly);
    EXPECT_FALSE(got.Desktop);
    EXPECT_EQ(got.ExtFlag, 0x35u);
    EXPECT_EQ(got.Kind, NK_LOCAL_ALBUM);

    // Found by its path (apostrophe and bar included) and changed in place.
    FolderData byPath;
    // Only the path is given. The lookup fills in the rest, FolderNo included, and UpdateFolder
    // below uses that number to pick the row, which is why the path itself can be changed.
    byPath.Path = sub.Path;
    ASSERT_TRUE(a.db.GetFolderByPath(byPath)) << qPrintable(a.db.m_strError);
    EXPECT_EQ(byPath.FolderNo, sub.FolderNo);
    byPath.Label = QStringLiteral("new 'label'");
    byPath.Path = QStringLiteral("旅行/o'neil|3");
    byPath.MediaID = 7;
    byPath.ReadOnly = false;
    byPath.Desktop = true;
    byPath.ExtFlag = 0x80000002u;
    ASSERT_TRUE(a.db.UpdateFolder(byPath));
    // Starts from an empty record, so that values left from the first read cannot pass for the
    // updated ones.
    got = FolderData();
    got.FolderNo = sub.FolderNo;
    ASSERT_TRUE(a.db.GetFolder(got));
    EXPECT_EQ(got.Label, byPath.Label);
    EXPECT_EQ(got.Path, byPath.Path);
    EXPECT_EQ(got.MediaID, 7u);
    EXPECT_FALSE(got.ReadOnly);
    EXPECT_TRUE(got.Desktop);
    EXPECT_EQ(got.ExtFlag, 0x80000002u);
    // The root row was not touched.
    got.FolderNo = root.FolderNo;
    ASSERT_TRUE(a.db.GetFolder(got));
    EXPECT_EQ(got.Label, QStringLiteral("アルバム"));
}

TEST_F(DbFolders, LookupsFindTheRootByAnEmptyPathAndReportWhatIsMissing)
{
    a.folder(QStringLiteral("Photos"));
    // The root row is found by its flag, whatever path it holds.
    const qint32 root = a.folder(QStringLiteral("odd"), true);

    // The path of a new record is empty, which asks for the root. "Photos" was added first and
    // must not be taken for it, and the root is found although its own path is "odd".
    FolderData f;
    ASSERT_TRUE(a.db.GetFolderByPath(f)) << qPrintable(a.db.m_strError);
    EXPECT_EQ(f.FolderNo, root);
    EXPECT_TRUE(f.Desktop);
    EXPECT_EQ(f.Path, QStringLiteral("odd"));

    // Folder names on this system differ by case.
    f = FolderData();
    f.Path = QStringLiteral("photos");
    EXPECT_FALSE(a.db.GetFolderByPath(f));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたPath(photos)は存在していません。"));
    EXPECT_EQ(f.FolderNo, -1);

    f.FolderNo = 99;
    EXPECT_FALSE(a.db.GetFolder(f));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたFolderNo(99)は存在していません。"));
}

TEST_F(DbFolders, DeletingAFolderTakesItsItemsAndTheirSideRowsOrNothing)
{
    const qint32 keep = a.folder(QStringLiteral("keep"));
    const qint32 gone = a.folder(QStringLiteral("gone"));
    const qint32 kept = a.item(keep, QStringLiteral("k"));
    QList<qint32> pages;
    // Makes one stack row with two page rows below it, all in the folder to be deleted. With the
    // single item that is four item rows to go, and one in the other folder to stay.
    const qint32 stack
        = a.stack(gone, QStringLiteral("s"), {QStringLiteral("p1"), QStringLiteral("p2")}, 1, &pages);
    const qint32 single = a.item(gone, QStringLiteral("g"));
    for (qint32 n : {kept, stack, pages[0], pages[1], single})
        a.sideRows(n);

    // A failure of the last statement leaves every table as it was.
    const QStringList before = a.dump();
    // The trigger fails the delete of the folder row, by which time the item and side rows are
    // already deleted. The equal dumps show that the whole transaction was rolled back.
    a.failWhen(QStringLiteral("DELETE ON FolderMST"));
    EXPECT_FALSE(a.db.DeleteFolder(gone));
    EXPECT_TRUE(a.db.m_strError.contains(QStringLiteral("injected failure"))) << qPrintable(a.db.m_strError);
    EXPECT_EQ(a.dump(), before);
    // The trigger would make the next DeleteFolder fail as well, so it has to go first.
    a.exec(QStringLiteral("DROP TRIGGER injected_1"));

    ASSERT_TRUE(a.db.DeleteFolder(gone)) << qPrintable(a.db.m_strError);
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM FolderMST WHERE FolderNo = ?"), {gone}), 0);
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE FolderNo = ?"), {gone}), 0);
    for (qint32 n : {stack, pages[0], pages[1], single})
        EXPECT_EQ(a.sideCounts(n), QStringLiteral("0,0,0,0")) << n;
    EXPECT_EQ(a.sideCounts(kept), QStringLiteral("1,1,1,2"));
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST")), 1);
}

TEST_F(DbFolders, TheCursorWalksTopFoldersAllFoldersAndFoldersByPath)
{
    a.folder(QString(), true);
    // Added out of path order and with names differing only by case, so that the order of adding
    // and the order by path give different lists.
    for (const char* p : {"b", "a/c", "a", "a/c/d", "B"})
        a.folder(QString::fromUtf8(p));

    // A walk needs its First; End without one fails.
    FolderData f;
    bool end = false;
    EXPECT_FALSE(a.db.NextFolder(f, end));
    EXPECT_EQ(a.db.m_strError, kDbErrFirstNotRun);
    // Cleared so that the text checked next must come from EndFolder and not from the failed
    // NextFolder.
    a.db.m_strError.clear();
    EXPECT_FALSE(a.db.EndFolder());
    EXPECT_EQ(a.db.m_strError, kDbErrFirstNotRun);

    // Top folders are the root and the paths without a slash, so "a/c" and "a/c/d" are left out.
    // The expected order is the one they were added in.
    ASSERT_TRUE(a.db.FirstTopFolder());
    EXPECT_EQ(
        walk(a.db), (QStringList{QString(), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B")}));
    // The order is by character code: "B" (0x42) comes before "a" (0x61), and a folder comes
    // directly before its subfolders here.
    ASSERT_TRUE(a.db.FirstFolderByPath());
    EXPECT_EQ(walk(a.db),
        (QStringList{QString(), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("a/c"),
            QStringLiteral("a/c/d"), QStringLiteral("b")}));

    // The end row repeats until EndFolder; a new First restarts an open walk.
    ASSERT_TRUE(a.db.FirstFolder());
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(a.db.NextFolder(f, end) && !end);
    for (int i = 0; i < 2; ++i) {
        // A number left over from before must not survive the end row, so it is set to 5 and
        // expected back as -1.
        f.FolderNo = 5;
        ASSERT_TRUE(a.db.NextFolder(f, end));
        EXPECT_TRUE(end);
        EXPECT_EQ(f.FolderNo, -1);
    }
    // The walk above was not ended. Starting again is allowed for folders and begins at the first
    // row, hence all six rows.
    ASSERT_TRUE(a.db.FirstFolder());
    EXPECT_EQ(walk(a.db).size(), 6);
    EXPECT_FALSE(a.db.m_pFolderRS->IsOpen());
}

TEST_F(DbFolders, TheFolderWalksHandEachRowOnceStopWhenToldAndCloseTheCursor)
{
    const QStringList made = {QString(), QStringLiteral("b"), QStringLiteral("a/c"), QStringLiteral("a"),
        QStringLiteral("a/c/d"), QStringLiteral("B"), QStringLiteral("a b")};
    a.folder(made.front(), true);
    for (const QString& p : made.mid(1))
        a.folder(p);
    QStringList sorted = made;
    // Gives "", "B", "a", "a b", "a/c", "a/c/d", "b". The space (0x20) sorts before the slash
    // (0x2F), so "a b" comes between "a" and its subfolders.
    std::sort(sorted.begin(), sorted.end()); // code-unit order: the paths are ASCII
    QStringList unordered;

    struct Case {
        const char* name;
        bool byPath;
        int stopAfter; // the visit says stop at this row; 0 for never
    };
    for (const Case c : {Case{"all", false, 0}, Case{"by path", true, 0}, Case{"by path, stopped", true, 3},
             Case{"all, stopped", false, 1}}) {
        QStringList seen;
        // Returning false stops the walk. The row is noted first, so with stopAfter 3 the third
        // row is still in the list; with 0 the sizes 1, 2 and so on never match and the walk runs
        // to its end.
        const auto visit = [&](const FolderData& row) {
            seen << row.Path;
            return int(seen.size()) != c.stopAfter;
        };
        // Being stopped by the visit is no failure: the walk returns true and closes the cursor in
        // that case too.
        EXPECT_TRUE(c.byPath ? a.db.ForEachFolderByPath(visit) : a.db.ForEachFolder(visit)) << c.name;
        EXPECT_FALSE(a.db.m_pFolderRS->IsOpen()) << c.name;
        if (c.byPath)
            EXPECT_EQ(seen, c.stopAfter ? sorted.mid(0, c.stopAfter) : sorted) << c.name;
        else if (!c.stopAfter)
            unordered = seen;
        else
            EXPECT_EQ(seen.size(), c.stopAfter) << c.name;
    }
    // ForEachFolder promises no order here, so its rows are compared only after sorting.
    std::sort(unordered.begin(), unordered.end());
    EXPECT_EQ(unordered, sorted);

    // On a closed album neither walk starts, and nothing is visited.
    EXPECT_TRUE(a.db.CloseDatabase());
    int visited = 0;
    const auto count = [&visited](const FolderData&) { return ++visited > 0; };
    EXPECT_FALSE(a.db.ForEachFolder(count));
    EXPECT_FALSE(a.db.ForEachFolderByPath(count));
    EXPECT_EQ(visited, 0);
}

TEST_F(DbFolders, PatternsMatchPathsAndEscapedNamesStandForThemselves)
{
    for (const char* p : {"a", "a/b", "a/b/c", "A/s", "ab/q", "a[1]", "a[1]/x", "a1/x", "a*", "a*/y", "a?/z",
             "a#1/w", "a71/w", "a%_/r", "aXY/r", "50%/t", "o'k/u", "x^/v", "x-/v", "x!/v", "a[1"})
        a.folder(QString::fromUtf8(p));

    struct Case {
        QString pattern;
        QStringList expected;
    };
    const auto sub = [](const char* literal) {
        return CdbDatabase::EscapeFolderPattern(QString::fromUtf8(literal)) + QStringLiteral("/*");
    };
    const Case cases[] = {
        // Subfolders of a folder, case counting.
        {QStringLiteral("a/*"), {"a/b", "a/b/c"}},
        {QStringLiteral("a/[!/]*"), {"a/b", "a/b/c"}},
        // Names holding pattern characters, made literal.
        {sub("a[1]"), {"a[1]/x"}},
        {sub("a*"), {"a*/y"}},
        {sub("a?"), {"a?/z"}},
        {sub("a#1"), {"a#1/w"}},
        {sub("a%_"), {"a%_/r"}},
        {sub("o'k"), {"o'k/u"}},
        // The same names unescaped are patterns.
        {QStringLiteral("a#1/*"), {"a71/w"}},
        {QStringLiteral("a?"
                        "?/*"),
            {"a%_/r", "aXY/r", "a71/w", "a#1/w", "a/b/c"}},
        {QStringLiteral("a[1]/*"), {"a1/x"}},
        // Sets, ranges and negation.
        {QStringLiteral("x[-^]/*"), {"x^/v", "x-/v"}},
        {QStringLiteral("x[!-^]/*"), {"x!/v"}},
        {QStringLiteral("[A-Z]/*"), {"A/s"}},
        {QStringLiteral("#*"), {"50%/t"}},
        // The stored form of a path matches as well as its display form.
        {EncodeDbText(QStringLiteral("o'k/*")), {"o'k/u"}},
        // A "[" without its "]" is a character of the name.
        {QStringLiteral("a[1"), {"a[1"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(a.db.FirstFolderLike(c.pattern)) << qPrintable(a.db.m_strError);
        QStringList got = walk(a.db);
        got.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(got, expected) << qPrintable(c.pattern);
    }
    // Only the characters that open a pattern are put in brackets. "]", "!", "-" and "^" have a
    // meaning only inside a set, and "%" and "_" have none in these patterns, so they stay as they
    // are.
    EXPECT_EQ(CdbDatabase::EscapeFolderPattern(QStringLiteral("[a]*?#!-^]%_")),
        QStringLiteral("[[]a][*][?][#]!-^]%_"));
}

TEST_F(DbFolders, MembersOnAClosedDatabaseFailWithATextAndNoCrash)
{
    EXPECT_TRUE(a.db.CloseDatabase());
    FolderData f = folderRecord(QStringLiteral("x"), QStringLiteral("x"));
    EXPECT_FALSE(a.db.AddFolder(f));
    EXPECT_FALSE(a.db.GetFolder(f));
    EXPECT_FALSE(a.db.DeleteFolder(1));
    // The members above may have left a text; clearing it makes the next check depend on
    // FirstFolder alone.
    a.db.m_strError.clear();
    EXPECT_FALSE(a.db.FirstFolder());
    EXPECT_FALSE(a.db.m_strError.isEmpty());
    bool end = false;
    EXPECT_FALSE(a.db.NextFolder(f, end));
}
