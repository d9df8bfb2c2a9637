// Removing album registrations from the tree: the two questions, the album's
// database and side data kept or deleted (its files never), the current album
// closed, the numbers after the removed album lowered in the tree, the profile
// and the desktop manager, and an emptied group.
#include "albumtree/model/albumregistration.h"
#include "albumtree/model/treeregistrations.h"
#include "albumtree/treeviewtest.h"
#include "store/desktop/albumpaths.h"
#include "store/sidefiles/sidefiles.h"
#include "support/pipelinefakes.h"

#include <QFile>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace {

const QString kFirstCaption = QStringLiteral("アルバム登録情報の削除");
const char* const kEngineLogSuffixes[] = {"-wal", "-shm", "-journal"};

// An engine connection of its own on the database, as another program holds it.
struct Connection {
    explicit Connection(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
    }
    ~Connection()
    {
        if (db)
            sqlite3_close(db);
    }
    void exec(const char* sql)
    {
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    qint64 count(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        qint64 n = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    // Items written through the write-ahead log and committed.
    void addItemsThroughLog(int count)
    {
        exec("PRAGMA journal_mode=WAL");
        exec("BEGIN");
        for (int i = 1; i <= count; ++i) {
            const QByteArray sql = QStringLiteral(
                "INSERT INTO ItemMST (FolderNo, Title, ItemType, Ext) VALUES (1, 'old%1', 5, 'jpg')")
                                       .arg(i)
                                       .toUtf8();
            exec(sql.constData());
        }
        exec("COMMIT");
    }
    // Ends as a killed program ends: the log is not folded in, and the log and
    // its index stay beside the file.
    void dieLeavingTheLog(const QString& path)
    {
        const QString index = path + QStringLiteral("-shm");
        QFile in(index);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        in.close();
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        db = nullptr;
        if (!QFileInfo::exists(index))
            testsupport::WriteBytes(index, bytes);
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    }
    sqlite3* db = nullptr;
};
const QString kSecondCaption = QStringLiteral("アルバムの削除");

class RemoveRegistrationTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_root = testsupport::MakeTempDir(QStringLiteral("rm"));
    }
    // A local album "name" with a picture file, a kept first version and an
    // EXIF side file.
    int album(const QString& name)
    {
        const QString folder = m_root + u'/' + name;
        const int number = addLocalAlbum(folder);
        const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, number);
        testsupport::WriteBytes(folder + QStringLiteral("/photo.jpg"), "jpeg");
        QDir().mkpath(e->Path + QStringLiteral(".Original"));
        testsupport::WriteBytes(e->Path + QStringLiteral(".Original/1.jpg"), "first");
        QDir().mkpath(e->Path + QStringLiteral(".xml"));
        testsupport::WriteBytes(e->Path + QStringLiteral(".xml/1.xml"), "<exif/>");
        return number;
    }
    QTreeWidgetItem* albumNode(int kind, int number) const
    {
        QTreeWidgetItem* group = top(kind == NK_LOCAL_ALBUM ? 0 : 1);
        for (int i = 0; i < group->childCount(); ++i)
            if (m_tree->GetNodeData(group->child(i)) == (quint32(number) << 16 | quint32(kind)))
                return group->child(i);
        return nullptr;
    }
    QString m_root;
};

} // namespace

TEST_F(RemoveRegistrationTest, RemovingTheSecondOfThreeRenumbersTreeProfileAndManager)
{
    album(QStringLiteral("A"));
    album(QStringLiteral("B"));
    album(QStringLiteral("C"));
    const DesktopEntry second = *g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 2);
    QDir().mkpath(m_root + QStringLiteral("/C/Trip"));
    buildFromProfile();
    // The third album is shown, in a folder of its own.
    ASSERT_EQ(m_tree->SelectFolderNode(NK_LOCAL_ALBUM, 3, QStringLiteral("Trip")), 0);
    int number = 0;
    ASSERT_EQ(currentKind(&number), NK_LOCAL_ALBUM);
    ASSERT_EQ(number, 3);
    g_DesktopManager.SetSearchDesktop(NK_LOCAL_ALBUM, 3);
    QTreeWidgetItem* shown = m_tree->currentItem();

    m_tree->Registrations().RemoveAlbumRegistration(albumNode(NK_LOCAL_ALBUM, 2), NK_LOCAL_ALBUM, 2);
    ASSERT_EQ(m_messages.count(), 2u);
    EXPECT_EQ(m_messages.messages()[0].text,
        QStringLiteral("アルバムフォルダの登録解除を行います。\n（フォルダとファイルは削除されません。）\nよ"
                       "ろしいですか？"));
    EXPECT_EQ(m_messages.messages()[0].caption, kFirstCaption);
    EXPECT_EQ(m_messages.messages()[1].text,
        QStringLiteral("このアルバムの登録情報を削除しますか？\n（データベースなど）"));
    EXPECT_EQ(m_messages.messages()[1].caption, kSecondCaption);

    // Tree: two albums, the third now number 2, still selected.
    EXPECT_EQ(texts(top(0)), QStringList({m_root + QStringLiteral("/A"), m_root + QStringLiteral("/C")}));
    EXPECT_EQ(m_tree->GetNodeData(top(0)->child(1)), quint32(2 << 16 | NK_LOCAL_ALBUM));
    EXPECT_EQ(m_tree->currentItem(), shown);
    // Registrations and profile.
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 2);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 2)->Path,
        m_root + QStringLiteral("/C/QF_desktop.mdb"));
    EXPECT_EQ(
        browserValue(QStringLiteral("LocalDesktopPath0")), m_root + QStringLiteral("/A/QF_desktop.mdb"));
    EXPECT_EQ(
        browserValue(QStringLiteral("LocalDesktopPath1")), m_root + QStringLiteral("/C/QF_desktop.mdb"));
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath2")), QString());
    // The desktop manager: the current album, its selection and the search album.
    EXPECT_EQ(currentKind(&number), NK_LOCAL_ALBUM);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(selection().DesktopNo, 2);
    EXPECT_EQ(selection().Path, QStringLiteral("Trip"));
    QString folder;
    EXPECT_EQ(g_DesktopManager.GetFolderPath(selection(), &folder, false), FP_OK);
    EXPECT_EQ(folder, m_root + QStringLiteral("/C/Trip"));
    int searchKind = 0, searchNo = 0;
    g_DesktopManager.GetSearchDesktop(&searchKind, &searchNo);
    EXPECT_EQ(searchNo, 2);
    // The second album's database and side data went; its files and the other
    // albums' data stayed.
    EXPECT_FALSE(QFileInfo::exists(second.Path));
    EXPECT_FALSE(QFileInfo::exists(second.Path + QStringLiteral(".xml")));
    EXPECT_FALSE(QFileInfo::exists(second.Path + QStringLiteral(".Original")));
    EXPECT_FALSE(QFileInfo::exists(second.Path + QStringLiteral(".feat")));
    EXPECT_FALSE(QFileInfo::exists(LocalDBPath(second.LocalDBName)));
    EXPECT_TRUE(QFileInfo(m_root + QStringLiteral("/B/photo.jpg")).isFile());
    EXPECT_TRUE(QFileInfo(m_root + QStringLiteral("/C/QF_desktop.mdb.Original/1.jpg")).isFile());
    // The shown album is still usable under its new number.
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
}

TEST_F(RemoveRegistrationTest, TheAnswersDecideWhatGoes)
{
    struct Case {
        int first, second;
        bool removed, dataKept;
    };
    const Case cases[] = {
        {IDNO, IDNO, false, true},
        {IDYES, IDNO, true, true},
        {IDYES, IDYES, true, false},
    };
    for (const Case& c : cases) {
        g_DesktopManager.FreeDesktopEntries();
        const int n = album(QStringLiteral("album%1%2").arg(c.first).arg(c.second));
        const DesktopEntry entry = *g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, n);
        buildFromProfile();
        m_messages.clear();
        m_messages.queueAnswer(c.first);
        if (c.first == IDYES)
            m_messages.queueAnswer(c.second);
        m_tree->Registrations().RemoveAlbumRegistration(albumNode(NK_LOCAL_ALBUM, 1), NK_LOCAL_ALBUM, 1);
        EXPECT_EQ(m_messages.count(), c.first == IDYES ? 2u : 1u);
        EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), c.removed ? 0 : 1);
        EXPECT_EQ(top(0)->childCount(), c.removed ? 0 : 1);
        EXPECT_EQ(QFileInfo(entry.Path).isFile(), c.dataKept);
        EXPECT_EQ(QFileInfo(entry.Path + QStringLiteral(".Original/1.jpg")).isFile(), c.dataKept);
        // The user's own local database goes with every removal.
        EXPECT_EQ(QFileInfo(LocalDBPath(entry.LocalDBName)).isFile(), !c.removed);
        EXPECT_TRUE(QFileInfo(AlbumFolderOf(entry.Path) + QStringLiteral("/photo.jpg")).isFile());
        if (c.removed) {
            EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath0")), QString());
            // The group that emptied shows no button.
            EXPECT_FALSE(m_tree->GetNodeChildren(top(0)));
            EXPECT_FALSE(top(0)->isExpanded());
        }
    }
}

TEST_F(RemoveRegistrationTest, RemovingTheShownRemovableAlbumClosesIt)
{
    const QString medium = testsupport::MakeTempDir(QStringLiteral("card"));
    m_volumes.mount(medium, 0x0BADCAFE, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("CARD"));
    const int n = addRemovableAlbum(0x0BADCAFE, QStringLiteral("CARD"));
    const DesktopEntry entry = *g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, n);
    album(QStringLiteral("Local"));
    buildFromProfile();
    ASSERT_EQ(m_tree->SelectFolderNode(NK_REMOVABLE_ALBUM, 1, QString()), 0);
    ASSERT_EQ(currentKind(), NK_REMOVABLE_ALBUM);

    m_tree->Registrations().RemoveAlbumRegistration(albumNode(NK_REMOVABLE_ALBUM, 1), NK_REMOVABLE_ALBUM, 1);
    EXPECT_EQ(m_messages.messages()[0].text,
        QStringLiteral("リムーバブルアルバムの登録解除を行います。\n（メディアに記録されているファイルは削除"
                       "されません。）\nよろしいですか？"));
    EXPECT_FALSE(g_DesktopManager.m_db.IsOpen());
    int number = -1;
    EXPECT_EQ(currentKind(&number), NK_REMOVABLE_ROOT);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(m_tree->currentItem(), top(1));
    EXPECT_EQ(top(1)->childCount(), 0);
    EXPECT_FALSE(m_tree->GetNodeChildren(top(1)));
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM), 0);
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopPath0")), QString());
    // The database in the user's folder went; the medium was not touched.
    EXPECT_FALSE(QFileInfo::exists(entry.Path));
    EXPECT_TRUE(QFileInfo(medium).isDir());
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);
}

TEST_F(RemoveRegistrationTest, TheDeleteKeyAndTheTreesCommandsReachTheAlbum)
{
    album(QStringLiteral("Keyed"));
    buildFromProfile();
    QTreeWidgetItem* node = albumNode(NK_LOCAL_ALBUM, 1);
    m_tree->setCurrentItem(node);
    m_messages.clear();
    m_messages.queueAnswer(IDNO);
    QTest::keyRelease(m_tree, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastCaption(), kFirstCaption);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);

    // The properties command of the menu on the album node.
    testsupport::FakeFolderInfoHost host;
    ScopedSeams seams(SeamSet().set<IFolderInfoHost>(&host));
    m_tree->SetCommandNode(node);
    EXPECT_TRUE(m_tree->OnCommand(CDesktopTreeCtrl::ID_PROPERTIES));
    EXPECT_EQ(host.shown.NodeKind, NK_LOCAL_ALBUM);
    EXPECT_EQ(host.shown.Place, m_root + QStringLiteral("/Keyed"));

    // The delete command on it, answered yes twice.
    m_messages.clear();
    EXPECT_TRUE(m_tree->OnCommand(CDesktopTreeCtrl::ID_DELETE_FOLDER));
    EXPECT_EQ(m_messages.count(), 2u);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    EXPECT_EQ(top(0)->childCount(), 0);
}

// A crash leaves the engine's log and its index beside the album database.
// Deleting the registration with its database takes them too, and the folder
// registered again is a new, empty album: no old item comes back through a log
// the new file never wrote, and nothing is taken for damage. Where an older
// deletion left the log alone beside no database, the new album still starts
// empty.
TEST_F(RemoveRegistrationTest, AnAlbumDeletedAfterACrashDoesNotComeBackInTheNewAlbumOfItsFolder)
{
    constexpr int kOldItems = 200;
    for (const bool throughTheTree : {true, false}) {
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        const QString folder = m_root + (throughTheTree ? QStringLiteral("/tree") : QStringLiteral("/bare"));
        QDir().mkpath(folder);
        ASSERT_EQ(CreateAlbumStore(folder), 1);
        const QString dbPath = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 1)->Path;
        {
            Connection crashed(dbPath);
            crashed.addItemsThroughLog(kOldItems);
            crashed.dieLeavingTheLog(dbPath);
        }
        if (throughTheTree) {
            buildFromProfile();
            m_messages.clear();
            m_tree->Registrations().RemoveAlbumRegistration(albumNode(NK_LOCAL_ALBUM, 1), NK_LOCAL_ALBUM, 1);
            ASSERT_EQ(m_messages.count(), 2u);
            ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
            EXPECT_FALSE(QFileInfo::exists(dbPath));
            for (const char* suffix : kEngineLogSuffixes)
                EXPECT_FALSE(QFileInfo::exists(dbPath + QLatin1String(suffix))) << suffix;
        } else {
            // The database alone gone, as an older version deleted it.
            ASSERT_TRUE(QFile::remove(dbPath));
            g_DesktopManager.FreeDesktopEntries();
        }

        ASSERT_EQ(CreateAlbumStore(folder), 1) << throughTheTree;
        buildFromProfile();
        m_messages.clear();
        ASSERT_EQ(m_tree->SelectFolderNode(NK_LOCAL_ALBUM, 1, QString()), 0);
        EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
        EXPECT_EQ(g_ItemArray.GetSize(), 0) << throughTheTree;
        // No damage box, no box at all.
        EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
        g_DesktopManager.CloseDesktop(NK_NONE);
        Connection look(dbPath);
        EXPECT_EQ(look.count("SELECT count(*) FROM ItemMST"), 0) << throughTheTree;
    }
}

// While another connection still holds the album's database, its log and log
// index are that connection's and stay; the album made in the folder later
// starts empty, with no log but its own.
TEST_F(RemoveRegistrationTest, TheLogOfAConnectionStillOpenIsLeftToItAndTheNextAlbumStartsEmpty)
{
    const QString folder = m_root + QStringLiteral("/held");
    QDir().mkpath(folder);
    ASSERT_EQ(CreateAlbumStore(folder), 1);
    const QString dbPath = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 1)->Path;
    auto holder = std::make_unique<Connection>(dbPath);
    holder->addItemsThroughLog(3);
    ASSERT_TRUE(QFileInfo::exists(dbPath + QStringLiteral("-wal")));
    buildFromProfile();
    m_tree->Registrations().RemoveAlbumRegistration(albumNode(NK_LOCAL_ALBUM, 1), NK_LOCAL_ALBUM, 1);
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    EXPECT_FALSE(QFileInfo::exists(dbPath));
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral("-shm")));
    // The holder still reads what it wrote.
    EXPECT_EQ(holder->count("SELECT count(*) FROM ItemMST"), 3);
    holder.reset();

    ASSERT_EQ(CreateAlbumStore(folder), 1);
    for (const char* suffix : kEngineLogSuffixes)
        EXPECT_FALSE(QFileInfo::exists(dbPath + QLatin1String(suffix))) << suffix;
    Connection look(dbPath);
    EXPECT_EQ(look.count("SELECT count(*) FROM ItemMST"), 0);
}
