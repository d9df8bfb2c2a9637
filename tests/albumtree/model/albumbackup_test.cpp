/*
 * Takes albums made of real files and database rows through backup, restore and disc staging, and
 * compares what comes out with what went in. A test makes an album, which becomes the command
 * node, sets up the answers to the coming dialogs and messages, and then calls the tree's Backup()
 * handlers, which run those dialogs. Answers must therefore be in place before the command. The
 * hosts are replaced through seams and the backup clock is fixed for the length of a test. Rows
 * are read from g_DesktopManager.m_db, the current album's database, which after a restore is the
 * new album's.
 */
#include "albumtree/dialogs/dlgrestore.h"
#include "albumtree/model/albumbackup.h"
#include "albumtree/model/archivehost.h"
#include "albumtree/model/treealbumbackup.h"
#include "albumtree/treeviewtest.h"
#include "pipeline/sync/folderinfo.h"
#include "platform/archive/archivecommands.h"
#include "platform/archive/archivetestutil.h"
#include "platform/archive/dlgmakedisc.h"
#include "platform/dao/daorecordset.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "support/urlcatcher.h"

#include <QDate>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <functional>

using archivetest::Listing;

namespace {

// The confirmation before a disc is staged: answers as told, after running the
// test's own step (a file removed meanwhile).
class FakeFolderInfoHost : public IFolderInfoHost
{
public:
    // Agrees unless a test says otherwise, so tests that are not about the confirmation need not
    // set it.
    int answer = IDOK;
    // Runs between the count of the files and their copying, the moment at which a file can
    // vanish.
    std::function<void()> before;
    // One entry for each confirmation asked. An empty list means that the command stopped earlier.
    QList<AlbumPropertyData> shown;
    // No progress window is made, so DestroyProgress has nothing to release.
    IProgress* CreateProgressText(const QString&, const QString&) override { return nullptr; }
    void DestroyProgress(IProgress*) override { }
    // The data is noted before the test's step runs, so it shows the album as it was counted, not
    // as the step leaves it.
    int ShowAlbumProperty(const AlbumPropertyData& data) override
    {
        shown << data;
        // Most tests set no step, and calling an empty std::function would throw.
        if (before)
            before();
        return answer;
    }
};

// The fixture for the whole round trip. Its helpers either build an album, read one back, or arm a
// dialog's answer for the command that follows.
class AlbumBackupTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        // Held by pointer so that the seams begin after the base class is set up and can end
        // before it is torn down.
        m_seams = std::make_unique<ScopedSeams>(
            SeamSet().set<IArchiveHost>(&m_host).set<IFolderInfoHost>(&m_folderInfo));
        // Puts the test's folders on a volume that counts as a fixed drive.
        m_volumes.mount(testsupport::TestRoot() + u'/', 0x5EED0001, DRIVE_FIXED);
        m_volumes.free.reset();
        // The default file name contains the day, so a fixed date makes it predictable:
        // 2005年03月07日.
        SetBackupClockForTests([] { return QDate(2005, 3, 7); });
    }
    // Undoes SetUp in reverse order. The clock is global, and left fixed it would reach into later
    // tests.
    void TearDown() override
    {
        SetBackupClockForTests({});
        m_seams.reset();
        TreeViewTest::TearDown();
    }

    // A local album with Japanese names, sub-folders, item and folder rows and
    // EXIF side data; its node is selected (its database open) and made the
    // command node.
    int makeLocalAlbum(const QString& folder)
    {
        const int number = addLocalAlbum(folder);
        fillAlbum(folder, folder + QStringLiteral("/QF_desktop.mdb"), NK_LOCAL_ALBUM, number);
        return number;
    }
    // Shared by local and removable albums. The database path is passed separately because the
    // removable album's is taken from its desktop entry and not put together from the folder.
    void fillAlbum(const QString& folder, const QString& dbPath, int kind, int number)
    {
        put(folder + QStringLiteral("/旅行/京都/写真１.jpg"), QByteArray(40000, 'k'));
        put(folder + QStringLiteral("/旅行/メモ.txt"), "メモ");
        put(folder + QStringLiteral("/表紙.jpg"), QByteArray(3000, 'c'));
        buildFromProfile();
        // The rows below go to g_DesktopManager.m_db, so this album must be the current one first.
        // The events are processed before that is checked.
        EXPECT_EQ(m_tree->SelectFolderNode(kind, number, QString()), 0);
        QApplication::processEvents();
        int k = 0, n = 0;
        g_DesktopManager.GetCurrentDesktop(&k, &n);
        EXPECT_EQ(k, kind);
        EXPECT_EQ(n, number);
        CdbDatabase& db = g_DesktopManager.m_db;
        const struct {
            const char* folder;
            const char* title;
            const char* ext;
        } items[] = {{"", "表紙", "jpg"}, {"旅行", "メモ", "txt"}, {"旅行/京都", "写真１", "jpg"}};
        for (const auto& it : items) {
            FolderData f;
            f.Path = QString::fromUtf8(it.folder);
            // The root's row keeps the album's kind. For a sub-folder the sub-folder flag is added
            // and the album root flag taken away, while the other bits stay as they are.
            f.Kind = f.Path.isEmpty() ? kind : (kind | NK_SUBFOLDER) & ~NK_ALBUM_ROOT;
            f.DesktopNo = number;
            // Without a database given, the row belongs to the current album. The lookup puts the
            // folder's number into f, and the item needs it.
            EXPECT_FALSE(g_DesktopManager.LookupFolder(nullptr, f, false));
            ItemData item;
            item.Title = QString::fromUtf8(it.title);
            item.Ext = QString::fromUtf8(it.ext);
            item.ItemType = item.Ext == QLatin1String("jpg") ? IT_PICTURE : IT_TEXT;
            item.FolderNo = f.FolderNo;
            EXPECT_TRUE(db.AddItem(item)) << qPrintable(db.m_strError);
        }
        // The EXIF side data lies in a folder named after the database file with ".xml" added, so
        // it has to travel together with the database.
        put(dbPath + QStringLiteral(".xml/1.xml"), "<exif no=\"1\"/>");
        // The backup commands act on the command node, which need not be the selected one.
        m_tree->SetCommandNode(m_tree->currentItem());
    }
    // Makes the folders on the way first, so a test can name a deep path at once.
    static void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
    }
    // The item and folder rows of the current album, as paths and titles.
    static QStringList rows()
    {
        QStringList out;
        CDaoRecordset rs(&g_DesktopManager.m_db);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT i.ItemNo, i.Title, i.Ext, i.ItemType, f.Path FROM ItemMST i "
                           "JOIN FolderMST f ON f.FolderNo = i.FolderNo ORDER BY i.ItemNo"),
            {}, dbReadOnly);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.GetFieldCount(); ++i)
                values << rs.GetFieldValue(i).ToString();
            out << values.join(u',');
        }
        return out;
    }
    // The album's files as a restore must give them back: every file but the
    // database, whose rows are compared instead (the open database has its
    // journal beside it, and the registration adds the feature folder).
    static QMap<QString, QByteArray> albumFiles(const QString& folder)
    {
        // The ".xml" folder is not among the names removed, so the side data is compared like any
        // other file.
        QMap<QString, QByteArray> files = Listing(folder);
        for (const char* own :
            {"QF_desktop.mdb", "QF_desktop.mdb-journal", "QF_desktop.mdb-wal", "QF_desktop.mdb.feat"})
            files.remove(QString::fromLatin1(own));
        return files;
    }

    // Answers the save dialog with the file; the offered name and folder noted.
    void saveAs(const QString& file)
    {
        // Only arms the answer; the dialog comes up later, inside the command. The file is
        // therefore captured by value.
        testsupport::WhenModal("QFileDialog", [this, file](QWidget* w) {
            auto* dlg = static_cast<QFileDialog*>(w);
            // Must be read before the file is chosen, which replaces the offer. Taking the last
            // part of the selected name gives the same form whether the dialog reports a bare name
            // or a full path.
            m_offered
                = dlg->directory().absolutePath() + u'/' + dlg->selectedFiles().value(0).section(u'/', -1);
            testsupport::ChooseFileAndAccept(dlg, file);
        });
    }
    // Fills the restore dialog and presses OK.
    static void restoreFrom(const QString& file, const QString& target)
    {
        // Both texts are copied into the handler, since it runs after this function has returned.
        testsupport::WhenModal("CDlgRestore", [file, target](QWidget* w) {
            auto* dlg = static_cast<CDlgRestore*>(w);
            dlg->GetDlgItem<QLineEdit>(CDlgRestore::IDC_BACKUP_FILE)->setText(file);
            dlg->GetDlgItem<QLineEdit>(CDlgRestore::IDC_TARGET)->setText(target);
            dlg->GetDlgItem<QPushButton>(IDOK)->click();
        });
    }
    // Answers the disc dialog: ImageFile picks the image, any other mode the staged folder.
    // Without an image path the dialog's own entry is left alone.
    static void chooseDisc(int mode, const QString& image = QString())
    {
        testsupport::WhenModal("CDlgMakeDisc", [mode, image](QWidget* w) {
            auto* dlg = static_cast<CDlgMakeDisc*>(w);
            dlg->GetDlgItem<QRadioButton>(
                   mode == CDlgMakeDisc::ImageFile ? CDlgMakeDisc::IDC_IMAGE : CDlgMakeDisc::IDC_FOLDER)
                ->click();
            if (!image.isEmpty())
                dlg->GetDlgItem<QLineEdit>(CDlgMakeDisc::IDC_IMAGE_PATH)->setText(image);
            dlg->GetDlgItem<QPushButton>(IDOK)->click();
        });
    }

    // The two fakes are declared before the seams that point to them, so they are destroyed after
    // them.
    archivetest::FakeArchiveHost m_host;
    FakeFolderInfoHost m_folderInfo;
    std::unique_ptr<ScopedSeams> m_seams;
    // Folder and file name as the save dialog first offered them, filled by saveAs.
    QString m_offered;
};

// The full round trip of a local album. The backup runs on an album that is open in the tree, and
// the restore goes to a folder that does not exist yet.
TEST_F(AlbumBackupTest, ALocalAlbumBacksUpWithItsDatabaseOpenAndRestoresAsANewRegisteredAlbum)
{
    const QString folder = g_MyDocumentsDir + QStringLiteral("アルバム");
    makeLocalAlbum(folder);
    // Rows and files are noted before the backup, for the comparison with the restored album at
    // the end.
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 3);
    const auto files = albumFiles(folder);
    const QString file = testsupport::MakeTempDir(QStringLiteral("backups")) + QStringLiteral("/b.odb");

    saveAs(file);
    m_tree->Backup().OnBackupAlbum();
    // The file offered lies in the documents folder under the day's name.
    EXPECT_EQ(m_offered, g_MyDocumentsDir + QStringLiteral("2005年03月07日バックアップ.odb"));
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("バックアップが完了しました。"));
    // The album must be usable right after its backup: the database is open and its rows can be
    // read.
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
    EXPECT_EQ(rows(), before);
    const QStringList names = archivetest::ArchiveNames(file);
    ASSERT_FALSE(names.isEmpty());
    // The manifest comes first in the archive. It is what a restore goes by when it refuses a
    // file, as the tests with made-up manifests show.
    EXPECT_EQ(names.first(), QStringLiteral(".odb-manifest"));
    EXPECT_TRUE(names.contains(QStringLiteral("QF_desktop.mdb")));
    EXPECT_TRUE(names.contains(QStringLiteral("QF_desktop.mdb.xml/1.xml")));

    // Drops the backup's message, so that the count below covers the restore alone.
    m_messages.clear();
    const QString target
        = testsupport::MakeTempDir(QStringLiteral("restore")) + QStringLiteral("/復元したアルバム");
    restoreFrom(file, target);
    m_tree->Backup().OnRestore();
    // The only question is the refresh's, which brings the new album's files in.
    ASSERT_EQ(m_messages.count(), 1u) << qPrintable(m_messages.lastText());
    EXPECT_TRUE(m_messages.lastText().startsWith(QStringLiteral("これから追加したアルバム")));
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 2);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 2)->Path,
        target + QStringLiteral("/QF_desktop.mdb"));
    // The two counts differ by one: album number 2 is stored in the profile under the index 1.
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath1")), target + QStringLiteral("/QF_desktop.mdb"));
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(selection().Kind, NK_LOCAL_ALBUM);
    // The names are compared before the contents, so a missing file is reported as a name and not
    // as a difference among thousands of bytes.
    EXPECT_EQ(albumFiles(target).keys(), files.keys());
    EXPECT_EQ(albumFiles(target), files);
    EXPECT_TRUE(files.contains(QStringLiteral("QF_desktop.mdb.xml/1.xml")));
    // The current album is now number 2, so this reads the restored database, not the one noted at
    // the start.
    EXPECT_EQ(rows(), before);
}

// The album's kind is not kept by a restore: what was backed up from a card comes back as a local
// album in the chosen folder.
TEST_F(AlbumBackupTest, ARemovableAlbumRestoresAsALocalOneWithItsRows)
{
    const QString medium = testsupport::MakeTempDir(QStringLiteral("medium"));
    // The medium is mounted before the album is added, and both use the same serial number and
    // label, which is how the album is tied to this volume.
    m_volumes.mount(
        medium + u'/', 0x1A2B3C4D, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("CARD"));
    const int number = addRemovableAlbum(0x1A2B3C4D, QStringLiteral("CARD"));
    const QString dbPath = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number)->Path;
    fillAlbum(medium, dbPath, NK_REMOVABLE_ALBUM, number);
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 3);
    const QString file = testsupport::MakeTempDir(QStringLiteral("backups")) + QStringLiteral("/r.odb");
    saveAs(file);
    m_tree->Backup().OnBackupAlbum();
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());

    const QString target = testsupport::MakeTempDir(QStringLiteral("restore")) + QStringLiteral("/カード");
    restoreFrom(file, target);
    m_tree->Backup().OnRestore();
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/QF_desktop.mdb")).isFile());
    // In the target the side data stands beside QF_desktop.mdb under that file's name, as for a
    // local album made from scratch.
    EXPECT_EQ(testsupport::ReadBytes(target + QStringLiteral("/QF_desktop.mdb.xml/1.xml")),
        QByteArray("<exif no=\"1\"/>"));
    // There was no local album before, so the restored one is the first and gets number 1.
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);
    int kind = 0, current = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &current);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(rows(), before);
}

// Goes through the reasons for not restoring, one after the other: a registered target, a "no" to
// overwriting, a foreign file and a newer one. After each, the target must be untouched.
TEST_F(AlbumBackupTest, ARestoreIsRefusedIntoARegisteredAlbumAndAskedOverAnOldDatabase)
{
    const QString folder = g_MyDocumentsDir + QStringLiteral("アルバム");
    makeLocalAlbum(folder);
    const QString file = testsupport::MakeTempDir(QStringLiteral("backups")) + QStringLiteral("/b.odb");
    saveAs(file);
    m_tree->Backup().OnBackupAlbum();
    ASSERT_TRUE(QFileInfo(file).isFile());

    m_messages.clear();
    const auto registered = Listing(folder);
    // The final slash is deliberate: the folder must be recognised as the album's however it is
    // written.
    restoreFrom(file, folder + u'/');
    m_tree->Backup().OnRestore();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("復元先に指定されたフォルダは既にアルバムに登録されています。"));
    EXPECT_EQ(Listing(folder).keys(), registered.keys());

    // The same folder named through a link, or with "..", is the same album: the
    // extraction would write into it.
    const QString links = testsupport::MakeTempDir(QStringLiteral("links"));
    ASSERT_TRUE(QFile::link(folder, links + QStringLiteral("/alias")));
    ASSERT_TRUE(QDir().mkpath(links + QStringLiteral("/sub")));
    // No folder "missing" exists, so following this path on disk would fail. Only taking out
    // "missing/.." as text leads to the album.
    const QString viaDots
        = QFileInfo(folder).absolutePath() + QStringLiteral("/missing/../") + QFileInfo(folder).fileName();
    // Up from a link to a folder inside the album is the album: the kernel
    // follows the link before it climbs.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    // The opposite case: as text, "toInner/.." would shrink to the folder of the links. Through
    // the link it is inner/.. and so the album. Neither way of resolving ".." is enough alone.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/inner"), links + QStringLiteral("/toInner")));
    // Taken again, because "inner" has been added since the first listing.
    const auto withInner = Listing(folder);
    for (const QString& alias : {links + QStringLiteral("/alias"), links + QStringLiteral("/sub/../alias"),
             viaDots, links + QStringLiteral("/toInner/..")}) {
        SCOPED_TRACE(alias.toStdString());
        m_messages.clear();
        restoreFrom(file, alias);
        m_tree->Backup().OnRestore();
        ASSERT_EQ(m_messages.count(), 1u) << qPrintable(m_messages.lastText());
        EXPECT_EQ(m_messages.lastText(),
            QStringLiteral("復元先に指定されたフォルダは既にアルバムに登録されています。"));
        // Compares contents as well as names, so a file overwritten through an alias would show.
        EXPECT_EQ(Listing(folder), withInner);
    }

    const QString old = testsupport::MakeTempDir(QStringLiteral("old"));
    put(old + QStringLiteral("/QF_desktop.mdb"), "an earlier album's database");
    m_messages.clear();
    // Queued ahead, because the question comes up inside OnRestore.
    m_messages.queueAnswer(IDNO);
    restoreFrom(file, old);
    m_tree->Backup().OnRestore();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("復元先に指定されたフォルダは、以前にアルバムに登録されていました。\n"
                       "復元作業を行うと以前のデータベースは上書きされます。\n処理を続けますか？"));
    EXPECT_EQ(m_messages.messages().back().caption, QStringLiteral("復元"));
    // After the "no" nothing from the archive has been unpacked beside the old database.
    EXPECT_EQ(Listing(old).keys(), QStringList{QStringLiteral("QF_desktop.mdb")});
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);

    // A file of another product is refused before anything is asked.
    const QString foreign = testsupport::MakeTempDir(QStringLiteral("foreign")) + QStringLiteral("/f.odb");
    ASSERT_TRUE(archivetest::WriteArchive(
        foreign, {{".odb-manifest", AE_IFREG, archivetest::Manifest("Velmora")}, {"a.jpg", AE_IFREG, "a"}}));
    m_messages.clear();
    // The target still holds the old database, which would raise the overwrite question. A single
    // message shows that the file was refused before that.
    restoreFrom(foreign, old);
    m_tree->Backup().OnRestore();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("Orrindav.2.0のバックアップファイルではありません。\n処理を中止します。"));
    const QString newer = testsupport::MakeTempDir(QStringLiteral("newer")) + QStringLiteral("/n.odb");
    // The archive carries the right product name and differs in its version number, 201, so the
    // version alone is refused.
    ASSERT_TRUE(archivetest::WriteArchive(newer,
        {{".odb-manifest", AE_IFREG, archivetest::Manifest("Orrindav.2.0", "201")},
            {"a.jpg", AE_IFREG, "a"}}));
    m_messages.clear();
    restoreFrom(newer, old);
    m_tree->Backup().OnRestore();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("このバージョンより上のバックアップファイルは復元できません。\n処理を中止します。"));
    EXPECT_EQ(Listing(old).keys(), QStringList{QStringLiteral("QF_desktop.mdb")});
}

// A cancel half way must cost nothing: neither the older backup under the same name nor the open
// album.
TEST_F(AlbumBackupTest, ACancelledBackupLeavesTheOlderFileAndTheDatabaseOpen)
{
    makeLocalAlbum(g_MyDocumentsDir + QStringLiteral("アルバム"));
    const QString file = testsupport::MakeTempDir(QStringLiteral("backups")) + QStringLiteral("/b.odb");
    put(file, "the older backup");
    m_host.cancelAt = 3;
    m_messages.queueAnswer(IDYES); // write over the older file
    saveAs(file);
    m_tree->Backup().OnBackupAlbum();
    EXPECT_EQ(testsupport::ReadBytes(file), QByteArray("the older backup"));
    // Hidden files are listed too, so an unfinished archive left beside the old one would be found
    // even under a name with a leading dot.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("b.odb")});
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
    EXPECT_EQ(m_messages.count(), 1u); // the question; a cancel says nothing more
}

// Month and day are padded to two digits: 3 and 7 become 03 and 07, while 12 and 31 stay as they
// are.
TEST_F(AlbumBackupTest, TheDefaultBackupFileIsNamedByTheDayInTheDocumentsFolder)
{
    EXPECT_EQ(DefaultBackupPath(QDate(2005, 3, 7)),
        g_MyDocumentsDir + QStringLiteral("2005年03月07日バックアップ.odb"));
    EXPECT_EQ(DefaultBackupPath(QDate(2010, 12, 31)),
        g_MyDocumentsDir + QStringLiteral("2010年12月31日バックアップ.odb"));
}

// Separates two kinds of checks. OK is enabled or disabled by how the fields look, and whether the
// backup file exists is asked only when OK is pressed.
TEST_F(AlbumBackupTest, TheRestoreDialogTakesADocumentsTargetAndAnExistingFile)
{
    testsupport::WhenModal("CDlgRestore", [](QWidget* w) {
        auto* dlg = static_cast<CDlgRestore*>(w);
        auto* ok = dlg->GetDlgItem<QPushButton>(IDOK);
        auto* target = dlg->GetDlgItem<QLineEdit>(CDlgRestore::IDC_TARGET);
        auto* file = dlg->GetDlgItem<QLineEdit>(CDlgRestore::IDC_BACKUP_FILE);
        // The target starts as the documents folder without its final slash, so the slash is added
        // for the comparison.
        EXPECT_EQ(target->text() + u'/', g_MyDocumentsDir);
        EXPECT_FALSE(ok->isEnabled());
        // The file does not exist, yet any name is enough to enable OK.
        file->setText(QStringLiteral("/nowhere/x.odb"));
        EXPECT_TRUE(ok->isEnabled());
        // A network path is no valid target, and neither is an empty one; both disable OK again.
        target->setText(QStringLiteral("//server/share"));
        EXPECT_FALSE(ok->isEnabled());
        target->setText(QString());
        EXPECT_FALSE(ok->isEnabled());
        target->setText(QStringLiteral("/tmp"));
        // The target is acceptable now, so the missing file is what stops the restore. The dialog
        // stays open for a correction and needs the Cancel below to end.
        ok->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    CDlgRestore dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("バックアップファイルは存在しません。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("復元"));
}

// Follows one album through the whole disc path: the refused confirmation, a staging with a file
// missing, the image, and the image's contents read back.
TEST_F(AlbumBackupTest, AnAlbumIsStagedForADiscWithItsDatabaseAtTheRootAndMadeIntoAnImage)
{
    const QString folder = g_MyDocumentsDir + QStringLiteral("アルバム");
    makeLocalAlbum(folder);
    QString stage;
    ASSERT_TRUE(GetTempBurnStagePath(&stage));
    // A leftover from an earlier staging. It shows when the stage is cleared: not on Cancel, but
    // before new files are copied.
    put(stage + QStringLiteral("/old.txt"), "left from before");

    // Cancel in the confirmation leaves the stage as it was.
    m_folderInfo.answer = IDCANCEL;
    m_tree->Backup().OnWriteAlbumDisc();
    EXPECT_EQ(Listing(stage).keys(), QStringList{QStringLiteral("old.txt")});
    ASSERT_EQ(m_folderInfo.shown.size(), 1);
    EXPECT_EQ(m_folderInfo.shown[0].Mode, 1);
    // The album's three own files. The database is staged with them but not counted here.
    EXPECT_EQ(m_folderInfo.shown[0].FileCount, 3);

    // A file gone since it was counted is asked about and left out.
    m_folderInfo.answer = IDOK;
    m_folderInfo.before = [folder] { QFile::remove(folder + QStringLiteral("/旅行/メモ.txt")); };
    // "Yes" goes on without the missing file.
    m_messages.queueAnswer(IDYES);
    const QString image = testsupport::MakeTempDir(QStringLiteral("image")) + QStringLiteral("/アルバム.iso");
    chooseDisc(CDlgMakeDisc::ImageFile, image);
    m_tree->Backup().OnWriteAlbumDisc();
    ASSERT_GE(m_messages.count(), 1u);
    // The first message is looked at, not the last, since more may follow once the image is made.
    EXPECT_EQ(m_messages.messages().front().text,
        folder
            + QStringLiteral("/旅行/メモ.txt\nファイルをCD/"
                             "DVDライティング作業域にコピーできませんでした。\n処理を続けますか？"));
    EXPECT_EQ(m_messages.messages().front().caption, QStringLiteral("リムーバブルデスクトップCD/DVD作成"));
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
    const QMap<QString, QByteArray> staged = Listing(stage);
    // Neither old.txt nor the removed memo is in this list, and the EXIF side folder is not staged
    // either. The folder 旅行 remains for its sub-folder.
    QStringList expected{QStringLiteral("QF_desktop.mdb"), QStringLiteral("旅行"),
        QStringLiteral("旅行/京都"), QStringLiteral("旅行/京都/写真１.jpg"), QStringLiteral("表紙.jpg")};
    // A QMap gives its keys in sorted order, so the expected names are sorted the same way.
    expected.sort();
    EXPECT_EQ(staged.keys(), expected);
    // Listing puts "f:" in front of a file's contents, so the expected bytes need it too.
    EXPECT_EQ(staged.value(QStringLiteral("旅行/京都/写真１.jpg")), "f:" + QByteArray(40000, 'k'));

    // What follows needs an outside program. The checks above have run by then, so skipping loses
    // just the reading back of the image.
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    const QString out = testsupport::MakeTempDir(QStringLiteral("iso-out"));
    QProcess xorriso;
    // Unpacks the image's root into an empty folder. The osirrox option is what lets xorriso copy
    // files out of an image.
    xorriso.start(QStringLiteral("xorriso"),
        {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), image,
            QStringLiteral("-extract"), QStringLiteral("/"), out});
    ASSERT_TRUE(xorriso.waitForFinished(60000));
    // Names and contents must match the stage, Japanese names included.
    EXPECT_EQ(Listing(out), staged);
}

// With the staged files chosen instead of an image, the command opens their folder and leaves them
// there for burning.
TEST_F(AlbumBackupTest, LeavingTheStagedFilesOpensTheStagingFolder)
{
    makeLocalAlbum(g_MyDocumentsDir + QStringLiteral("アルバム"));
    // Has to exist before the command so that it receives the address to be opened.
    testsupport::UrlCatcher urls;
    chooseDisc(CDlgMakeDisc::StagedFiles);
    m_tree->Backup().OnWriteAlbumDisc();
    QString stage;
    ASSERT_TRUE(GetTempBurnStagePath(&stage));
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(stage)});
    EXPECT_TRUE(QFileInfo(stage + QStringLiteral("/QF_desktop.mdb")).isFile());
    // 0 means that data is staged, 1 that the stage is empty.
    EXPECT_EQ(IsEmptyBurnData(), 0);

    // The staged data lives until the close, which asks; "no" keeps it.
    m_messages.clear();
    m_messages.queueAnswer(IDNO);
    // The question belongs to closing the main window, and the "no" must be queued before it.
    m_mainFrame->close();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("CD/DVD書き込み用データ削除の確認"));
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("CD/DVD書き込み用データが残っています。\n削除してもよろしいですか？\n\n"
                       "CD/DVDライティング処理を行っている場合は「いいえ」を押してください。"));
    EXPECT_TRUE(QFileInfo(stage + QStringLiteral("/QF_desktop.mdb")).isFile());
}

// Stages a file by hand, since the close looks at the folder and not at how the file got there.
TEST_F(AlbumBackupTest, AYesAtTheCloseDeletesTheStagedData)
{
    QString stage;
    ASSERT_TRUE(GetTempBurnStagePath(&stage));
    put(stage + QStringLiteral("/旅行/a.jpg"), "a");
    m_messages.queueAnswer(IDYES);
    m_mainFrame->close();
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(IsEmptyBurnData(), 1);
    // Only the contents are deleted; the staging folder itself remains.
    EXPECT_TRUE(QFileInfo(stage).isDir());
    // Nothing staged: nothing asked.
    m_messages.clear();
    // No answer is queued for this second close, as none should be needed.
    m_mainFrame->close();
    EXPECT_EQ(m_messages.count(), 0u);
}

// The album stays selected and open while a group is made the command node, so the test also shows
// that the commands follow the command node.
TEST_F(AlbumBackupTest, GroupAndFolderNodesNeitherBackUpNorStage)
{
    makeLocalAlbum(g_MyDocumentsDir + QStringLiteral("アルバム"));
    m_tree->SetCommandNode(top(0));
    m_tree->Backup().OnBackupAlbum();
    m_tree->Backup().OnWriteAlbumDisc();
    EXPECT_EQ(m_messages.count(), 0u);
    // The disc command stopped before its confirmation, not after a refusal.
    EXPECT_TRUE(m_folderInfo.shown.isEmpty());
    // A backup made without asking would most likely lie under the default name, so that is where
    // it is looked for.
    EXPECT_FALSE(QFileInfo::exists(g_MyDocumentsDir + QStringLiteral("2005年03月07日バックアップ.odb")));
}

TEST_F(AlbumBackupTest, TheMainMenuBacksUpAndStagesOnlyWhileAnAlbumNodeIsSelected)
{
    const QString folder = g_MyDocumentsDir + QStringLiteral("アルバム");
    makeLocalAlbum(folder);
    // Asks the main frame for a command's state in the way a menu does, so the real update
    // handlers answer.
    const auto enabled = [this](int id) {
        CCmdUI ui(id);
        m_mainFrame->UpdateCmdUI(ui);
        return ui.IsEnabled();
    };
    EXPECT_TRUE(enabled(cmd::Backup));
    EXPECT_TRUE(enabled(cmd::WriteAlbumDisc));
    EXPECT_TRUE(enabled(cmd::Restore));
    // Kept for later, because the selection moves away from the album below.
    QTreeWidgetItem* album = m_tree->currentItem();
    m_tree->ExpandNode(album);
    // The folder lies inside the album, but backup and disc output apply to a complete album and
    // are disabled here.
    ASSERT_EQ(m_tree->SelectFolderNode(NK_LOCAL_ALBUM, 1, QStringLiteral("旅行")), 0);
    QApplication::processEvents();
    EXPECT_FALSE(enabled(cmd::Backup));
    EXPECT_FALSE(enabled(cmd::WriteAlbumDisc));
    // A restore makes an album of its own and needs none selected, so it stays enabled.
    EXPECT_TRUE(enabled(cmd::Restore));
    m_tree->setCurrentItem(top(0));
    QApplication::processEvents();
    EXPECT_FALSE(enabled(cmd::Backup));

    // From the menu, the selected album is backed up.
    m_tree->setCurrentItem(album);
    QApplication::processEvents();
    const QString file = testsupport::MakeTempDir(QStringLiteral("backups")) + QStringLiteral("/menu.odb");
    saveAs(file);
    // Here no test sets the command node to the album; the menu command has to take it from the
    // selection.
    m_mainFrame->OnCommand(cmd::Backup);
    EXPECT_TRUE(archivetest::ArchiveNames(file).contains(QStringLiteral("旅行/京都/写真１.jpg")));
    // The context menu's restore runs once the menu has gone.
    m_messages.clear();
    bool asked = false;
    testsupport::WhenModal("CDlgRestore", [&asked](QWidget* w) {
        asked = true;
        static_cast<CDlgRestore*>(w)->GetDlgItem<QPushButton>(IDCANCEL)->click();
    });
    m_tree->OnCommand(CDesktopTreeCtrl::ID_RESTORE);
    // OnCommand has returned and the dialog has not come up yet, so the restore was put off and
    // not run inside the menu's call.
    EXPECT_FALSE(asked);
    // Runs the event loop until the dialog has appeared, for a minute at most. The flag is
    // captured by reference, so this wait also keeps the handler from outliving it.
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked; }, 60000));
    EXPECT_EQ(m_messages.count(), 0u);
}

} // namespace
