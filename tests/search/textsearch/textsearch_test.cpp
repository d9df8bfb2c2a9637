// The text search's run over a generated album: which items end in the hit
// table for words, patterns, exclusion, folders, kinds of file and dates, the
// stacks and pages that come with the hits, searching again, a cancel, and the
// messages for nothing found, words that cannot be compiled and a failing
// database.
#include "browser/launch/similartargets.h"
#include "platform/dao/daorecordset.h"
#include "platform/ui/messagebox.h"
#include "search/keyword/keyword.h"
#include "search/textsearch/textsearch.h"
#include "store/db/storedtext.h"
#include "support/currentalbumtest.h"
#include "support/pipelinefakes.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sqlite3.h>

namespace {

using Hits = std::set<int>;

// The fixture fills a small album with nine items whose folders, dates and texts differ in just
// the points the tests ask about. A test builds a condition with condition(), runs the search, and
// reads the SearchHit table back as a set of item numbers to compare. The table outlives a run,
// which the tests for searching again and for failing words depend on. Item numbers in the
// expected sets refer to the rows inserted in SetUp.
class TextSearchRun : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        // The four folders are near misses of one another: TRIP differs from Trip in case,
        // Trip/2005 lies below it, and Trip2 merely shares its first letters. A loose path
        // comparison would mix their items.
        m_trip = folder("Trip");
        m_upperTrip = folder("TRIP");
        m_trip2005 = folder("Trip/2005");
        m_trip2 = folder("Trip2");
        const COleDateTime june(2005, 6, 1, 12, 0, 0);
        // Item 1 is a stack; items 2 and 3 name it as their mother, with page numbers 1 and 2.
        // Mother 0 marks an item outside any stack.
        item(1, m_trip, 0, 0, IT_STACK, "アルバム", "", "", "", june);
        item(2, m_trip, 1, 1, IT_PICTURE, "page1", "jpg", "", "東京", june);
        item(3, m_trip, 1, 2, IT_PICTURE, "page2", "jpg", "", "", june);
        item(4, m_trip, 0, 0, IT_PICTURE, "京都旅行", "jpg", "山田", "旅行(京都)の写真",
            COleDateTime(2005, 4, 10, 9, 0, 0));
        // May 1 lies just past the April range used below, while item 7, at 23:00 on April 30,
        // lies just inside it, so the range has to cover its whole last day.
        item(5, m_trip, 0, 0, IT_VIDEO, "movie", "mp4", "", "Sunset at the beach",
            COleDateTime(2005, 5, 1, 9, 0, 0));
        item(6, m_upperTrip, 0, 0, IT_PICTURE, "TRIP", "jpg", "", "旅行", june);
        item(7, m_trip2005, 0, 0, IT_PICTURE, "𠮷野家", "jpg", "", "", COleDateTime(2005, 4, 30, 23, 0, 0));
        item(8, m_trip2, 0, 0, IT_PICTURE, "question?", "jpg", "", "", june);
        item(9, m_root.FolderNo, 0, 0, IT_PICTURE, "", "", "", "", june);
    }

    // The new number is read back as the highest FolderNo, so this relies on folder numbers rising
    // with each insert.
    qint32 folder(const char* path)
    {
        db().Execute(QStringLiteral("INSERT INTO FolderMST (Path, Label) VALUES (?, ?)"),
            DaoParams{QString::fromUtf8(path), QString::fromUtf8(path)});
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT max(FolderNo) FROM FolderMST"));
        return qint32(rs.GetFieldValue(0).ToInt64());
    }

    // Texts are stored through EncodeDbText, as the search expects to read them, and the date as
    // the plain number in m_dt. The caller picks the item number, which must be unused.
    void item(qint32 no, qint32 folderNo, qint32 mother, qint32 page, int type, const char* title,
        const char* ext, const char* creator, const char* comment, const COleDateTime& date)
    {
        db().Execute(
            QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                           "Ext, ItemDateTime, Creator, Comment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            DaoParams{no, folderNo, mother, page, EncodeDbText(QString::fromUtf8(title)), type,
                EncodeDbText(QString::fromUtf8(ext)), date.m_dt, EncodeDbText(QString::fromUtf8(creator)),
                EncodeDbText(QString::fromUtf8(comment))});
    }

    // An item stored more than once in the table counts once here, so the tests compare which
    // items were found and not how many rows were written.
    static Hits hits()
    {
        Hits out;
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT DISTINCT ItemNo FROM SearchHit ORDER BY ItemNo"));
        while (!rs.IsEOF()) {
            out.insert(int(rs.GetFieldValue(0).ToInt64()));
            rs.MoveNext();
        }
        return out;
    }

    // The condition as the command builds it from the pages.
    static SearchConditionData condition(const QStringList& words, const SimilarSearchSheet& pages = {})
    {
        SearchConditionData c;
        // A default sheet has no scope set, and that becomes 1; scope 2 asks for a search within
        // the hits already in the table.
        c.scope = pages.scope ? pages.scope : 1;
        c.conditions = SearchConditionData::ConditionTitle | SearchConditionData::ConditionCreator
            | SearchConditionData::ConditionComment;
        c.words = words;
        SearchTargetData target;
        EXPECT_TRUE(CSimilarTargets::Build(db(), pages, target));
        c.folderNos = target.folderNos;
        // A folder or date limit takes effect when Build flagged it. Without the flag the
        // condition bit stays off and the search is not limited by it.
        if (target.flags & SearchTargetData::FlagFolders)
            c.conditions |= SearchConditionData::ConditionFolders;
        if (target.flags & SearchTargetData::FlagDateRange) {
            c.conditions |= SearchConditionData::ConditionDateRange;
            c.from = target.from;
            c.to = target.to;
        }
        return c;
    }

    // A run that finds nothing still has to return true; the rows with an empty expected set pass
    // through here as well.
    Hits run(const SearchConditionData& c)
    {
        testsupport::FakeProgress progress;
        EXPECT_TRUE(RunTextSearch(c, &progress));
        return hits();
    }

    qint32 m_trip = 0, m_upperTrip = 0, m_trip2005 = 0, m_trip2 = 0;
    testsupport::MessageRecorder m_messages;
};

// Paths on the sheet start with a slash, although the folder table holds them without one. An
// empty text with subfolders off means the items lying directly in the album root.
SimilarSearchSheet inFolder(const char* folder, bool subfolders)
{
    SimilarSearchSheet s;
    s.folderText = QString::fromUtf8(folder);
    s.subfolders = subfolders;
    return s;
}

} // namespace

TEST_F(TextSearchRun, WordsPatternsAndOptions)
{
    struct Row {
        const char* name;
        QStringList words;
        // 0 asks for a whole word, 1 for a word's beginning, 2 for its end and 3 for the text
        // anywhere.
        int pattern;
        int exclude;
        bool distinguishCase;
        bool distinguishWidth;
        int fields; // 0: title, creator and comment
        Hits expected;
    };
    // The exclude row is the complement of the first: 旅行 occurs in items 4 and 6, so the other
    // seven remain. 写 fails as a word end because item 4 has it in 写真, with another kanji after
    // it. Where a single page or the stack itself matches, the whole stack 1, 2, 3 is expected.
    const Row rows[] = {
        {"contains", {QStringLiteral("旅行")}, 3, 0, false, false, 0, {4, 6}},
        {"exclude", {QStringLiteral("旅行")}, 3, 1, false, false, 0, {1, 2, 3, 5, 7, 8, 9}},
        {"whole word", {QStringLiteral("TRIP")}, 0, 0, false, false, 0, {6}},
        {"not a whole word", {QStringLiteral("RIP")}, 0, 0, false, false, 0, {}},
        {"begins", {QStringLiteral("京都")}, 1, 0, false, false, 0, {4}},
        {"word end before a kanji", {QStringLiteral("写")}, 2, 0, false, false, 0, {}},
        {"a page brings its stack and the other pages", {QStringLiteral("東京")}, 3, 0, false, false, 0,
            {1, 2, 3}},
        {"a stack's title brings its pages", {QStringLiteral("アルバム")}, 3, 0, false, false, 0, {1, 2, 3}},
        {"creator", {QStringLiteral("山田")}, 3, 0, false, false, 0, {4}},
        {"creator not searched", {QStringLiteral("山田")}, 3, 0, false, false,
            SearchConditionData::ConditionTitle, {}},
        {"either word", {QStringLiteral("山田"), QStringLiteral("question")}, 3, 0, false, false, 0, {4, 8}},
        {"parentheses in a word", {QStringLiteral("旅行(京都)")}, 3, 0, false, false, 0, {4}},
        {"question mark", {QStringLiteral("?")}, 3, 0, false, false, 0, {8}},
        {"character outside code page 932", {QStringLiteral("𠮷")}, 3, 0, false, false, 0, {7}},
        {"case folded", {QStringLiteral("sunset")}, 3, 0, false, false, 0, {5}},
        {"case distinguished", {QStringLiteral("sunset")}, 3, 0, true, false, 0, {}},
        {"case distinguished, same case", {QStringLiteral("Sunset")}, 3, 0, true, false, 0, {5}},
        {"full-width word", {QStringLiteral("ＳＵＮＳＥＴ")}, 3, 0, false, false, 0, {5}},
        {"width distinguished", {QStringLiteral("ＳＵＮＳＥＴ")}, 3, 0, false, true, 0, {}},
        {"title with its extension", {QStringLiteral("movie.mp4")}, 3, 0, false, false, 0, {5}},
    };
    for (const Row& r : rows) {
        SearchConditionData c = condition(r.words);
        c.pattern = r.pattern;
        c.exclude = r.exclude;
        // The row says what to distinguish, the condition which variants to accept, so the two are
        // opposites.
        c.caseVariants = r.distinguishCase ? 0 : 1;
        c.widthVariants = r.distinguishWidth ? 0 : 1;
        // The field bits set by condition() are replaced by the row's, while the other condition
        // bits stay as they were.
        if (r.fields)
            c.conditions = (c.conditions & ~0xE) | r.fields;
        // The recorder lives for the whole test, so a message from an earlier row would otherwise
        // be counted against this one.
        m_messages.clear();
        EXPECT_EQ(run(c), r.expected) << r.name;
        if (r.expected.empty()) {
            EXPECT_EQ(m_messages.lastText(), QStringLiteral("見つかりませんでした。")) << r.name;
            EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("テキスト検索")) << r.name;
        } else {
            EXPECT_EQ(m_messages.count(), 0u) << r.name;
        }
    }
}

TEST_F(TextSearchRun, FoldersKindsAndDates)
{
    struct Row {
        const char* name;
        SimilarSearchSheet pages;
        int itemType; // 0: any
        Hits expected;
    };
    SimilarSearchSheet april;
    april.dateRange = true;
    april.fromYear = QStringLiteral("2005");
    april.fromMonth = QStringLiteral("4");
    april.fromDay = QStringLiteral("1");
    april.toYear = QStringLiteral("2005");
    april.toMonth = QStringLiteral("4");
    april.toDay = QStringLiteral("31"); // past the month's end: its last day
    // With both days cleared and year and month left in place, the range is expected to drop out
    // altogether and give all nine items, not the whole of April.
    SimilarSearchSheet open = april;
    open.fromDay.clear();
    open.toDay.clear();
    // Searching /Trip with its sub-folders adds item 7 but neither 6 in TRIP nor 8 in Trip2.
    // Asking for pictures leaves out the video 5 yet keeps item 1, which is no picture itself but
    // the stack of the pictures 2 and 3.
    const Row rows[] = {
        {"one folder", inFolder("/Trip", false), 0, {1, 2, 3, 4, 5}},
        {"with its sub-folders, exactly by name", inFolder("/Trip", true), 0, {1, 2, 3, 4, 5, 7}},
        {"the other case is another folder", inFolder("/TRIP", false), 0, {6}},
        {"album root alone", inFolder("", false), 0, {9}},
        {"every folder", SimilarSearchSheet(), 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"pictures, with the stack of its pages", SimilarSearchSheet(), IT_PICTURE, {1, 2, 3, 4, 6, 7, 8, 9}},
        {"videos", SimilarSearchSheet(), IT_VIDEO, {5}},
        {"April to its 31st", april, 0, {4, 7}},
        {"no day: no limit", open, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Row& r : rows) {
        // No words are given, so the folders, kind and dates alone decide what is found.
        SearchConditionData c = condition({}, r.pages);
        if (r.itemType) {
            c.conditions |= SearchConditionData::ConditionItemType;
            c.itemType = r.itemType;
        }
        EXPECT_EQ(run(c), r.expected) << r.name;
    }
}

TEST_F(TextSearchRun, SearchAgainNarrowsThePreviousHits)
{
    // These hits are the ground for the next run, so the order of the two runs matters; of items 4
    // and 6 only 4 contains 京都.
    ASSERT_EQ(run(condition({QStringLiteral("旅行")})), (Hits{4, 6}));
    SimilarSearchSheet again;
    again.scope = 2;
    EXPECT_EQ(run(condition({QStringLiteral("京都")}, again)), (Hits{4}));
}

TEST_F(TextSearchRun, CancelKeepsTheHitsAndAddsTheirRelatives)
{
    // Folder /Trip holds the stack 1, its pages 2 and 3, then 4 and 5. The check
    // before the folder, after item 1 and after item 2: cancelled there.
    testsupport::FakeProgress progress;
    // Two checks pass and the third cancels, so items 1 and 2 have been looked at.
    progress.cancelAfter = 2;
    EXPECT_TRUE(RunTextSearch(condition({}, inFolder("/Trip", false)), &progress));
    // Item 3 was not reached by the scan; it is there as a page of the stack already hit. A
    // cancelled run still returns true and keeps what it found.
    EXPECT_EQ(hits(), (Hits{1, 2, 3}));
}

TEST_F(TextSearchRun, AWordOutsideCodePage932FindsOnlyItself)
{
    // Each of these characters has no code page 932 form; the titles of a
    // folder of their own.
    const QString grin = QString::fromUcs4(U"\U0001F600"), party = QString::fromUcs4(U"\U0001F389");
    const QString nonChar(QChar(0xFFFF));
    const qint32 folderNo = folder("Emoji");
    const COleDateTime june(2005, 6, 1, 12, 0, 0);
    // The titles would become alike if characters missing from the code page were all replaced by
    // one substitute. A search for one emoji would then bring the other as well, and possibly the
    // plain question mark of item 25.
    const struct {
        qint32 no;
        QString title;
    } items[] = {
        {20, grin},
        {21, party},
        {22, nonChar},
        {23, u'a' + grin + u'b'},
        {24, u'a' + party + u'b'},
        {25, QStringLiteral("?")},
        {26, grin + party},
    };
    for (const auto& i : items)
        item(i.no, folderNo, 0, 0, IT_PICTURE, i.title.toUtf8().constData(), "", "", "", june);
    struct Row {
        const char* name;
        QStringList words;
        int pattern;
        Hits expected;
    };
    // Contained anywhere, case and width variants on, as the sheet's defaults.
    const Row rows[] = {
        {"an emoji", {grin}, 3, {20, 23, 26}},
        {"another emoji", {party}, 3, {21, 24, 26}},
        {"U+FFFF", {nonChar}, 3, {22}},
        {"a mixed word", {u'a' + grin + u'b'}, 3, {23}},
        {"two such words", {grin, party}, 3, {20, 21, 23, 24, 26}},
        {"both in order", {grin + party}, 3, {26}},
        {"the other order", {party + grin}, 3, {}},
        {"a question mark", {QStringLiteral("?")}, 3, {25}},
    };
    SimilarSearchSheet pages;
    // Without this limit the question mark would also find item 8, whose title is "question?".
    pages.folderText = QStringLiteral("/Emoji");
    pages.subfolders = false;
    for (const Row& r : rows) {
        SearchConditionData c = condition(r.words, pages);
        c.pattern = r.pattern;
        EXPECT_EQ(run(c), r.expected) << r.name;
    }
}

TEST_F(TextSearchRun, ARunWritesItsHitsInOneCommit)
{
    // Many hits in several folders; each commit would be a flush of the album.
    const qint32 folders[] = {folder("Many1"), folder("Many2"), folder("Many3")};
    const COleDateTime june(2005, 6, 1, 12, 0, 0);
    Hits expected;
    // The items are inserted in one transaction and committed before the hook is set, so the setup
    // does not add to the count.
    db().m_pWorkspace->BeginTrans();
    for (int i = 0; i < 300; ++i) {
        // Since i % 3 picks the folder too, the first and third folders hold nothing but hits and
        // the second none: 300 items, 100 in each folder, 200 hits.
        const bool hit = i % 3 != 1;
        item(100 + i, folders[i % 3], 0, 0, IT_PICTURE, hit ? "夕焼け" : "朝", "jpg", "", "", june);
        if (hit)
            expected.insert(100 + i);
    }
    db().m_pWorkspace->CommitTrans();
    int commits = 0;
    // SQLite calls the hook for each commit on this connection. It must return 0, as any other
    // value turns the commit into a rollback.
    sqlite3_commit_hook(
        db().EngineHandle(),
        [](void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &commits);
    const Hits found = run(condition({QStringLiteral("夕焼け")}));
    // The hook holds a pointer to the local counter, so it is taken off before the counter goes
    // out of use.
    sqlite3_commit_hook(db().EngineHandle(), nullptr, nullptr);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(expected.size(), 200u);
    EXPECT_LE(commits, 1) << "one commit for the run, not one per hit";

    // Cancelled in the second folder: what was found is kept, in one commit too.
    commits = 0;
    sqlite3_commit_hook(
        db().EngineHandle(),
        [](void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &commits);
    testsupport::FakeProgress progress;
    SearchConditionData c = condition({QStringLiteral("夕焼け")});
    // The folders are named one by one so that the run covers these three alone, and the count of
    // checks below can be worked out.
    c.folderNos = {quint32(folders[0]), quint32(folders[1]), quint32(folders[2])};
    c.conditions |= SearchConditionData::ConditionFolders;
    // Checked before each folder and after each item: the 102nd check comes
    // before the second folder, after the first folder's 100 items.
    progress.cancelAfter = 101;
    EXPECT_TRUE(RunTextSearch(c, &progress));
    sqlite3_commit_hook(db().EngineHandle(), nullptr, nullptr);
    Hits firstFolder;
    // Item 100 + i lies in folders[i % 3], so a remainder of 0 picks the 100 hits of the first
    // folder. They must stand alone in the table: the 200 hits of the run before have to be gone.
    for (const int no : expected)
        if ((no - 100) % 3 == 0)
            firstFolder.insert(no);
    EXPECT_EQ(hits(), firstFolder);
    EXPECT_LE(commits, 1);
}

TEST_F(TextSearchRun, HitsOfAGeneratedAlbumAreTheItemsWhoseTextsContainAWord)
{
    // 1,500 items over 12 folders with texts of kanji, kana, half-width kana and
    // ASCII pieces; case and width distinguished and "contains" asked, the hits
    // are the items whose title with its extension, creator or comment contains
    // one of the words, as QString::contains says.
    const char* const pieces[] = {"東京", "京都", "旅行", "写真", "家族", "の", "と", "カメラ", "ｶﾒﾗ", "IMG_",
        "DSC", "2005", "photo", "Trip", "夕焼け", "Sunset", "ｻﾝｾｯﾄ", "sunset", "海", " ", "ー", "・"};
    // 京旅 is not among the pieces. It can arise only where two of them meet, as 東京 followed by 旅行
    // gives 東京旅行, so this word checks matches across a join.
    const QStringList words{
        QStringLiteral("夕焼け"), QStringLiteral("Sunset"), QStringLiteral("ｶﾒﾗ"), QStringLiteral("京旅")};
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    auto text = [&](int n) {
        QString t;
        for (int i = 0; i < n; ++i)
            t += QString::fromUtf8(pieces[rng() % std::size(pieces)]);
        return t;
    };
    std::vector<qint32> folders;
    for (int f = 0; f < 12; ++f)
        folders.push_back(folder(QStringLiteral("Gen%1").arg(f).toUtf8().constData()));
    const COleDateTime june(2005, 6, 1, 12, 0, 0);
    Hits expected;
    db().m_pWorkspace->BeginTrans();
    for (int i = 0; i < 1500; ++i) {
        // Titles get 1 to 3 pieces, creators 0 or 1 and comments 0 to 8, so empty fields occur
        // too. For i = 10 that is 2, 0 and 1. The order of the three calls matters, because they
        // draw from one generator.
        const QString title = text(1 + i % 3), creator = text(i % 2), comment = text(i % 9);
        const int no = 1000 + i;
        item(no, folders[size_t(i % 12)], 0, 0, IT_PICTURE, title.toUtf8().constData(), "jpg",
            creator.toUtf8().constData(), comment.toUtf8().constData(), june);
        // The extension is left out of the comparison; none of the words could match in ".jpg" or
        // across the dot.
        for (const QString& w : words)
            if (title.contains(w) || creator.contains(w) || comment.contains(w))
                expected.insert(no);
    }
    db().m_pWorkspace->CommitTrans();
    SearchConditionData c = condition(words);
    // Naming the generated folders keeps the fixture's own items out; item 5 with "Sunset at the
    // beach" would otherwise be an extra hit.
    c.folderNos.clear();
    for (const qint32 f : folders)
        c.folderNos << quint32(f);
    c.conditions |= SearchConditionData::ConditionFolders;
    // QString::contains compares exactly by default, so variants are switched off. With them on,
    // "sunset" would count for "Sunset" and the expected set would be too small.
    c.caseVariants = 0;
    c.widthVariants = 0;
    // The two bounds make sure the comparison means something: an album where nearly nothing or
    // nearly everything matched would hide mistakes.
    ASSERT_GT(expected.size(), 100u);
    ASSERT_LT(expected.size(), 1400u);
    EXPECT_EQ(run(c), expected);

    // Searched again within those hits for one word: the hits holding it.
    Hits again;
    // The second expectation is worked out from the stored rows, decoded as they are read, because
    // the generated texts were not kept.
    for (const int no : expected) {
        CDaoRecordset rs(&db());
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT Title, Creator, Comment FROM ItemMST WHERE ItemNo = ?"), DaoParams{no});
        for (int col = 0; col < 3; ++col)
            if (DecodeDbText(rs.GetFieldValue(col).ToString()).contains(QStringLiteral("ｶﾒﾗ")))
                again.insert(no);
    }
    SimilarSearchSheet within;
    within.scope = 2;
    // No folders are given here; scope 2 confines the search to the hits of the run above.
    SearchConditionData narrow = condition({QStringLiteral("ｶﾒﾗ")}, within);
    narrow.caseVariants = 0;
    narrow.widthVariants = 0;
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(run(narrow), again);
}

TEST_F(TextSearchRun, WordsThatCannotBeCompiledLeaveThePreviousHits)
{
    ASSERT_EQ(run(condition({QStringLiteral("旅行")})), (Hits{4, 6}));
    // A term of the kind "begins with" made of an asterisk alone is empty.
    SearchConditionData c = condition({QStringLiteral("*")});
    // Pattern 1 is what makes the lone asterisk empty as a term.
    c.pattern = 1;
    testsupport::FakeProgress progress;
    m_messages.clear();
    EXPECT_FALSE(RunTextSearch(c, &progress));
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("検索文字列を解釈できませんでした。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("テキスト検索"));
    // A successful run replaces the hits, but this one must leave them, so the words have to
    // compile before the old hits are given up.
    EXPECT_EQ(hits(), (Hits{4, 6}));
}

TEST_F(TextSearchRun, AFailingInsertEndsTheRunWithAMessageAndKeepsTheHits)
{
    // Every hit after the first is refused.
    db().Execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON SearchHit WHEN "
                       "(SELECT count(*) FROM SearchHit) >= 1 BEGIN SELECT RAISE(FAIL, 'full'); END"));
    testsupport::FakeProgress progress;
    m_messages.clear();
    EXPECT_FALSE(RunTextSearch(condition({}, inFolder("/Trip", false)), &progress));
    // The trigger lets the first insert through while the table is empty and refuses those after
    // it. RAISE(FAIL) does not undo earlier changes, so item 1, the first one scanned, can stay.
    EXPECT_EQ(hits(), (Hits{1}));
    ASSERT_EQ(m_messages.count(), 1u);
    // The caption is the program's title and not that of the text search, which tells the
    // database's message from the one for nothing found.
    EXPECT_EQ(m_messages.lastCaption(), AppTitle());
    EXPECT_NE(m_messages.lastText(), QStringLiteral("見つかりませんでした。"));
}

TEST(TextSearchWords, QueryAndLiteralTerms)
{
    SearchConditionData c;
    c.words = {
        QStringLiteral("abc"), QStringLiteral("旅行(京都)"), QStringLiteral("$$x"), QStringLiteral("d\"e")};
    // Words that the expression syntax could misread are handed back here as plain bytes instead
    // of being written into the expression. With "contains" these are the word with parentheses
    // and the one with a double quote.
    QList<QByteArray> literals;
    c.pattern = 3;
    // "*$$x*" keeps its text; "$$x*" would be dropped as a heading.
    EXPECT_EQ(BuildSearchWordExpr(c, &literals), QByteArray("*abc* #or# *$$x*"));
    ASSERT_EQ(literals.size(), 2);
    EXPECT_EQ(literals[0], EncodeForSearch(QStringLiteral("旅行(京都)")));
    EXPECT_EQ(literals[1], QByteArray("d\"e"));
    literals.clear();
    // With "begins with" no asterisk stands before "$$x", so it joins the literals as the third
    // and "abc*" is left alone in the expression.
    c.pattern = 1;
    EXPECT_EQ(BuildSearchWordExpr(c, &literals), QByteArray("abc*"));
    EXPECT_EQ(literals.size(), 3);
    c.words = {QStringLiteral("abc"), QStringLiteral("def")};
    c.pattern = 0;
    // Quotes mark a whole word, and the place of the asterisk gives the other kinds: after the
    // word for a beginning, before it for an end, on both sides for anywhere.
    EXPECT_EQ(BuildSearchWordExpr(c), QByteArray("\"abc\" #or# \"def\""));
    c.pattern = 1;
    EXPECT_EQ(BuildSearchWordExpr(c), QByteArray("abc* #or# def*"));
    c.pattern = 2;
    EXPECT_EQ(BuildSearchWordExpr(c), QByteArray("*abc #or# *def"));
    c.words.clear();
    // No words give an empty expression, whatever the pattern.
    EXPECT_EQ(BuildSearchWordExpr(c), QByteArray());

    // The character outside the code page becomes the bytes FC FC and the real question mark stays
    // itself, so a search for "?" cannot match the replacement.
    EXPECT_EQ(EncodeForSearch(QStringLiteral("a𠮷?")), QByteArray("a\xFC\xFC?"));

    // A literal keeps its kind and gets its variants.
    c.words = {QStringLiteral("(a)")};
    c.pattern = 1;
    // This loads the engine that KwInstance() returns, so it has to come before the terms are
    // looked at or a text is matched.
    ASSERT_TRUE(PrepareSearchEngine(c));
    const KwEngine& e = KwInstance();
    // Two terms at least, since "(a)" also has to be there as a variant such as "(A)"; each one
    // must still be a word beginning.
    ASSERT_GE(e.termCount(0), 2);
    for (int k = 0; k < e.termCount(0); ++k)
        EXPECT_EQ(e.term(0, k).kind, KwEngine::WordStart);
    KwHitRecord hit;
    EXPECT_EQ(KwMatchText("x (A)b", &hit), 1);
    // In "x (A)b" the x is at 0, the space at 1 and the parenthesis at 2. The b right after the
    // match does no harm, as a word beginning sets no condition on what follows.
    EXPECT_EQ(hit.offset, 2);
}
