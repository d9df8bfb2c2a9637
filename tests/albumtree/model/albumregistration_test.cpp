// Registering folders as albums: the command with its folder chooser, the
// refusals by path and volume, local albums (again, and told apart by case),
// removable media with and without an album database of their own, CD-ROMs.
#include "albumtree/model/albumregistration.h"
#include "albumtree/treeviewtest.h"
#include "shell/mainframe/commandids.h"
#include "store/db/dbdatabase.h"
#include "store/sidefiles/sidefiles.h"

#include <QFile>
#include <QFileDialog>
#include <unistd.h>

namespace {

// Registers folders lying in temporary directories, on volumes that the tests mount in m_volumes,
// and checks four traces of each try: the returned number, the entry in g_DesktopManager, the
// files on disk and the messages collected in m_messages. Volumes and their free space are set
// before the call, since the kind of album and its read-only flag follow from them. The first
// fixture calls RegisterAlbumFolder directly. The second sends the command to the main frame,
// answers the folder chooser, and then checks the tree and the profile too.
const QString kNoDrive = QStringLiteral("このドライブはアルバム登録の追加が行えません。");

class AlbumRegistrationTest : public AlbumTreeTest
{
protected:
    void SetUp() override
    {
        AlbumTreeTest::SetUp();
        m_root = testsupport::MakeTempDir(QStringLiteral("reg"));
    }
    // A positive result is the number of the new album within its kind, counted from 1. Zero and
    // -1 both mean that nothing was added: a folder already registered gives 0, a folder that
    // cannot be written gives -1. kNoDrive is the text to show when the target is a network one.
    int registerFolder(const QString& path, int* kind) { return RegisterAlbumFolder(path, kNoDrive, kind); }
    QString m_root;
};

// A medium mounted at a folder of its own, with an album database at its root
// under another spelling and EXIF side files beside it, one of them a link to a
// file outside the medium and one a link to a folder outside it.
struct Medium {
    QString root;
    QString outside;
};

// Makes the database with the same functions the program uses, so that it can really be opened
// after registration. The steps are checked with EXPECT because the ASSERT macros need a function
// returning void; after a failed step the building goes on and the test fails at the end.
Medium makeMediumWithAlbum(const QString& spelling)
{
    Medium m;
    m.root = testsupport::MakeTempDir(QStringLiteral("medium"));
    m.outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    QDir().mkpath(m.root + QStringLiteral("/DCIM/100CANON"));
    const QString db = m.root + u'/' + spelling;
    // CreateDesktopDB answers false when it succeeds, hence the reversed check.
    EXPECT_FALSE(CreateDesktopDB(db, QStringLiteral("MediumLocal.mdb")));
    {
        // The block closes the database before the medium is handed back, so the added row is in
        // the file when the medium is registered.
        CdbDatabase medium;
        EXPECT_TRUE(medium.OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("MediumLocal.mdb")), db, false));
        FolderData row;
        // This row tells the medium's own database from a newly made one, which would not contain
        // it.
        row.Path = QStringLiteral("FromMedium");
        EXPECT_TRUE(medium.AddFolder(row));
        EXPECT_TRUE(medium.CloseDatabase());
    }
    const QString xml = db + QStringLiteral(".xml");
    // Creates the .xml folder together with its subfolder, so the files and links below have a
    // place to go.
    QDir().mkpath(xml + QStringLiteral("/sub"));
    testsupport::WriteBytes(xml + QStringLiteral("/1.xml"), "<exif one/>");
    testsupport::WriteBytes(xml + QStringLiteral("/sub/2.xml"), "<exif two/>");
    testsupport::WriteBytes(m.outside + QStringLiteral("/secret.txt"), "not the album's");
    EXPECT_TRUE(QFile::link(m.outside + QStringLiteral("/secret.txt"), xml + QStringLiteral("/3.xml")));
    // Copying that followed this link would bring the contents of the outside folder, secret.txt
    // included, into the album's side folder.
    EXPECT_TRUE(QFile::link(m.outside, xml + QStringLiteral("/elsewhere")));
    return m;
}

// Opens the database anew, so it sees what is stored in the files. An empty path finds the root
// row. When the row is missing, out is still assigned and only the return value tells; when the
// database cannot be opened, out stays untouched.
bool hasFolderRow(
    const QString& dbPath, const QString& localName, const QString& path, FolderData* out = nullptr)
{
    CdbDatabase db;
    if (!db.OpenDatabase(QStringLiteral("host:tester"), LocalDBPath(localName), dbPath, false))
        return false;
    FolderData row;
    row.Path = path;
    // The row is both question and answer: its Path is the key, and the other fields are filled in
    // from the stored row.
    const bool found = db.GetFolderByPath(row);
    (void)db.CloseDatabase(); // read only
    if (out)
        *out = row;
    return found;
}

} // namespace

TEST_F(AlbumRegistrationTest, AFixedDiskFolderBecomesALocalAlbumAndAgainIsRefused)
{
    const QString folder = m_root + QStringLiteral("/Trip");
    QDir().mkpath(folder);
    int kind = 0;
    // The trailing slash must not get into the entry: the path below has a single slash before the
    // file name, and Volume has none at its end.
    ASSERT_EQ(registerFolder(folder + u'/', &kind), 1);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    // The pointer is last read before the second album is added, so the test does not depend on it
    // surviving a change of the list.
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Path, folder + QStringLiteral("/QF_desktop.mdb"));
    EXPECT_EQ(entry->LocalDBName, QStringLiteral("Local001.mdb"));
    EXPECT_EQ(entry->Volume, folder);
    EXPECT_EQ(entry->MediaID, 0u);
    EXPECT_EQ(entry->ReadOnly, 0);
    EXPECT_TRUE(QFileInfo(entry->Path).isFile());
    // An album has two databases: the one in its own folder and a local one found by LocalDBName.
    EXPECT_TRUE(QFileInfo(LocalDBPath(entry->LocalDBName)).isFile());
    EXPECT_TRUE(QFileInfo(entry->Path + QStringLiteral(".feat")).isDir());
    EXPECT_TRUE(QFileInfo(entry->Path + QStringLiteral(".xml")).isDir());
    // The write probe leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/test0")));
    EXPECT_EQ(m_messages.count(), 0u);

    // Registered again: the side folder that went comes back, nothing is added.
    ASSERT_TRUE(QDir(entry->Path + QStringLiteral(".xml")).removeRecursively());
    EXPECT_EQ(registerFolder(folder, &kind), 0);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("既にアルバムとして登録されています。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("アルバムの登録"));
    EXPECT_TRUE(QFileInfo(entry->Path + QStringLiteral(".xml")).isDir());
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);

    // The same folder through a link or with ".." is the same album.
    ASSERT_TRUE(QFile::link(folder, m_root + QStringLiteral("/TripLink")));
    // The folder has to exist for "other/../Trip" to lead anywhere on disk.
    QDir().mkpath(m_root + QStringLiteral("/other"));
    for (const QString& alias :
        {m_root + QStringLiteral("/TripLink"), m_root + QStringLiteral("/other/../Trip")}) {
        SCOPED_TRACE(alias.toStdString());
        // Each alias expects the same text, so a message left from the pass before would hide a
        // missing one.
        m_messages.clear();
        EXPECT_EQ(registerFolder(alias, &kind), 0);
        EXPECT_EQ(m_messages.lastText(), QStringLiteral("既にアルバムとして登録されています。"));
        EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);
    }
    m_messages.clear();

    // A file where a side folder belongs refuses the registered folder's reuse.
    ASSERT_TRUE(QDir(entry->Path + QStringLiteral(".feat")).removeRecursively());
    // The name is free only because the folder was removed just above; a file now occupies it, so
    // the folder cannot be made again as the .xml one was.
    testsupport::WriteBytes(entry->Path + QStringLiteral(".feat"), "x");
    m_messages.clear();
    EXPECT_EQ(registerFolder(folder, &kind), 0);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("アルバムとして使用することができません。(1)"));

    // "trip" is another folder than "Trip".
    QDir().mkpath(m_root + QStringLiteral("/trip"));
    // The result is 2 and not 0, so paths are compared with their case. The local database name
    // follows the count: Local001.mdb belongs to "Trip", Local002.mdb to "trip".
    EXPECT_EQ(registerFolder(m_root + QStringLiteral("/trip"), &kind), 2);
    EXPECT_EQ(
        g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 2)->LocalDBName, QStringLiteral("Local002.mdb"));
}

TEST_F(AlbumRegistrationTest, AFileInTheWayOfASideFolderStopsANewAlbum)
{
    const QString folder = m_root + QStringLiteral("/Blocked");
    QDir().mkpath(folder);
    // The blocked name is the database's file name plus ".xml", which is where the new album's
    // side folder would go.
    testsupport::WriteBytes(folder + QStringLiteral("/QF_desktop.mdb.xml"), "x");
    int kind = 0;
    EXPECT_EQ(registerFolder(folder, &kind), 0);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("アルバムに必要なフォルダの作成ができませんでした。(1)"));
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    // The database made stays for the next try.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/QF_desktop.mdb")).isFile());
}

TEST_F(AlbumRegistrationTest, RefusalsByPathAndVolume)
{
    const QString remote = m_root + QStringLiteral("/nfs");
    const QString ram = m_root + QStringLiteral("/ram");
    const QString noSerial = m_root + QStringLiteral("/stick");
    const QString program = g_ProgramDir + QStringLiteral("db");
    for (const QString& d : {remote, ram, noSerial})
        QDir().mkpath(d);
    m_volumes.mount(remote, 0x11112222, DRIVE_REMOTE, QStringLiteral("server:/export"));
    m_volumes.mount(ram, 0, DRIVE_RAMDISK, QStringLiteral("tmpfs"));
    m_volumes.mount(noSerial, 0, DRIVE_REMOVABLE);
    // The flag is set on the volume mounted last, so the mount of noSerial must stay the last of
    // the three.
    m_volumes.mounted.last().hasSerial = false;

    struct Case {
        QString path;
        QString text;
        QString caption;
    };
    // g_ProgramDir ends with a slash, as the making of program shows, so chopped(1) gives the
    // program folder itself; the case after it is a path below that folder. Only the refusal for a
    // missing serial number carries the registration caption, the others show the program's title.
    const Case cases[] = {
        {QStringLiteral("//server/share/photos"), kNoDrive, AppTitle()},
        {remote, kNoDrive, AppTitle()},
        {ram, QStringLiteral("パスが不正です。"), AppTitle()},
        {m_root + QStringLiteral("/missing"), QStringLiteral("パスが不正です。"), AppTitle()},
        {g_ProgramDir.chopped(1), QStringLiteral("このフォルダはアルバムに追加できません。"), AppTitle()},
        {program, QStringLiteral("このフォルダはアルバムに追加できません。"), AppTitle()},
        {noSerial, QStringLiteral("このメディアは登録できません。"), QStringLiteral("アルバムの登録")},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        int kind = -1;
        // The refusals do not share one value, so anything up to 0 is accepted here. The message
        // tells which check refused the folder.
        EXPECT_LE(registerFolder(c.path, &kind), 0) << qPrintable(c.path);
        ASSERT_EQ(m_messages.count(), 1u) << qPrintable(c.path);
        EXPECT_EQ(m_messages.lastText(), c.text) << qPrintable(c.path);
        EXPECT_EQ(m_messages.lastCaption(), c.caption) << qPrintable(c.path);
    }
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM), 0);
    // The probe on the remote folder made and removed its file.
    EXPECT_EQ(QDir(remote).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // The restore names network targets its own way.
    m_messages.clear();
    int kind = 0;
    // The same remote folder gave kNoDrive in the cases above. The wording comes from the second
    // argument, so each caller can explain a network target in its own way.
    EXPECT_EQ(RegisterAlbumFolder(remote, QStringLiteral("ネットワーク先の登録はできません。"), &kind), -1);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("ネットワーク先の登録はできません。"));
}

TEST_F(AlbumRegistrationTest, AFolderThatCannotBeWrittenIsRefused)
{
    // The superuser writes into any folder of a disk, but into none of the
    // process file system.
    QString folder = QStringLiteral("/proc/self");
    if (::geteuid() != 0) {
        folder = m_root + QStringLiteral("/locked");
        QDir().mkpath(folder);
        // Reading and entering stay allowed and only writing is taken away, so the folder is
        // refused for that and not for being unreachable.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    int kind = 0;
    EXPECT_EQ(registerFolder(folder, &kind), -1);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("書き込み禁止のフォルダです。"));
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    // Gives the write permission back so that the folder can be changed or deleted again. For the
    // superuser the folder is /proc/self, which must be left alone.
    if (::geteuid() != 0)
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(AlbumRegistrationTest, AMediumBringsItsDatabaseAndItsRegularSideFilesOnly)
{
    // The spelling differs from QF_desktop.mdb in case only. The database on a medium has to be
    // found all the same, while folders on a disk are told apart by case.
    const Medium medium = makeMediumWithAlbum(QStringLiteral("qf_DESKTOP.mdb"));
    m_volumes.mount(
        medium.root, 0x1A2B3C4D, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("CAMERA"));
    m_volumes.free = 1 << 20;
    int kind = 0;
    // Any folder of the medium registers the medium.
    ASSERT_EQ(registerFolder(medium.root + QStringLiteral("/DCIM/100CANON"), &kind), 1);
    EXPECT_EQ(kind, NK_REMOVABLE_ALBUM);
    EXPECT_EQ(m_messages.count(), 0u);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, 1);
    ASSERT_NE(entry, nullptr);
    // The file is named after the serial number, written as two halves of four hex digits:
    // 0x1A2B3C4D gives 1A2B-3C4D.mdb.
    EXPECT_EQ(entry->Path, RemovableDBFolder() + QStringLiteral("/1A2B-3C4D.mdb"));
    EXPECT_EQ(entry->MediaID, 0x1A2B3C4Du);
    EXPECT_EQ(entry->Volume, QStringLiteral("CAMERA"));
    EXPECT_EQ(entry->ReadOnly, 0);
    // The medium's database, with its root row carrying the medium's label.
    EXPECT_TRUE(hasFolderRow(entry->Path, entry->LocalDBName, QStringLiteral("FromMedium")));
    FolderData root;
    ASSERT_TRUE(hasFolderRow(entry->Path, entry->LocalDBName, QString(), &root));
    EXPECT_EQ(root.Label, QStringLiteral("CAMERA"));
    EXPECT_EQ(root.MediaID, 0x1A2B3C4Du);
    // The side files came along as files and folders; the links stayed behind.
    const QString xml = entry->Path + QStringLiteral(".xml");
    EXPECT_EQ(testsupport::ReadBytes(xml + QStringLiteral("/1.xml")), QByteArray("<exif one/>"));
    EXPECT_EQ(testsupport::ReadBytes(xml + QStringLiteral("/sub/2.xml")), QByteArray("<exif two/>"));
    EXPECT_FALSE(QFileInfo::exists(xml + QStringLiteral("/3.xml")));
    // exists() follows links and would also be false for a link whose target is missing. This
    // check makes sure that no link was copied either.
    EXPECT_FALSE(QFileInfo(xml + QStringLiteral("/3.xml")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(xml + QStringLiteral("/elsewhere")));
    EXPECT_TRUE(QFileInfo(entry->Path + QStringLiteral(".feat")).isDir());
    // Nothing was written to the medium.
    EXPECT_FALSE(QFileInfo::exists(medium.root + QStringLiteral("/DCIM/100CANON/test0")));

    // The same medium again is refused.
    EXPECT_EQ(registerFolder(medium.root, &kind), 0);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("既にアルバムとして登録されています。"));
    // The first call named a folder deep in the medium and the second its root, yet the count
    // stays at 1: an album of this kind stands for the medium and not for the folder chosen.
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM), 1);
}

TEST_F(AlbumRegistrationTest, AMediumWithoutADatabaseGetsANewOneAndADiscIsReadOnly)
{
    struct Case {
        DriveType type;
        // An empty optional stands for a volume that reports no free space figure, which is
        // different from reporting 0.
        std::optional<quint64> free;
        quint8 readOnly;
    };
    // Free space decides for a disc only: with 0 or no figure it is read-only, with 4096 it can be
    // written. The removable medium with 0 free stays writable, since a full card is not a
    // read-only one.
    const Case cases[] = {
        {DRIVE_REMOVABLE, 0, 0},
        {DRIVE_CDROM, 0, 1},
        {DRIVE_CDROM, std::nullopt, 1},
        {DRIVE_CDROM, 4096, 0},
    };
    // Raised before each mount, so the first disc has 0x0C0D0001 and the file 0C0D-0001.mdb. With
    // a repeated serial number the next case would be refused as already registered.
    quint32 serial = 0x0C0D0000;
    for (const Case& c : cases) {
        const QString root = testsupport::MakeTempDir(QStringLiteral("disc"));
        m_volumes.mount(root, ++serial, c.type, QStringLiteral("/dev/sr0"), QStringLiteral("DISC"));
        m_volumes.free = c.free;
        int kind = 0;
        const int number = registerFolder(root, &kind);
        // Stops here on a refusal, because the entry looked up with this number is read without a
        // check for null.
        ASSERT_GT(number, 0) << int(c.type);
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, number);
        EXPECT_EQ(entry->ReadOnly, c.readOnly) << int(c.type);
        EXPECT_EQ(
            entry->Path, RemovableDBFolder() + u'/' + FormatVolumeSerial(serial) + QStringLiteral(".mdb"));
        FolderData row;
        ASSERT_TRUE(hasFolderRow(entry->Path, entry->LocalDBName, QString(), &row));
        // The flag is kept twice, as a number in the entry and as a bool in the root row, and the
        // two must agree.
        EXPECT_EQ(row.ReadOnly, c.readOnly != 0);
        EXPECT_EQ(row.Label, QStringLiteral("DISC"));
    }
    // The messages are not cleared between the cases, so this covers all four registrations.
    EXPECT_EQ(m_messages.count(), 0u);
}

// ---- the command ----

namespace {

// The answer to the chooser has to be arranged before the command is sent, because the modal
// dialog opens and closes while OnCommand is still running.
class RegisterCommandTest : public TreeViewTest
{
protected:
    // Runs the command with the chooser answering with the folder (Cancel for
    // an empty one).
    void runCommand(const QString& folder)
    {
        // If no chooser opens, the title stays empty and does not keep the one from an earlier
        // run.
        m_chooserTitle.clear();
        testsupport::WhenModal("QFileDialog", [this, folder](QWidget* w) {
            auto* dlg = static_cast<QFileDialog*>(w);
            m_chooserTitle = dlg->windowTitle();
            if (folder.isEmpty()) {
                dlg->reject();
                return;
            }
            // With nothing selected the chooser answers with the folder it shows.
            EXPECT_EQ(dlg->fileMode(), QFileDialog::Directory);
            dlg->setDirectory(folder);
            // QFileDialog declares accept() as protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dlg, "accept");
        });
        m_mainFrame->OnCommand(cmd::RegisterAlbum);
    }
    QString m_chooserTitle;
};

} // namespace

TEST_F(RegisterCommandTest, TheChosenFolderIsRegisteredShownAndTakenIn)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("cmd"));
    const QString folder = root + QStringLiteral("/Holiday");
    // The subfolder gives the refresh after registration something to take in; it is looked for at
    // the end of the test.
    QDir().mkpath(folder + QStringLiteral("/Day1"));
    buildFromProfile();

    // The empty folder makes the helper cancel the chooser, which must end the command without a
    // message or an album.
    runCommand(QString());
    EXPECT_EQ(m_chooserTitle, QStringLiteral("新しいアルバムフォルダを選択してください。"));
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    EXPECT_EQ(m_messages.count(), 0u);

    runCommand(folder);
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 1);
    // The node of the new album, shown with its whole folder and selected.
    EXPECT_EQ(texts(top(0)), QStringList{folder});
    ASSERT_NE(m_tree->currentItem(), nullptr);
    // The number sits in the upper 16 bits and the kind in the lower ones, so album 1 has 1 << 16
    // combined with its kind.
    EXPECT_EQ(m_tree->GetNodeData(m_tree->currentItem()), quint32(1 << 16 | NK_LOCAL_ALBUM));
    int number = 0;
    EXPECT_EQ(currentKind(&number), NK_LOCAL_ALBUM);
    EXPECT_EQ(number, 1);
    // Saved at once.
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath0")), folder + QStringLiteral("/QF_desktop.mdb"));
    // Profile groups count from 0 and albums from 1: album 1 is group 0, and the empty path in
    // group 1 ends the list.
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath1")), QString());
    // The refresh after adding an album asked and registered the folders.
    bool asked = false;
    // Looks through all the messages by caption, so the question may come at any place among them.
    for (const MessageRequest& m : m_messages.messages())
        asked = asked || m.caption == QStringLiteral("アルバム登録の追加");
    EXPECT_TRUE(asked);
    // The folder is named relative to the album, so "Day1" and not its full path.
    EXPECT_EQ(IsFolderRegistered(NK_LOCAL_ALBUM, 1, QStringLiteral("Day1")), 1);
}

TEST_F(RegisterCommandTest, TheCalendarMakesWayForTheTreeAndAReadOnlyDiscShowsSo)
{
    const QString medium = testsupport::MakeTempDir(QStringLiteral("cd"));
    m_volumes.mount(
        medium, 0xCD00CD00, DRIVE_CDROM, QStringLiteral("/dev/sr0"), QStringLiteral("PHOTOS_2006"));
    // No free space is what makes the disc read-only, which the profile value at the end confirms.
    m_volumes.free = 0;
    addLocalAlbum(testsupport::MakeTempDir(QStringLiteral("first")));
    buildFromProfile();
    m_tree->SelectFolderNode(NK_LOCAL_ALBUM, 1, QString());
    m_pane->Tabs()->setCurrentIndex(1);
    // Stops the test if the calendar is not showing, because otherwise the switch back to the tree
    // would prove nothing.
    ASSERT_TRUE(m_mainFrame->Settings().m_bCalendarView);
    // Queued before the command, since the question is asked while it runs.
    m_messages.queueAnswer(IDNO); // no folder walk of the disc

    runCommand(medium);
    EXPECT_FALSE(m_mainFrame->Settings().m_bCalendarView);
    EXPECT_EQ(m_pane->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(m_tree->isVisible());
    // The disc appears in the second group under its volume label, while a local album appears
    // under its folder.
    ASSERT_EQ(texts(top(1)), QStringList{QStringLiteral("PHOTOS_2006")});
    QTreeWidgetItem* disc = top(1)->child(0);
    EXPECT_EQ(m_tree->NodeImage(disc, false), 129);
    EXPECT_EQ(m_tree->currentItem(), disc);
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopPath0")), QStringLiteral("CD00-CD00.mdb"));
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopReadOnly0")), QStringLiteral("1"));
}
