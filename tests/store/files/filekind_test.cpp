/*
 * Tests path decisions through tables of inputs and expected codes: what kind of file a name's
 * ending makes it, where a folder lies relative to the program, system and user folders, and
 * whether a folder may be used as a destination. The location tests change process-wide folder
 * settings, so they run in a fixture that puts values back afterwards. The destination test works
 * on real folders in a temporary directory and captures the message a refusal produces.
 */
#include "store/files/filekind.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QDir>
#include <gtest/gtest.h>

using testsupport::MakeTempDir;
using testsupport::MessageRecorder;

// Expected codes are 0 for a picture or video that can be handled, 2 for a phone video the given
// video layer is too old for, and 1 for anything else. Only the .3gp, .3g2 and .mp4 rows depend on
// the version: clip.Mp4 gives 0 with v65 but 2 with v64 or 0.
TEST(FileKind, PicturesAndVideosByTheEndOfTheName)
{
    constexpr quint32 v65 = 0x06508000; // 6.5
    constexpr quint32 v64 = 0x06408000; // 6.4
    const struct {
        const char* name;
        int withNew; // video layer 6.5
        int withOld; // video layer 6.4
        int withNone; // no video layer
    } cases[] = {
        {"IMG_0001.jpg", 0, 0, 0}, {"/home/u/写真/IMG_0001.JPEG", 0, 0, 0}, {"scan.Tiff", 0, 0, 0},
        {"a.tif", 0, 0, 0}, {"a.bmp", 0, 0, 0}, {"a.gif", 0, 0, 0}, {"a.png", 0, 0, 0}, {"a.pcx", 0, 0, 0},
        {"a.dcx", 0, 0, 0}, {"a.psd", 0, 0, 0}, {"a.ras", 0, 0, 0}, {"a.wmf", 0, 0, 0}, {"a.eps", 0, 0, 0},
        {"paint.MAC", 0, 0, 0}, {"raster.img", 0, 0, 0}, {"page.fax", 0, 0, 0}, {"a.mac.txt", 1, 1, 1},
        {"clip.mpeg2", 0, 0, 0}, {"clip.MPEG", 0, 0, 0}, {"clip.mpg", 0, 0, 0}, {"clip.mp2", 0, 0, 0},
        {"clip.avi", 0, 0, 0}, {"clip.dat", 0, 0, 0}, {"clip.wmv", 0, 0, 0}, {"clip.asf", 0, 0, 0},
        {"clip.mov", 0, 0, 0}, {"clip.3gp", 0, 2, 2}, {"clip.3G2", 0, 2, 2}, {"clip.Mp4", 0, 2, 2},
        {".jpg", 0, 0, 0}, // only the end matters
        {"note.txt", 1, 1, 1}, {"QF_desktop.mdb", 1, 1, 1}, {"QF_Thumbs.db", 1, 1, 1},
        {"QF_info.ini", 1, 1, 1}, {"QF_info.bk", 1, 1, 1}, {"QF_desktop.mdb.bk", 1, 1, 1},
        {"QF_desktop.mdb.bkbk", 1, 1, 1}, {"README", 1, 1, 1}, {"jpg", 1, 1, 1}, {"a.jpg.txt", 1, 1, 1},
        {"a.jpeg2", 1, 1, 1}, {"a.mp4.part", 1, 1, 1}, {"", 1, 1, 1},
        {"a.p\xc5\xbf"
         "d",
            1, 1, 1}, // a long s is no "S", whatever Unicode folding says
        {"a.\xef\xbc\xaa\xef\xbc\xb0\xef\xbc\xa7", 1, 1, 1}, // full-width "ＪＰＧ"
    };
    for (const auto& c : cases) {
        // The table holds UTF-8 bytes, so the names must be decoded as such for the Japanese, long
        // s and full-width rows to test what they claim.
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(GetFileKind(name, v65), c.withNew) << c.name;
        EXPECT_EQ(GetFileKind(name, v64), c.withOld) << c.name;
        EXPECT_EQ(GetFileKind(name, 0), c.withNone) << c.name;
        // Our video layer reads the phone videos, so the program never sees 2.
        EXPECT_EQ(GetFileKind(name), c.withNew) << c.name;
    }
    // Narrows down where the version switch happens: 0x06500000 is already new enough, while
    // 0x0649FFFF still gives 2.
    EXPECT_EQ(GetFileKind(QStringLiteral("clip.mp4"), 0x06500000), 0);
    EXPECT_EQ(GetFileKind(QStringLiteral("clip.mp4"), 0x0649FFFF), 2);
}

class FolderLocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order here must match the indexes in TearDown, and the copy must come before the
        // assignments below, or the test values would be restored as the originals.
        m_saved = {g_ProgramDir, g_MyDocumentsDir, g_DesktopDir};
        g_ProgramDir = QStringLiteral("/opt/orrinda/");
        g_MyDocumentsDir = QStringLiteral("/home/u/Documents/");
        g_DesktopDir = QStringLiteral("/usr/home/u/Desktop/"); // a desktop that lies inside the system folder
    }
    void TearDown() override
    {
        g_ProgramDir = m_saved[0];
        g_MyDocumentsDir = m_saved[1];
        g_DesktopDir = m_saved[2];
        // The system folder is not among the saved values; it is set to /usr, which the first
        // location test expects without setting it itself.
        SetSystemFolderForTests(QStringLiteral("/usr"));
    }

private:
    std::array<QString, 3> m_saved;
};

TEST_F(FolderLocationTest, ProgramSystemAndUserFolders)
{
    // For the program folder, 1 is the folder itself, 2 a folder above it and 3 one below; for the
    // system folder, 4 is itself and 6 below; 0 is elsewhere. Precedence shows where areas
    // overlap: "/" is above both but gives 2, and the desktop under /usr gives 0 while its parent
    // /usr/home/u gives 6.
    const struct {
        const char* path;
        int expected;
    } cases[] = {
        {"/opt/orrinda", 1},
        {"/opt/orrinda/", 1},
        {"/opt/orrinda//", 1},
        {"/opt", 2},
        {"/", 2},
        {"/opt/orrinda/db", 3},
        {"/opt/orrinda/db/sub/", 3},
        {"/opt/orrinda-old", 0}, // a longer name is another folder
        {"/opt/orr", 0},
        {"/OPT/ORRINDA", 0}, // names are case-sensitive
        {"/opt/./orrinda/", 1},
        {"/usr", 4},
        {"/usr/", 4},
        {"/usr/share", 6},
        {"/usr/lib/x86_64-linux-gnu/", 6},
        {"/home/u/../../usr/lib", 6},
        {"/usrlocal", 0},
        {"/USR", 0},
        {"/usr/home/u/Desktop", 0},
        {"/usr/home/u/Desktop/album", 0},
        {"/usr/home/u", 6},
        {"/home/u/Documents/写真", 0},
        {"/home/u/pics", 0},
        {"//server/share", 0},
        {"//server/usr", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyFolderLocation(QString::fromUtf8(c.path)), c.expected) << c.path;
}

TEST_F(FolderLocationTest, SystemFolderInsideTheProgramsParentAndUnreadable)
{
    SetSystemFolderForTests(QStringLiteral("/srv/system"));
    // 5 is a folder above the system folder, a code the table in the previous test cannot reach
    // because "/" is claimed by the program folder first.
    EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("/srv")), 5);
    EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("/srv/system/x")), 6);
    // The override replaces /usr rather than adding to it, so this path is now an ordinary one.
    EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("/usr/share")), 0);

    // An unreadable system folder: -1 once the tests reach it, not before.
    for (const QString& bad : {QString(), QStringLiteral("/") + QString(300, u'x')}) {
        SetSystemFolderForTests(bad);
        // This path matches no program or user folder, so the answer depends on the system folder
        // and fails. The three paths below are settled earlier and keep their normal codes.
        EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("/home/u/pics")), -1);
        EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("/opt/orrinda")), 1);
        EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("/home/u/Documents/a")), 0);
        EXPECT_EQ(ClassifyFolderLocation(QStringLiteral("//server/share")), 0);
    }
}

TEST(CheckDestFolder, UsableFoldersPassQuietlyOthersAreRefusedWithAMessage)
{
    const QString dir = MakeTempDir(QStringLiteral("dest"));
    QDir().mkpath(dir + QStringLiteral("/写真"));
    QDir().mkpath(dir + QStringLiteral("/.hidden"));
    QDir().mkpath(dir + QStringLiteral("/.hidden/inner"));
    // A plain file given as a folder path must be refused with the same text as a path that does
    // not exist.
    testsupport::WriteBytes(dir + QStringLiteral("/file.jpg"), "x");

    const QString hidden = QStringLiteral("先のフォルダは扱えません。(CFE)\n処理を中止します。");
    const QString missing = QStringLiteral("先のフォルダを発見できませんでした。(CFE)\n処理を中止します。");
    const struct {
        QString path;
        bool refused;
        QString message; // after the operation word
    } cases[] = {
        {QStringLiteral("/"), false, QString()},
        {dir + QStringLiteral("/写真/"), false, QString()},
        {dir + QStringLiteral("/.hidden/inner/"), false, QString()}, // only the folder's own name counts
        {dir + QStringLiteral("/.hidden/"), true, hidden},
        {dir + QStringLiteral("/missing/"), true, missing},
        {dir + QStringLiteral("/file.jpg/"), true, missing},
        {QString(), true, missing},
    };
    for (const auto& c : cases) {
        MessageRecorder rec;
        // The return value is true when the folder is refused, not when it is usable.
        EXPECT_EQ(CheckDestFolder(c.path, QStringLiteral("インポート")), c.refused) << c.path.toStdString();
        if (c.refused) {
            // ASSERT rather than EXPECT: with no message recorded, the checks below would read an
            // entry that is not there.
            ASSERT_EQ(rec.count(), 1u) << c.path.toStdString();
            EXPECT_EQ(rec.lastText(), QStringLiteral("インポート") + c.message);
            EXPECT_EQ(rec.lastCaption(), QStringLiteral("Orrindav.2.0"));
            EXPECT_EQ(rec.messages()[0].type, unsigned(MB_OK));
        } else {
            EXPECT_EQ(rec.count(), 0u) << c.path.toStdString();
        }
    }

    // A second operation word shows that the message starts with the caller's word and not a fixed
    // one.
    MessageRecorder rec;
    EXPECT_TRUE(CheckDestFolder(dir + QStringLiteral("/.hidden/"), QStringLiteral("移動")));
    EXPECT_EQ(rec.lastText(), QStringLiteral("移動") + hidden);
}
