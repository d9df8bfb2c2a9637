// Names of the album database files and their creation from the templates.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/system/userfolders.h"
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

// The program folder of the build (its "db" sub-folder holds the templates) and
// a fresh per-user folder for each test.
class AlbumDbFiles : public ::testing::Test
{
protected:
    // Both globals are used as plain string prefixes, so each value ends in a slash: g_UserDataDir
    // + "LocalDB" would otherwise name a sibling of the folder.
    void SetUp() override
    {
        // The order matters: TearDown puts the two values back by index, program folder first.
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_dir = testsupport::MakeTempDir(QStringLiteral("album"));
    }
    // Runs after a failed ASSERT as well, so a test that stops early does not pass its folders on
    // to the next one.
    void TearDown() override
    {
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    // Nothing but the named files in the folder (no temporary file left behind).
    static QStringList entries(const QString& dir)
    {
        // Hidden entries are listed too, so a leftover dot file shows up.
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList m_saved;
    QString m_dir;
};

} // namespace

// The number is the lowest gap, not one past the highest: with 001 and 003 taken the answer is
// 002.
TEST_F(AlbumDbFiles, LocalNameIsTheFirstFreeNumber)
{
    // The folder is made on the way.
    EXPECT_EQ(MakeLocalDBName(), QStringLiteral("Local001.mdb"));
    EXPECT_TRUE(QFileInfo(g_UserDataDir + QStringLiteral("LocalDB")).isDir());

    WriteBytes(LocalDBPath(QStringLiteral("Local001.mdb")), "x");
    QDir().mkdir(LocalDBPath(QStringLiteral("Local003.mdb"))); // anything at the path counts
    EXPECT_EQ(MakeLocalDBName(), QStringLiteral("Local002.mdb"));

    // The number is padded to three digits, so 7 gives Local007.mdb. At 3 the folder made above
    // still holds the name and no file can be written there, so the empty result below also
    // depends on a folder counting as taken.
    for (int n = 1; n <= 999; ++n)
        WriteBytes(LocalDBPath(QStringLiteral("Local%1.mdb").arg(n, 3, 10, QLatin1Char('0'))), "x");
    EXPECT_EQ(MakeLocalDBName(), QString());
}

TEST_F(AlbumDbFiles, RemovableNameIsTheSerialInTwoGroups)
{
    // The serial is padded to eight hex digits and split after the fourth, high half first: 0xABC
    // becomes 00000ABC, then 0000-0ABC.
    const struct {
        quint32 serial;
        const char* name;
    } cases[] = {
        {0x1A2B3C4Du, "1A2B-3C4D.mdb"},
        {0xABCu, "0000-0ABC.mdb"},
        {0u, "0000-0000.mdb"},
        {0xFFFFFFFFu, "FFFF-FFFF.mdb"},
        {0x00010000u, "0001-0000.mdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeRemovableDBName(c.serial), QString::fromLatin1(c.name)) << c.serial;
    EXPECT_TRUE(QFileInfo(RemovableDBFolder()).isDir());
    EXPECT_EQ(RemovableDBFolder(), g_UserDataDir + QStringLiteral("RemovableDB"));
}

// CreateDesktopDB returns false on success and true on failure.
TEST_F(AlbumDbFiles, CreatesOnlyTheMissingFilesFromTheTemplates)
{
    MessageRecorder boxes;
    // The name holds quotes and pattern characters, so the path must be taken literally on its way
    // through the copy and the open.
    const QString album = m_dir + QStringLiteral("/写真 'a|b\"%_[*.mdb");
    const QString local = LocalDBPath(QStringLiteral("Local001.mdb"));

    // Both missing: both copied, byte for byte, and writable by the user.
    EXPECT_FALSE(CreateDesktopDB(album, QStringLiteral("Local001.mdb")));
    EXPECT_EQ(ReadBytes(album), ReadBytes(AlbumTemplatePath()));
    EXPECT_EQ(ReadBytes(local), ReadBytes(LocalTemplatePath()));
    EXPECT_TRUE(QFileInfo(album).isWritable());
    EXPECT_EQ(entries(m_dir), QStringList({QFileInfo(album).fileName()}));

    // The copy opens as an empty album of the current version.
    {
        // The inner scope closes the recordset and then the database before the album's bytes are
        // replaced below.
        CDaoDatabase db;
        db.Open(album, true, false, QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword());
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT DatabaseVersion, (SELECT count(*) FROM ItemMST) FROM SysEnv"));
        EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 3);
        EXPECT_EQ(rs.GetFieldValue(1).ToLong(), 0);
    }

    // Both present: nothing is copied over them.
    WriteBytes(album, "album's own");
    WriteBytes(local, "local's own");
    EXPECT_FALSE(CreateDesktopDB(album, QStringLiteral("Local001.mdb")));
    EXPECT_EQ(ReadBytes(album), QByteArray("album's own"));
    EXPECT_EQ(ReadBytes(local), QByteArray("local's own"));

    // Only the local one missing: only it is made.
    QFile::remove(local);
    EXPECT_FALSE(CreateDesktopDB(album, QStringLiteral("Local001.mdb")));
    EXPECT_EQ(ReadBytes(album), QByteArray("album's own"));
    EXPECT_EQ(ReadBytes(local), ReadBytes(LocalTemplatePath()));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(AlbumDbFiles, FailedCopiesAreReportedAndLeaveNothingBehind)
{
    const QString album = m_dir + QStringLiteral("/QF_desktop.mdb");
    const QString programDir = g_ProgramDir;
    const QString emptyProgramDir = testsupport::MakeTempDir(QStringLiteral("program")) + u'/';

    struct Case {
        const char* what;
        bool folderAtAlbum;
        bool albumTemplateMissing;
        bool albumPresent;
        const char* message;
    };
    // The number in the message tells the failing step: 1 for the album, 3 for the local database.
    // The third case has no templates at all, but its album is present and needs none, so the
    // local step is the one to fail.
    const Case cases[] = {
        {"a folder in the album database's place", true, false, false,
            "データベースの作成に失敗しました。(1)"},
        {"no album template", false, true, false, "データベースの作成に失敗しました。(1)"},
        {"no local template", false, true, true, "データベースの作成に失敗しました。(3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both removals are needed: the first case leaves a folder at this path, and QFile::remove
        // does not delete folders.
        QDir(album).removeRecursively();
        QFile::remove(album);
        QFile::remove(LocalDBPath(QStringLiteral("Local009.mdb")));
        if (c.folderAtAlbum)
            QDir().mkdir(album);
        if (c.albumPresent)
            WriteBytes(album, "present");
        g_ProgramDir = c.albumTemplateMissing ? emptyProgramDir : programDir;

        // A new recorder for each case keeps the count of one box per failure exact.
        MessageRecorder boxes;
        EXPECT_TRUE(CreateDesktopDB(album, QStringLiteral("Local009.mdb")));
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.lastCaption(), AppTitle());
        EXPECT_EQ(boxes.messages().front().type & MB_TYPEMASK, unsigned(MB_OK));
        EXPECT_EQ(QFileInfo(album).isDir(), c.folderAtAlbum);
        // In the first case the local template is available, yet no local file appears: a failed
        // album step ends the work.
        EXPECT_FALSE(QFileInfo::exists(LocalDBPath(QStringLiteral("Local009.mdb"))));
        // The expected list is cut to one name where the case itself put something at the album's
        // path, and to none otherwise.
        EXPECT_EQ(entries(m_dir),
            QStringList({QStringLiteral("QF_desktop.mdb")})
                .mid(0, c.folderAtAlbum || c.albumPresent ? 1 : 0));
        EXPECT_EQ(entries(LocalDBFolder()), QStringList());
    }
    g_ProgramDir = programDir;
}
