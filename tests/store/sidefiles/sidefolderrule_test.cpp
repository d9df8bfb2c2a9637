// Which directory entries the walks pass over: dot-entries, the album's side
// folders and the album database's own files, whatever their case.
#include "store/sidefiles/sidefolderrule.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct RuleCase {
    const char16_t* name;
    bool isDir;
    bool candidate;
};

TEST(SideFolderRule, KeepsTheAlbumsOwnEntriesOutOfTheItems)
{
    const RuleCase cases[] = {
        // the user's files and folders
        {u"IMG_0001.JPG", false, true},
        {u"旅行", true, true},
        {u"notes.xml", false, true}, // an ordinary XML file is an item
        {u"photos.Original", true, true}, // only names hung off a database
        {u"backup.bk", false, true},
        {u"mdb", false, true},
        // dot-entries, files and folders alike
        {u".hidden.jpg", false, false},
        {u".thumbnails", true, false},
        {u".xml", true, false},
        {u".Original", true, false},
        {u".feat", true, false},
        // side folders named after the database
        {u"QF_desktop.mdb.xml", true, false},
        {u"QF_desktop.mdb.Original", true, false},
        {u"QF_desktop.mdb.feat", true, false},
        {u"QF_Desktop.MDB.ORIGINAL", true, false},
        {u"0001A2B3.mdb.xml", true, false},
        // the database's own files
        {u"QF_desktop.mdb", false, false},
        {u"qf_DESKTOP.mdb", false, false},
        {u"QF_Thumbs.db", false, false},
        {u"QF_info.ini", false, false},
        {u"QF_info.bk", false, false},
        {u"QF_info.mdb", false, false},
        {u"QF_desktop.mdb.bk", false, false},
        {u"QF_desktop.mdb.bkbk", false, false},
        {u"anything.bkbk", false, false},
        {u"QF_desktop.mdb-journal", false, false},
        {u"QF_desktop.mdb-wal", false, false},
        {u"QF_desktop.mdb-shm", false, false},
        // nothing at all
        {u"", false, false},
    };
    for (const RuleCase& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(IsItemCandidate(name, c.isDir), c.candidate)
            << qPrintable(name) << (c.isDir ? " (folder)" : "");
    }
}

TEST(SideFolderRule, ASideFileNameIsAnItemAsAFileAndASideFolderNameOnlyAsAFolder)
{
    // "x.mdb.xml" as a file is the user's (an exported document); as a folder it
    // is an album's EXIF folder.
    EXPECT_TRUE(IsItemCandidate(QStringLiteral("x.mdb.xml"), false));
    EXPECT_FALSE(IsItemCandidate(QStringLiteral("x.mdb.xml"), true));
}

TEST(SideFolderRule, AWalkOfARealAlbumFolderSeesOnlyTheUsersEntries)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("rule"));
    for (const char* file : {"QF_desktop.mdb", "QF_desktop.mdb.bk", "a.jpg", "b.png", ".directory"})
        ASSERT_TRUE(testsupport::WriteBytes(dir + u'/' + QLatin1String(file), "x"));
    for (const char* folder : {"QF_desktop.mdb.xml", "QF_desktop.mdb.Original", "QF_desktop.mdb.feat", "sub"})
        ASSERT_TRUE(QDir(dir).mkdir(QLatin1String(folder)));

    QStringList kept;
    const auto entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : entries) {
        if (!IsAlbumSideEntry(fi))
            kept << fi.fileName();
    }
    EXPECT_EQ(kept, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png"), QStringLiteral("sub")}));
}

} // namespace
