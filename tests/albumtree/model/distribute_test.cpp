// The distribution of the current folder's items into folders named after
// their dates: a taken file name numbered "その1" on file and title, a stack
// moved whole into the folder of its own date, the folder limit, and a row that
// cannot be written putting its file back, and a run killed mid-way losing no
// file.
#include "albumtree/treecommandstest.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <csignal>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

class DistributeTest : public TreeCommandsTest
{
protected:
    void distribute()
    {
        m_tree->SetCommandNode(node(QStringLiteral("Trip")));
        ASSERT_TRUE(m_tree->OnCommand(CDesktopTreeCtrl::ID_DISTRIBUTE));
    }
    // The stack of the items, dated.
    qint32 makeStack(const QList<qint32>& pages, const QDate& date)
    {
        ItemData stack;
        stack.Title = QStringLiteral("Scan");
        stack.FolderNo = row(QStringLiteral("Trip")).FolderNo;
        stack.ItemDateTime = COleDateTime(date.year(), date.month(), date.day(), 9, 0, 0);
        EXPECT_TRUE(db().MakeStack(pages.data(), int(pages.size()), stack)) << qPrintable(db().m_strError);
        return stack.ItemNo;
    }
    bool file(const QString& sub) const { return QFileInfo(m_album + u'/' + sub).isFile(); }

    const QString m_stop = QStringLiteral("フォルダ振り分け中にエラーが発生しました。\n処理を中止します。");
};

} // namespace

TEST_F(DistributeTest, ItemsGoIntoTheFoldersOfTheirDatesAndAStackGoesWhole)
{
    // A file in the way in a date folder that is there already.
    QDir().mkpath(m_album + QStringLiteral("/Trip/2005年03月07日"));
    ASSERT_TRUE(testsupport::WriteBytes(m_album + QStringLiteral("/Trip/2005年03月07日/A.jpg"), "other"));
    select(QStringLiteral("Trip"));
    const QDate march(2005, 3, 7), january(2006, 1, 2);
    const qint32 a = addItem(QStringLiteral("Trip"), QStringLiteral("A"), QStringLiteral("jpg"), march);
    const qint32 b = addItem(QStringLiteral("Trip"), QStringLiteral("B"), QStringLiteral("jpg"), march);
    const qint32 c = addItem(QStringLiteral("Trip"), QStringLiteral("C"), QStringLiteral("jpg"), january);
    // The pages' own dates are not the stack's.
    const qint32 p1 = addItem(QStringLiteral("Trip"), QStringLiteral("P1"), QStringLiteral("jpg"), march);
    const qint32 p2 = addItem(QStringLiteral("Trip"), QStringLiteral("P2"), QStringLiteral("jpg"), march);
    const qint32 stack = makeStack({p1, p2}, january);

    distribute();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    const FolderData inMarch = row(QStringLiteral("Trip/2005年03月07日"));
    const FolderData inJanuary = row(QStringLiteral("Trip/2006年01月02日"));
    ASSERT_GE(inMarch.FolderNo, 0);
    ASSERT_GE(inJanuary.FolderNo, 0);
    struct Expect {
        qint32 itemNo;
        const FolderData* folder;
        const char* title;
        const char* file;
    };
    const Expect expects[] = {
        {a, &inMarch, "Aその1", "Trip/2005年03月07日/Aその1.jpg"},
        {b, &inMarch, "B", "Trip/2005年03月07日/B.jpg"},
        {c, &inJanuary, "C", "Trip/2006年01月02日/C.jpg"},
        {stack, &inJanuary, "Scan", nullptr},
        {p1, &inJanuary, "P1", "Trip/2006年01月02日/P1.jpg"},
        {p2, &inJanuary, "P2", "Trip/2006年01月02日/P2.jpg"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.title);
        const ItemData it = item(e.itemNo);
        EXPECT_EQ(it.FolderNo, e.folder->FolderNo);
        EXPECT_EQ(it.Title, QString::fromUtf8(e.title));
        if (e.file) {
            EXPECT_TRUE(file(QString::fromUtf8(e.file)));
        }
    }
    EXPECT_EQ(item(p1).MotherItemNo, stack);
    EXPECT_EQ(item(p2).MotherItemNo, stack);
    // The file that was in the way is untouched; nothing is left behind.
    QFile other(m_album + QStringLiteral("/Trip/2005年03月07日/A.jpg"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("other"));
    EXPECT_EQ(QDir(m_album + QStringLiteral("/Trip")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(texts(node(QStringLiteral("Trip"))),
        QStringList({QStringLiteral("2005年03月07日"), QStringLiteral("2006年01月02日"),
            QStringLiteral("Day1"), QStringLiteral("Day2")}));
    // The emptied folder is shown again.
    EXPECT_EQ(g_ItemArray.GetSize(), 0);

    // A folder without items has nothing to distribute.
    select(QStringLiteral("Trip/Day1"));
    m_tree->SetCommandNode(node(QStringLiteral("Trip/Day1")));
    m_tree->OnDistributeByDate();
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("振り分けの対象となるファイルがありません。"));
}

// Many items over many dates, their rows written together: every date folder
// on the disk holds exactly the files whose rows name it (read with SQL of its
// own over the folder rows), each file's bytes those of its item, and the
// items' count is what it was.
TEST_F(DistributeTest, ManyItemsOverManyDatesAgreeWithTheirFolders)
{
    select(QStringLiteral("Trip"));
    const QDate first(2007, 1, 1);
    constexpr int kItems = 240, kDays = 12;
    for (int i = 0; i < kItems; ++i)
        addItem(QStringLiteral("Trip"), QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("jpg"), first.addDays(i % kDays));
    distribute();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());

    // Files by folder, from the rows...
    QMap<QString, QStringList> byRows;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db().EngineHandle(),
                  "SELECT f.Path, i.Title || '.' || i.Ext FROM ItemMST i JOIN FolderMST f "
                  "ON f.FolderNo = i.FolderNo WHERE f.Path LIKE 'Trip/%'",
                  -1, &st, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db().EngineHandle());
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        byRows[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))]
            << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    EXPECT_EQ(rows, kItems);
    // ... and from the disk, where each day's folder holds the items of i % 12.
    QMap<QString, QStringList> onDisk;
    for (int d = 0; d < kDays; ++d) {
        const QString sub
            = QStringLiteral("Trip/") + first.addDays(d).toString(QStringLiteral("yyyy年MM月dd日"));
        const QStringList files = QDir(m_album + u'/' + sub).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(files.size(), kItems / kDays) << qPrintable(sub);
        for (const QString& name : files) {
            const int i = name.mid(4, 4).toInt();
            EXPECT_EQ(i % kDays, d) << qPrintable(name);
            EXPECT_EQ(testsupport::ReadBytes(m_album + u'/' + sub + u'/' + name), name.left(8).toUtf8());
        }
        onDisk[sub] = files;
    }
    for (QStringList& names : byRows)
        names.sort();
    EXPECT_EQ(byRows, onDisk);
    EXPECT_EQ(QDir(m_album + QStringLiteral("/Trip")).entryList(QDir::Files), QStringList());
}

TEST_F(DistributeTest, AFullDateFolderStopsTheRunAndTheRestStays)
{
    QDir().mkpath(m_album + QStringLiteral("/Trip/2005年03月07日"));
    select(QStringLiteral("Trip"));
    m_mainFrame->Settings().KankyoShowFolderMax2000 = 10;
    const QDate march(2005, 3, 7);
    for (int i = 0; i < 10; ++i)
        addItem(QStringLiteral("Trip/2005年03月07日"), QStringLiteral("F%1").arg(i), QStringLiteral("jpg"),
            march);
    const qint32 x = addItem(QStringLiteral("Trip"), QStringLiteral("X"), QStringLiteral("jpg"), march);
    const qint32 y
        = addItem(QStringLiteral("Trip"), QStringLiteral("Y"), QStringLiteral("jpg"), QDate(2006, 1, 2));

    distribute();
    ASSERT_EQ(m_messages.count(), 2u);
    EXPECT_EQ(m_messages.messages()[0].text, QStringLiteral("データの登録は、各フォルダ 10 件までです"));
    EXPECT_EQ(m_messages.messages()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    EXPECT_EQ(m_messages.messages()[1].text, m_stop);
    const qint32 trip = row(QStringLiteral("Trip")).FolderNo;
    EXPECT_EQ(item(x).FolderNo, trip);
    EXPECT_EQ(item(y).FolderNo, trip);
    EXPECT_TRUE(file(QStringLiteral("Trip/X.jpg")));
    EXPECT_TRUE(file(QStringLiteral("Trip/Y.jpg")));
}

TEST_F(DistributeTest, ARowThatCannotBeWrittenPutsTheFileBackAndStopsTheRun)
{
    select(QStringLiteral("Trip"));
    const qint32 a
        = addItem(QStringLiteral("Trip"), QStringLiteral("A"), QStringLiteral("jpg"), QDate(2005, 3, 7));
    const qint32 p1
        = addItem(QStringLiteral("Trip"), QStringLiteral("P1"), QStringLiteral("jpg"), QDate(2005, 3, 7));
    const qint32 p2
        = addItem(QStringLiteral("Trip"), QStringLiteral("P2"), QStringLiteral("jpg"), QDate(2005, 3, 7));
    const qint32 stack = makeStack({p1, p2}, QDate(2005, 3, 8));
    // The stack's rows refuse to move; the single item goes first.
    db().Execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF FolderNo ON ItemMST WHEN OLD.ItemNo = ")
        + QString::number(stack) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    distribute();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(), m_stop);
    EXPECT_EQ(item(a).FolderNo, row(QStringLiteral("Trip/2005年03月07日")).FolderNo);
    // Both pages' files are back beside their rows.
    const qint32 trip = row(QStringLiteral("Trip")).FolderNo;
    for (const qint32 page : {p1, p2})
        EXPECT_EQ(item(page).FolderNo, trip);
    EXPECT_EQ(item(stack).FolderNo, trip);
    EXPECT_TRUE(file(QStringLiteral("Trip/P1.jpg")));
    EXPECT_TRUE(file(QStringLiteral("Trip/P2.jpg")));
    EXPECT_EQ(QDir(m_album + QStringLiteral("/Trip/2005年03月08日")).entryList(QDir::Files), QStringList());
    db().Execute(QStringLiteral("DROP TRIGGER refuse"));
}

TEST_F(DistributeTest, ARunWhoseRowsAreLostPutsEveryFileBack)
{
    // The run is one transaction: when the engine ends it at the second item,
    // the first item's row goes back with it, so its file must go back too.
    select(QStringLiteral("Trip"));
    const qint32 a
        = addItem(QStringLiteral("Trip"), QStringLiteral("A"), QStringLiteral("jpg"), QDate(2005, 3, 7));
    const qint32 b
        = addItem(QStringLiteral("Trip"), QStringLiteral("B"), QStringLiteral("jpg"), QDate(2005, 3, 8));
    db().Execute(QStringLiteral("CREATE TRIGGER lose BEFORE UPDATE OF FolderNo ON ItemMST WHEN OLD.ItemNo = ")
        + QString::number(b) + QStringLiteral(" BEGIN SELECT RAISE(ROLLBACK, 'lost'); END"));

    distribute();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(), m_stop);
    const qint32 trip = row(QStringLiteral("Trip")).FolderNo;
    EXPECT_EQ(item(a).FolderNo, trip);
    EXPECT_EQ(item(b).FolderNo, trip);
    EXPECT_TRUE(file(QStringLiteral("Trip/A.jpg")));
    EXPECT_TRUE(file(QStringLiteral("Trip/B.jpg")));
    EXPECT_FALSE(file(QStringLiteral("Trip/2005年03月07日/A.jpg")));
    db().Execute(QStringLiteral("DROP TRIGGER lose"));

    // The album takes the next run whole.
    distribute();
    EXPECT_EQ(item(a).FolderNo, row(QStringLiteral("Trip/2005年03月07日")).FolderNo);
    EXPECT_TRUE(file(QStringLiteral("Trip/2005年03月08日/B.jpg")));
}

TEST_F(DistributeTest, AnAlbumsOwnItemsGoIntoDateFoldersBelowTheAlbum)
{
    select(QString());
    const qint32 a = addItem(QString(), QStringLiteral("A"), QStringLiteral("jpg"), QDate(2005, 3, 7));
    m_tree->SetCommandNode(node(QString()));
    m_tree->OnDistributeByDate();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    const FolderData dated = row(QStringLiteral("2005年03月07日"));
    ASSERT_GE(dated.FolderNo, 0);
    EXPECT_EQ(item(a).FolderNo, dated.FolderNo);
    EXPECT_TRUE(file(QStringLiteral("2005年03月07日/A.jpg")));
    EXPECT_NE(child(node(QString()), QStringLiteral("2005年03月07日")), nullptr);
}

namespace {

// In a child: the folder given distributed by the real tree in the real frame,
// the album found through the profile the parent wrote. "finished" is printed
// once the run is over.
int distributeChild()
{
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    g_UserDataDir = qEnvironmentVariable("CHILD_USERDATA");
    CFolderTabFactory panes;
    ScopedSeams paneSeam(SeamSet().set<IFolderPaneFactory>(&panes));
    CMainView* view = nullptr;
    CMainFrame frame([&view](CMainFrame& f) {
        auto v = std::make_unique<CMainView>(f);
        view = v.get();
        return v;
    });
    ScopedSeams frameSeam(SeamSet().set<IMainFrame>(&frame));
    if (!frame.Create())
        return 2;
    frame.show();
    CDesktopTreeCtrl* tree = static_cast<CFolderTabCtrl*>(view->TabPane())->TreeCtrl();
    tree->BuildAlbumTree(true, false);
    if (tree->SelectFolderByPath(qEnvironmentVariable("CHILD_FOLDER")) != 0)
        return 3;
    tree->SetCommandNode(tree->currentItem());
    tree->OnDistributeByDate();
    std::printf("finished\n");
    std::fflush(stdout);
    return 0;
}

const testsupport::ChildEntry g_distributeChild("distribute", &distributeChild);

// The files below a folder by name: the folders (relative to the album) each
// name is found in.
QMap<QString, QStringList> placesOf(const QString& album, const QString& folder)
{
    QMap<QString, QStringList> places;
    QDirIterator it(album + u'/' + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        places[file.fileName()] << QDir(album).relativeFilePath(file.absolutePath());
    }
    return places;
}

} // namespace

// A run killed at any moment (here as its files move) loses no file: each is
// in exactly one place with its bytes, and once the next open has checked the
// folders it shows, the rows, read with SQL of the test's own, name exactly
// the files on the disk.
TEST_F(DistributeTest, ARunKilledMidWayLosesNoFileAndTheNextOpenAgreesWithTheDisk)
{
    select(QStringLiteral("Trip"));
    const QDate first(2007, 1, 1);
    constexpr int kItems = 300, kDays = 15;
    QHash<QString, QByteArray> bytes;
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int i = 0; i < kItems; ++i) {
        const QString title = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
        addItem(QStringLiteral("Trip"), title, QStringLiteral("jpg"), first.addDays(i % kDays));
        // A real picture, so that a file the check finds is registered as one.
        picture.fill(QColor(i % 256, (i * 7) % 256, 90));
        const QString path = m_album + QStringLiteral("/Trip/") + title + QStringLiteral(".jpg");
        ASSERT_TRUE(picture.save(path, "JPEG"));
        bytes[title + QStringLiteral(".jpg")] = testsupport::ReadBytes(path);
    }
    g_DesktopManager.CloseDesktop(NK_NONE); // the child opens it alone
    Profile().sync();

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(
                  watch, QFile::encodeName(m_album + QStringLiteral("/Trip")).constData(), IN_MOVED_FROM),
        0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CHILD_USERDATA"), g_UserDataDir);
    env.insert(QStringLiteral("CHILD_FOLDER"), m_album + QStringLiteral("/Trip"));
    QProcess child;
    testsupport::StartChildEntry("distribute", env, child);
    ASSERT_TRUE(child.waitForStarted());
    // Killed as soon as the first file has left the folder.
    bool moving = false;
    for (QDeadlineTimer deadline(120000); !moving && !deadline.hasExpired();) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            moving = true;
        else if (child.waitForFinished(0))
            break;
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(30000);
    ::close(watch);
    ASSERT_TRUE(moving) << "the child moved nothing";
    ASSERT_FALSE(child.readAllStandardOutput().contains("finished")) << "the run ended before the kill";

    // Every file in exactly one place, with its bytes; some went, some stayed.
    const QMap<QString, QStringList> places = placesOf(m_album, QStringLiteral("Trip"));
    EXPECT_EQ(places.size(), kItems);
    int stayed = 0;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        ASSERT_EQ(it.value().size(), 1) << qPrintable(it.key());
        EXPECT_EQ(testsupport::ReadBytes(m_album + u'/' + it.value().front() + u'/' + it.key()),
            bytes.value(it.key()))
            << qPrintable(it.key());
        stayed += it.value().front() == QLatin1String("Trip") ? 1 : 0;
    }
    EXPECT_GT(stayed, 0);
    EXPECT_LT(stayed, kItems);

    // The next open checks the folder it shows, and each date folder as it is
    // shown (the album first: "Trip" is still the tree's current folder). A
    // registered folder is checked on a worker once it is shown.
    auto selectAndCheck = [&](const QString& sub) {
        QSignalSpy ended(m_view, &CMainView::folderCheckEnded);
        ASSERT_NO_FATAL_FAILURE(select(sub));
        ASSERT_TRUE(ended.count() > 0 || ended.wait(60000)) << "the check of " << qPrintable(sub) << " ends";
    };
    ASSERT_NO_FATAL_FAILURE(selectAndCheck(QString()));
    ASSERT_NO_FATAL_FAILURE(selectAndCheck(QStringLiteral("Trip")));
    for (const QString& sub :
        QDir(m_album + QStringLiteral("/Trip")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ASSERT_NO_FATAL_FAILURE(selectAndCheck(QStringLiteral("Trip/") + sub));
    QMap<QString, QStringList> byRows;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db().EngineHandle(),
                  "SELECT f.Path, i.Title || '.' || i.Ext FROM ItemMST i JOIN FolderMST f "
                  "ON f.FolderNo = i.FolderNo WHERE (f.Path = 'Trip' OR f.Path LIKE 'Trip/%')",
                  -1, &st, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db().EngineHandle());
    while (sqlite3_step(st) == SQLITE_ROW)
        byRows[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))]
            << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // As "name in folder" lines, so that a difference reads plainly.
    auto lines = [](const QMap<QString, QStringList>& map) {
        QStringList out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            for (const QString& folder : it.value())
                out << it.key() + QStringLiteral(" in ") + folder;
        out.sort();
        return out.join(u'\n');
    };
    EXPECT_EQ(lines(byRows).toStdString(), lines(places).toStdString());
}
