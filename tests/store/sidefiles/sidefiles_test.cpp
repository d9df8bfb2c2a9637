// The album's per-item side files: their names, finding a kept first version,
// copying, moving and deleting them with their items, deleting an album's
// management files, and removing an import folder that stayed empty.
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Writes a file, making its folder first.
void put(const QString& path, const QByteArray& bytes)
{
    // Also succeeds when the folder is there already, so several files can be put in one folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT leaves this function but not the test that called it; the test goes on and
    // is reported as failed. ASSERT also requires the function to return void.
    ASSERT_TRUE(WriteBytes(path, bytes)) << qPrintable(path);
}

// The names in a folder, sorted; "-" when the folder is missing.
QString listing(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("-");
    // Hidden entries and subfolders are listed too, so a leftover dot file shows up. Subfolders
    // are not entered. An empty folder gives an empty string, which differs from the "-" of a
    // missing one.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
        .join(u',');
}

// Two albums whose database files have the same name in different folders, so only the folder part
// tells their side files apart. SetUp makes the folders and the paths but no database file; a test
// that needs one writes it itself.
class SideFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_a = testsupport::MakeTempDir(QStringLiteral("albumA")) + QStringLiteral("/QF_desktop.mdb");
        m_b = testsupport::MakeTempDir(QStringLiteral("albumB")) + QStringLiteral("/QF_desktop.mdb");
    }
    // Item n of album db with all three side files, their contents naming them.
    void sideFiles(const QString& db, qint32 n, const QString& ext = QStringLiteral(".JPG"))
    {
        // The contents carry the album's folder and the item's number, ending in "#5" for item 5,
        // so a file taken from the wrong item or album compares unequal.
        const QByteArray tag = QFileInfo(db).absolutePath().toUtf8() + '#' + QByteArray::number(n);
        put(OriginalFilePath(db, n, ext), "original " + tag);
        put(ExifSideFilePath(db, n), "exif " + tag);
        put(FeatureFilePath(db, n), "feat " + tag);
    }
    QString m_a;
    QString m_b;
};

TEST_F(SideFilesTest, NamesAreBuiltOnlyFromACheckedDatabasePathAndAPositiveNumber)
{
    // The test creates nothing here: the names come from the text of the path, each suffix being
    // added to the whole file name, ".mdb" included.
    const QString d = QStringLiteral("/home/u/album/QF_desktop.mdb");
    EXPECT_EQ(OriginalFolderOf(d), d + QStringLiteral(".Original"));
    EXPECT_EQ(ExifFolderOf(d), d + QStringLiteral(".xml"));
    EXPECT_EQ(FeatureFolderOf(d), d + QStringLiteral(".feat"));
    EXPECT_EQ(ExifSideFilePath(d, 12), d + QStringLiteral(".xml/12.xml"));
    EXPECT_EQ(FeatureFilePath(d, 12), d + QStringLiteral(".feat/12"));
    EXPECT_EQ(OriginalFilePath(d, 12, QStringLiteral(".JPG")), d + QStringLiteral(".Original/12.JPG"));
    EXPECT_EQ(OriginalFilePath(d, 12, QString()), d + QStringLiteral(".Original/12"));

    // In turn: empty, relative, the root alone, no file name, a ".." part, an empty part, a "."
    // part and a NUL character. QStringLiteral takes its length from the literal's size, so the
    // NUL and the text after it stay in the string.
    for (const QString& bad :
        {QString(), QStringLiteral("QF_desktop.mdb"), QStringLiteral("/"), QStringLiteral("/album/"),
            QStringLiteral("/album/../QF_desktop.mdb"), QStringLiteral("/a//b.mdb"),
            QStringLiteral("/album/./x.mdb"), QStringLiteral("/album/x\0y.mdb")}) {
        EXPECT_FALSE(IsUsableAlbumDbPath(bad)) << qPrintable(bad);
        EXPECT_EQ(ExifSideFilePath(bad, 1), QString()) << qPrintable(bad);
        EXPECT_EQ(OriginalFolderOf(bad), QString()) << qPrintable(bad);
    }
    // Zero and negative numbers give an empty path rather than a name such as "-1.xml".
    for (qint32 n : {0, -1, -12}) {
        EXPECT_EQ(ExifSideFilePath(d, n), QString()) << n;
        EXPECT_EQ(FeatureFilePath(d, n), QString()) << n;
        EXPECT_EQ(OriginalFilePath(d, n, QStringLiteral(".jpg")), QString()) << n;
    }
    // An extension must be one name part starting with its point.
    EXPECT_EQ(OriginalFilePath(d, 3, QStringLiteral("jpg")), QString());
    // This one does start with a point, but its slashes would make the path resolve to a file that
    // is not named after item 3.
    EXPECT_EQ(OriginalFilePath(d, 3, QStringLiteral("./../x")), QString());
}

TEST_F(SideFilesTest, AKeptFirstVersionIsFoundByTheWholeNumberBeforeItsLastPoint)
{
    const QString folder = OriginalFolderOf(m_a);
    // Filled beforehand so that the check below shows a failed search emptying the result instead
    // of leaving the old text.
    QString path = QStringLiteral("stale");
    EXPECT_FALSE(FindOriginalFileIn(m_a, 12, &path)); // no folder yet
    EXPECT_TRUE(path.isEmpty());

    // Near misses for 12. Before the last point stand "120", "12.tmp", "112", ".12" and "x12",
    // none equal to "12", and the bare "12" has no point at all.
    for (const char* name : {"120.jpg", "12.tmp.jpg", "112.jpg", ".12.jpg", "12", "x12.jpg"})
        put(folder + u'/' + QLatin1String(name), "other");
    // Its name would match, "12" before the last point, so being a folder is all that rules it
    // out.
    QDir(folder).mkdir(QStringLiteral("12.d")); // a folder never matches
    EXPECT_FALSE(FindOriginalFileIn(m_a, 12, &path));
    EXPECT_TRUE(path.isEmpty());

    put(folder + QStringLiteral("/12.JPG"), "kept");
    ASSERT_TRUE(FindOriginalFileIn(m_a, 12, &path));
    // The path carries the extension as it is written on disk, capitals included.
    EXPECT_EQ(path, folder + QStringLiteral("/12.JPG"));
    // The file that was a near miss for 12 is the right answer for 120.
    ASSERT_TRUE(FindOriginalFileIn(m_a, 120, &path));
    EXPECT_EQ(path, folder + QStringLiteral("/120.jpg"));
    // A caller that just wants to know whether a first version exists may pass null.
    EXPECT_TRUE(FindOriginalFileIn(m_a, 12, nullptr));
}

TEST_F(SideFilesTest, CopyMakesTheTargetFoldersAndLeavesTheSourceAsItWas)
{
    sideFiles(m_a, 5);
    const QString before
        = listing(OriginalFolderOf(m_a)) + listing(ExifFolderOf(m_a)) + listing(FeatureFolderOf(m_a));
    MessageRecorder messages;

    // The last argument chooses between copying (false) and moving (true).
    EXPECT_TRUE(CopyItemSideFilesByPath(m_a, 5, m_b, 9, false));

    // The number changes from 5 to 9, while the original keeps its extension with its capitals.
    EXPECT_EQ(listing(OriginalFolderOf(m_b)), QStringLiteral("9.JPG"));
    EXPECT_EQ(listing(ExifFolderOf(m_b)), QStringLiteral("9.xml"));
    EXPECT_EQ(listing(FeatureFolderOf(m_b)), QStringLiteral("9"));
    EXPECT_EQ(ReadBytes(OriginalFilePath(m_b, 9, QStringLiteral(".JPG"))),
        ReadBytes(OriginalFilePath(m_a, 5, QStringLiteral(".JPG"))));
    EXPECT_EQ(ReadBytes(ExifSideFilePath(m_b, 9)), ReadBytes(ExifSideFilePath(m_a, 5)));
    EXPECT_EQ(ReadBytes(FeatureFilePath(m_b, 9)), ReadBytes(FeatureFilePath(m_a, 5)));
    EXPECT_EQ(
        listing(OriginalFolderOf(m_a)) + listing(ExifFolderOf(m_a)) + listing(FeatureFolderOf(m_a)), before);
    EXPECT_EQ(messages.count(), 0u);
}

TEST_F(SideFilesTest, CopyReplacesAStaleTargetAndOnlyWhatTheSourceHas)
{
    // Item 5 has an exif file and nothing else, item 6 is the target with stale files, and item 7
    // is a bystander that must stay. Source and target lie in the same album here.
    put(ExifSideFilePath(m_a, 5), "new exif");
    put(ExifSideFilePath(m_a, 7), "seven");
    put(ExifSideFilePath(m_a, 6), "stale exif");
    put(FeatureFilePath(m_a, 6), "stale feat");

    EXPECT_TRUE(CopyItemSideFilesByPath(m_a, 5, m_a, 6, false));
    EXPECT_EQ(ReadBytes(ExifSideFilePath(m_a, 6)), QByteArray("new exif"));
    EXPECT_EQ(ReadBytes(FeatureFilePath(m_a, 6)), QByteArray("stale feat")); // the source has none
    EXPECT_EQ(listing(ExifFolderOf(m_a)), QStringLiteral("5.xml,6.xml,7.xml")); // no temporary file left
    EXPECT_EQ(listing(OriginalFolderOf(m_a)), QStringLiteral("-")); // nothing to copy, nothing made
}

TEST_F(SideFilesTest, MoveTakesTheFilesAlong)
{
    sideFiles(m_a, 5, QStringLiteral(".png"));
    // Read before the move, since the source file is gone afterwards.
    const QByteArray exif = ReadBytes(ExifSideFilePath(m_a, 5));
    MessageRecorder messages;

    EXPECT_TRUE(CopyItemSideFilesByPath(m_a, 5, m_b, 9, true));

    // Three empty strings joined: the files have left but their folders remain. A removed folder
    // would add a "-".
    EXPECT_EQ(listing(OriginalFolderOf(m_a)) + listing(ExifFolderOf(m_a)) + listing(FeatureFolderOf(m_a)),
        QString());
    EXPECT_EQ(listing(OriginalFolderOf(m_b)), QStringLiteral("9.png"));
    EXPECT_EQ(ReadBytes(ExifSideFilePath(m_b, 9)), exif);
    EXPECT_EQ(listing(FeatureFolderOf(m_b)), QStringLiteral("9"));
    EXPECT_EQ(messages.count(), 0u);
}

TEST_F(SideFilesTest, AFileThatCannotMoveIsSetAsideWhereNoLaterItemAdoptsItAndTheUserIsTold)
{
    sideFiles(m_a, 5);
    // Number 9 is taken in album B for the original and the exif file but free for the feature
    // file, so one call meets both outcomes.
    put(OriginalFilePath(m_b, 9, QStringLiteral(".JPG")), "already there");
    put(ExifSideFilePath(m_b, 9), "exif already there");
    // Both contents are read now, to be compared later with the files set aside.
    const QByteArray movedOriginal = ReadBytes(OriginalFilePath(m_a, 5, QStringLiteral(".JPG")));
    const QByteArray movedExif = ReadBytes(ExifSideFilePath(m_a, 5));
    MessageRecorder messages;

    // The result is false as soon as some file could not be placed, even though the feature file
    // does move.
    EXPECT_FALSE(CopyItemSideFilesByPath(m_a, 5, m_b, 9, true));

    // The targets stay as they were; the feature file had a free target and moved.
    EXPECT_EQ(ReadBytes(OriginalFilePath(m_b, 9, QStringLiteral(".JPG"))), QByteArray("already there"));
    EXPECT_EQ(ReadBytes(ExifSideFilePath(m_b, 9)), QByteArray("exif already there"));
    EXPECT_TRUE(QFileInfo::exists(FeatureFilePath(m_b, 9)));
    // Nothing answers to number 5 in the source album any more ...
    EXPECT_FALSE(FindOriginalFileIn(m_a, 5, nullptr));
    EXPECT_FALSE(QFileInfo::exists(ExifSideFilePath(m_a, 5)));
    // ... and nothing is lost: both lie in the side folders' "unplaced" folders.
    EXPECT_EQ(ReadBytes(OriginalFolderOf(m_a) + QStringLiteral("/unplaced/5.JPG")), movedOriginal);
    EXPECT_EQ(ReadBytes(ExifFolderOf(m_a) + QStringLiteral("/unplaced/5.xml")), movedExif);
    // Two files were set aside, yet the user gets one message that names both.
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_TRUE(messages.lastText().contains(OriginalFolderOf(m_a) + QStringLiteral("/unplaced/5.JPG")));
    EXPECT_TRUE(messages.lastText().contains(ExifFolderOf(m_a) + QStringLiteral("/unplaced/5.xml")));

    // A second file set aside under the same name is numbered, never replacing.
    sideFiles(m_a, 5);
    // The source files were made anew, and this time number 9 is taken for the feature file too,
    // by the one moved in the first round.
    EXPECT_FALSE(CopyItemSideFilesByPath(m_a, 5, m_b, 9, true));
    // "52.JPG" is the second file named 5, not item 52: the counter 2 is put right after the stem.
    // It sorts last because the point comes before the digits.
    EXPECT_EQ(listing(OriginalFolderOf(m_a) + QStringLiteral("/unplaced")), QStringLiteral("5.JPG,52.JPG"));
}

TEST_F(SideFilesTest, CopyRefusesUncheckedPartsAndTouchesNothing)
{
    sideFiles(m_a, 5);
    // One unusable part at a time: a relative target path, a target number of 0, a negative source
    // number, and null in place of both albums.
    EXPECT_FALSE(CopyItemSideFilesByPath(m_a, 5, QStringLiteral("relative.mdb"), 9, true));
    EXPECT_FALSE(CopyItemSideFilesByPath(m_a, 5, m_b, 0, true));
    EXPECT_FALSE(CopyItemSideFilesByPath(m_a, -5, m_b, 9, false));
    EXPECT_FALSE(CopyItemSideFiles(nullptr, 5, nullptr, 9, false));
    // The first two refused calls were moves, so a check made too late would show here as a source
    // file gone.
    EXPECT_TRUE(FindOriginalFileIn(m_a, 5, nullptr));
    EXPECT_TRUE(QFileInfo::exists(ExifSideFilePath(m_a, 5)));
}

TEST_F(SideFilesTest, DeletingAnItemsSideFilesLeavesTheOthers)
{
    sideFiles(m_a, 12);
    sideFiles(m_a, 120, QStringLiteral(".jpg"));
    // Item 120 starts with the same digits, so deleting by a name prefix would take its files as
    // well.
    DeleteItemSideFilesIn(m_a, 12);
    EXPECT_EQ(listing(OriginalFolderOf(m_a)), QStringLiteral("120.jpg"));
    EXPECT_EQ(listing(ExifFolderOf(m_a)), QStringLiteral("120.xml"));
    EXPECT_EQ(listing(FeatureFolderOf(m_a)), QStringLiteral("120"));
    DeleteItemSideFilesIn(m_a, 12); // nothing left to delete: no harm
    DeleteItemSideFilesIn(m_b, 12); // no folders at all
}

TEST_F(SideFilesTest, DeletingAnAlbumsManagementFilesLeavesItsPictures)
{
    const QString dir = QFileInfo(m_a).absolutePath();
    put(m_a, "db");
    put(m_a + QStringLiteral("-journal"), "journal");
    put(dir + QStringLiteral("/photo.jpg"), "picture");
    put(dir + QStringLiteral("/trip/IMG.jpg"), "picture");
    put(OriginalFilePath(m_a, 3, QStringLiteral(".jpg")), "o");
    put(ExifFolderOf(m_a) + QStringLiteral("/unplaced/4.xml"), "x"); // nested content goes too
    // no backup copy and no feature folder

    DeleteDesktopSideData(m_a);
    // The database, its journal and the side folders are gone, while the album's folder stays with
    // the picture and the subfolder in it.
    EXPECT_EQ(listing(dir), QStringLiteral("photo.jpg,trip"));
    EXPECT_EQ(listing(dir + QStringLiteral("/trip")), QStringLiteral("IMG.jpg"));

    // With the backup copy too; an unusable path deletes nothing.
    put(m_b, "db");
    put(m_b + QStringLiteral(".bk"), "bk");
    // This path goes up one folder and back down into the same one, so it leads to the real m_b.
    // The ".." part is what gets it refused; without that check both files would be deleted.
    DeleteDesktopSideData(QFileInfo(m_b).absolutePath() + QStringLiteral("/../")
        + QFileInfo(m_b).absolutePath().section(u'/', -1) + QStringLiteral("/QF_desktop.mdb"));
    EXPECT_EQ(listing(QFileInfo(m_b).absolutePath()), QStringLiteral("QF_desktop.mdb,QF_desktop.mdb.bk"));
    DeleteDesktopSideData(m_b);
    // An empty string, not "-": the backup copy went with the database, but the folder itself is
    // still there.
    EXPECT_EQ(listing(QFileInfo(m_b).absolutePath()), QString());
}

// m_frame must stay declared before m_seams, which is given its address: members are destroyed in
// reverse order, so the frame outlives the seams that refer to it.
class RemoveImportFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame.settings = MainFrameSettings();
        m_frame.view.tree.selectResult = 1;
    }
    testsupport::FakeMainFrame m_frame;
    ScopedSeams m_seams{SeamSet().set<IMainFrame>(&m_frame)};
};

TEST_F(RemoveImportFolderTest, OnlyAnEmptyFolderGoesAndOnlyWhileImportsAreSortedByDate)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("import"));
    const QString empty = root + QStringLiteral("/2026年12月14日");
    const QString holdsFolder = root + QStringLiteral("/2026年12月15日");
    const QString holdsDotFile = root + QStringLiteral("/2026年12月16日");
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(QDir().mkpath(holdsFolder + QStringLiteral("/inner")));
    // A hidden file counts as content, so this folder must be kept although an ordinary listing
    // would show it empty.
    put(holdsDotFile + QStringLiteral("/.directory"), "x");

    m_frame.settings.KankyoImportDate = 0;
    // The result is 1 although the folder stays, so 1 does not mean that something was deleted;
    // that is why the folder is checked separately after the calls.
    EXPECT_EQ(RemoveEmptyImportFolder(empty + u'/', NK_LOCAL_FOLDER, 1), 1);
    EXPECT_TRUE(QFileInfo(empty).isDir());

    m_frame.settings.KankyoImportDate = 1;
    EXPECT_EQ(RemoveEmptyImportFolder(holdsFolder, NK_LOCAL_FOLDER, 1), 1);
    EXPECT_EQ(RemoveEmptyImportFolder(holdsDotFile, NK_LOCAL_FOLDER, 1), 1);
    EXPECT_TRUE(QFileInfo(holdsFolder + QStringLiteral("/inner")).isDir());
    EXPECT_TRUE(QFileInfo(holdsDotFile).isDir());
    // No folder has gone so far, so the tree had no reason to be brought up to date.
    EXPECT_EQ(m_frame.view.tree.syncs, 0);

    // The closing slash does not stop the folder from being found and removed.
    EXPECT_EQ(RemoveEmptyImportFolder(empty + u'/', NK_NONE, 1), 1); // kind 0: the tree is left alone
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_EQ(m_frame.view.tree.syncs, 0);

    // Made again because the call above removed it; the kind is now the one difference that
    // matters.
    ASSERT_TRUE(QDir().mkpath(empty));
    EXPECT_EQ(RemoveEmptyImportFolder(empty, NK_LOCAL_FOLDER, 1), 1);
    EXPECT_FALSE(QFileInfo::exists(empty));
    // One removal with a folder kind gives exactly one update of the tree.
    EXPECT_EQ(m_frame.view.tree.syncs, 1);

    // A missing folder gives 0, unlike a folder that exists but is kept, which gives 1.
    EXPECT_EQ(RemoveEmptyImportFolder(root + QStringLiteral("/missing"), NK_LOCAL_FOLDER, 1), 0);
}

TEST(AlbumKindOfNode, FolderKindsNameTheirAlbum)
{
    // In hexadecimal the three albums are 0x112, 0x122 and 0x142, and 276, 292 and 324 are each
    // two higher. One below an album, as with 273 (0x111), gives 0. A calendar day shares the low
    // byte of its album: 0x1012 ends in 0x12 as 0x112 does, so it gives 274.
    const int cases[][2] = {{274, 274}, {276, 274}, {290, 290}, {292, 290}, {322, 322}, {324, 322}, {0, 0},
        {273, 0}, {289, 0}, {321, 0}, {32768, 0},
        // A calendar day of an album (0x1000 in place of the album class).
        {0x1012, 274}, {0x1022, 290}, {0x1042, 322}};
    for (const auto& c : cases)
        EXPECT_EQ(AlbumKindOfNode(c[0]), c[1]) << c[0];
}

TEST(CurrentAlbumSideFiles, TheCurrentAlbumsFolderIsUsed)
{
    // The test changes global state that other tests in the same process can see, so both folder
    // names are kept here and put back at the end.
    const QStringList saved{g_ProgramDir, g_UserDataDir};
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    // Both globals are given with a closing slash, which neither absolutePath nor the temporary
    // folder's name brings along.
    g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
    DesktopEntry e;
    e.Path = testsupport::MakeTempDir(QStringLiteral("current")) + QStringLiteral("/QF_desktop.mdb");
    e.LocalDBName = QStringLiteral("Local001.mdb");
    g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e);

    EXPECT_EQ(CurrentAlbumDbPath(), QString()); // no album open
    EXPECT_FALSE(FindOriginalFile(4, nullptr));
    // The entry just added is opened as number 1; from here on the calls without a path work on
    // its folder.
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    EXPECT_EQ(CurrentAlbumDbPath(), e.Path);
    put(OriginalFilePath(e.Path, 4, QStringLiteral(".bmp")), "o");
    put(ExifSideFilePath(e.Path, 4), "x");
    QString found;
    EXPECT_TRUE(FindOriginalFile(4, &found));
    EXPECT_EQ(found, OriginalFilePath(e.Path, 4, QStringLiteral(".bmp")));
    // Takes no album path: it has to delete in the open album, which the two checks below confirm
    // through the original and the exif file.
    DeleteItemSideFiles(4);
    EXPECT_FALSE(FindOriginalFile(4, nullptr));
    EXPECT_FALSE(QFileInfo::exists(ExifSideFilePath(e.Path, 4)));

    // The album is closed before the entries are freed, and after that the manager holds nothing
    // from this test.
    g_DesktopManager.CloseDesktop(NK_NONE);
    g_DesktopManager.FreeDesktopEntries();
    g_ProgramDir = saved[0];
    g_UserDataDir = saved[1];
}

} // namespace
