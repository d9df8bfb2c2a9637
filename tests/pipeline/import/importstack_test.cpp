// Import objects as stacks: files of a request folder imported into a test album,
// the stack's title, pages, position and texts, the refusal of names that could
// leave their folders, and the look-up of an item among the displayed entries.
#include "pipeline/import/importstack.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

// Runs ImportFilesAsStack against a real album database in temporary folders and reads the outcome
// back through the database. SetUp creates and opens the album and points the program's global
// folders at test locations; TearDown closes it and puts the globals back. A test writes source
// files into the request folder, calls run, then queries root folder 1 by title, page or text. The
// last test needs no import and fills the global item array by hand. Because the database, desktop
// manager and settings are shared globals, these tests cannot run side by side in one process.
class ImportStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the first ASSERT: TearDown runs even when SetUp fails halfway, and would
        // otherwise restore empty values.
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        m_savedSettings = MainFrame().Settings();
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("album"));
        const QString dbPath = m_albumDir + QStringLiteral("/QF_desktop.mdb");
        // CreateDesktopDB reports success as false, unlike the db() calls, which return true.
        ASSERT_FALSE(CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        // Desktop numbers are one above the value AddDesktopEntry returns, so 0 becomes number 1.
        const int albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, albumNo, false);
        ASSERT_TRUE(db().OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
            << qPrintable(db().m_strError);
        // The same folder number 1 is written out in the look-up helpers below; they must change
        // together.
        m_root.FolderNo = 1;
        m_root.Desktop = true;
        m_root.Kind = NK_LOCAL_ALBUM;
        m_root.DesktopNo = albumNo;
        m_sources = testsupport::MakeTempDir(QStringLiteral("request"));
    }
    // The database is a member of the desktop manager and is closed before the entries describing
    // it are freed.
    void TearDown() override
    {
        g_ItemArray.RemoveAll();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
        MainFrame().Settings() = m_savedSettings;
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    // Writes PNG data whatever the name says. It returns void because ASSERT_TRUE needs that; a
    // failure ends this helper but not the calling test.
    void picture(const QString& name, QColor colour = Qt::darkCyan)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(m_sources + u'/' + name, "PNG"));
    }

    // Hands over a copy of m_root, so changes the import makes to the folder record do not reach
    // the next run. The lists run in parallel: files[i] goes with titles[i] and, if given,
    // texts[i]. The result is 1 throughout these tests, even when files are refused, so success
    // must be judged by the database and the recorded messages.
    int run(const QString& stackTitle, const QStringList& files, const QStringList& titles,
        const QStringList* texts = nullptr, const QPoint* pos = nullptr)
    {
        FolderData folder = m_root;
        return ImportFilesAsStack(&db(), nullptr, stackTitle, m_sources, files, texts, titles,
            m_albumDir + u'/', pos, false, &folder);
    }

    // Top-level entries of the root folder: title -> item number, stacks marked.
    struct Entry {
        qint32 no;
        QString title;
        qint32 type;
    };
    // NextItem returns false on an error and sets end after the last row; either stops the loop.
    // EndItem then closes the query begun by FirstFolderTopItem and has to come before another one
    // starts.
    std::vector<Entry> topEntries()
    {
        std::vector<Entry> out;
        EXPECT_TRUE(db().FirstFolderTopItem(1));
        ItemData item;
        bool end = false;
        while (db().NextItem(item, end) && !end)
            out.push_back({item.ItemNo, item.Title, item.ItemType});
        EXPECT_TRUE(db().EndItem());
        return out;
    }
    // Gives the titles in the page order of the database, which is what the order checks rely on.
    QStringList pageTitles(qint32 stackNo)
    {
        QStringList out;
        EXPECT_TRUE(db().FirstStackPage(stackNo));
        ItemData item;
        bool end = false;
        while (db().NextItem(item, end) && !end)
            out << item.Title;
        EXPECT_TRUE(db().EndItem());
        return out;
    }
    // Returns 0 when nothing has that title, so 0 can stand for "no such stack" in the tests.
    qint32 findStack(const QString& title)
    {
        bool found = false;
        int no = 0;
        EXPECT_TRUE(db().FindItemByTitle(1, title, found, no));
        return found ? no : 0;
    }
    qint32 findItem(const QString& title, const QString& ext)
    {
        bool found = false;
        int no = 0;
        EXPECT_TRUE(db().FindItemByName(1, title, ext, found, no));
        return found ? no : 0;
    }
    // An item without a text row and one with an empty text both give an empty string.
    QString textOf(qint32 itemNo)
    {
        ItemTextData t;
        t.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetItemText(t, found));
        return found ? t.Text : QString();
    }

    QString m_albumDir, m_sources;
    FolderData m_root;

private:
    QString m_savedProgramDir, m_savedUserDataDir;
    MainFrameSettings m_savedSettings;
};

TEST_F(ImportStackTest, ThreeFilesBecomeANumberedStackInFileOrder)
{
    MessageRecorder recorder;
    // Two stacks titled Scan and Scan(0) are there already.
    for (const char* n : {"p1.png", "p2.png", "p3.png", "p4.png"})
        picture(QString::fromLatin1(n));
    ASSERT_EQ(run(QStringLiteral("Scan"), {"p1.png", "p2.png"}, {"old1.png", "old2.png"}), 1);
    // The title is taken by the first stack, so this one becomes Scan(0) and the next import must
    // arrive at Scan(1).
    ASSERT_EQ(run(QStringLiteral("Scan"), {"p3.png", "p4.png"}, {"old3.png", "old4.png"}), 1);
    ASSERT_NE(findStack(QStringLiteral("Scan")), 0);
    ASSERT_NE(findStack(QStringLiteral("Scan(0)")), 0);

    picture(QStringLiteral("c.png"), Qt::red);
    picture(QStringLiteral("a.png"), Qt::green);
    picture(QStringLiteral("b.png"), Qt::blue);
    ASSERT_TRUE(testsupport::WriteBytes(m_sources + QStringLiteral("/b.txt"), "二番目のメモ"));
    // Texts belong to files by position, not by name: b.txt stands second and so goes to a.png,
    // titled 一. The empty name and the missing file give no text and, as the recorder shows, no
    // message.
    const QStringList texts = {QString(), QStringLiteral("b.txt"), QStringLiteral("missing.txt")};
    const QPoint pos(120, 45);
    // The files are deliberately out of alphabetical order, so sorting them by name would give 一,
    // 二, 三 instead of the expected 三, 一, 二.
    ASSERT_EQ(run(QStringLiteral("Scan"), {"c.png", "a.png", "b.png"}, {"三.png", "一.png", "二.png"}, &texts,
                  &pos),
        1);

    const qint32 stack = findStack(QStringLiteral("Scan(1)"));
    ASSERT_NE(stack, 0);
    // Titles are stored without the .png ending they were passed with.
    EXPECT_EQ(pageTitles(stack), QStringList({"三", "一", "二"}));
    ItemData row;
    row.ItemNo = stack;
    ASSERT_TRUE(db().GetItem(row));
    EXPECT_EQ(row.ItemType, IT_STACK);
    EXPECT_TRUE(row.Ext.isEmpty());
    EXPECT_FALSE(row.Creator.isEmpty());
    ThumbPosData p;
    p.ItemNo = stack;
    bool found = false;
    ASSERT_TRUE(db().GetThumbPos(p, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(p.ThumbPosX, 120);
    EXPECT_EQ(p.ThumbPosY, 45);
    // The second file's text; none for the others.
    EXPECT_EQ(textOf(findItem(QStringLiteral("一"), QStringLiteral("jpg"))), QStringLiteral("二番目のメモ"));
    EXPECT_TRUE(textOf(findItem(QStringLiteral("三"), QStringLiteral("jpg"))).isEmpty());
    EXPECT_TRUE(textOf(findItem(QStringLiteral("二"), QStringLiteral("jpg"))).isEmpty());
    // Pictures are stored in the storage format of the preferences.
    EXPECT_TRUE(QFile::exists(m_albumDir + QStringLiteral("/一.jpg")));
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ImportStackTest, SingleOrOneSurvivingFileStaysASingleItem)
{
    MessageRecorder recorder;
    picture(QStringLiteral("one.png"));
    ASSERT_EQ(run(QStringLiteral("Solo"), {"one.png"}, {"one.png"}), 1);
    // Two of three fail: a file of no importable kind and a missing one.
    picture(QStringLiteral("two.png"));
    ASSERT_TRUE(testsupport::WriteBytes(m_sources + QStringLiteral("/notes.xyz"), "x"));
    // Only two.png can be imported, and a stack of one page is not kept: the file ends up as a
    // plain item in the folder.
    ASSERT_EQ(run(QStringLiteral("Trio"), {"notes.xyz", "two.png", "gone.png"},
                  {"notes.xyz", "two.png", "gone.png"}),
        1);
    const auto entries = topEntries();
    // One item from Solo and one from Trio; the failed files leave no entry.
    ASSERT_EQ(entries.size(), 2u);
    for (const Entry& e : entries)
        EXPECT_NE(e.type, IT_STACK) << e.title.toStdString();
    EXPECT_EQ(findStack(QStringLiteral("Solo")), 0);
    EXPECT_EQ(findStack(QStringLiteral("Trio")), 0);
    EXPECT_GE(recorder.count(), 1u);
}

TEST_F(ImportStackTest, NamesThatCouldLeaveTheirFoldersAreRefused)
{
    // A picture outside the request folder that a crafted name points at.
    const QString outside = QFileInfo(m_sources).absolutePath() + QStringLiteral("/secret.png");
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::black);
        ASSERT_TRUE(image.save(outside, "PNG"));
    }
    picture(QStringLiteral("ok.png"));
    const QString parent = QFileInfo(m_albumDir).absolutePath();
    const struct {
        // An empty message marks the rows where the title is refused and not the file name; for
        // those only a fragment of the text is compared.
        QString file, title, message;
    } cases[] = {
        {QStringLiteral("../secret.png"), QStringLiteral("s.png"),
            QStringLiteral("不正なファイル名です。\nこのファイルはインポートできません。\n../secret.png")},
        {outside, QStringLiteral("s.png"),
            QStringLiteral("不正なファイル名です。\nこのファイルはインポートできません。\n") + outside},
        {QStringLiteral("ok.png"), QStringLiteral("../escaped.png"), QString()},
        {QStringLiteral("ok.png"), QStringLiteral("sub/x.png"), QString()},
    };
    for (const auto& c : cases) {
        MessageRecorder recorder;
        // A refusal still returns 1, so the single message counted next is what shows it.
        ASSERT_EQ(run(QStringLiteral("S"), {c.file}, {c.title}), 1);
        ASSERT_EQ(recorder.count(), 1u) << c.file.toStdString() << " " << c.title.toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(recorder.lastText(), c.message);
        else
            EXPECT_TRUE(recorder.lastText().contains(QStringLiteral("は使えません。")))
                << c.title.toStdString();
    }
    EXPECT_TRUE(topEntries().empty());
    // This is where ../escaped.png would land when joined to the album folder.
    EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/escaped.png")));
    // A text name that climbs gives no text; the file itself is imported.
    MessageRecorder recorder;
    // The file exists, so an empty text below means the name was refused and not that nothing was
    // found.
    const QStringList texts = {QStringLiteral("../secret.png")};
    ASSERT_EQ(run(QStringLiteral("S"), {"ok.png"}, {"ok.png"}, &texts), 1);
    EXPECT_EQ(recorder.count(), 0u);
    // Looked up as jpg although the source is PNG, since pictures are converted when stored.
    const qint32 ok = findItem(QStringLiteral("ok"), QStringLiteral("jpg"));
    EXPECT_NE(ok, 0);
    EXPECT_TRUE(textOf(ok).isEmpty());
}

TEST_F(ImportStackTest, FindItemIndexLooksAtTheShownItemOfEachEntry)
{
    EXPECT_EQ(FindItemIndex(g_ItemArray, 5), -1); // empty array
    auto single = std::make_unique<ItemEntry>();
    single->Item.ItemNo = 5;
    auto stack = std::make_unique<ItemEntry>();
    stack->IsStack = 1;
    stack->Stack.ItemNo = 9;
    stack->Item.ItemNo = 7; // the page it shows; page 8 is hidden
    g_ItemArray.SetAtGrow(0, std::move(single));
    // An empty slot between the entries: the search has to step over it without reading it, and
    // the stack still counts as index 2.
    g_ItemArray.SetAtGrow(1, nullptr);
    g_ItemArray.SetAtGrow(2, std::move(stack));
    EXPECT_EQ(FindItemIndex(g_ItemArray, 5), 0);
    EXPECT_EQ(FindItemIndex(g_ItemArray, 7), 2);
    EXPECT_EQ(FindItemIndex(g_ItemArray, 8), -1);
    // 9 is the number of the stack itself; only the Item of an entry is compared, so it is not
    // found.
    EXPECT_EQ(FindItemIndex(g_ItemArray, 9), -1);
}

} // namespace
