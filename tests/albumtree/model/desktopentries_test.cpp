// The registrations in the profile: reading with its mends, writing with the
// empty group after each list, and the size warning at start-up.
#include "albumtree/albumtreetest.h"
#include "albumtree/model/desktopentries.h"
#include "store/files/filefunctions.h"

#include <QFile>

namespace {

// Checks the album lists on their way between g_DesktopManager and the profile. Groups are written
// by hand or saved from registered albums, then loaded, and the resulting entries, files and
// messages are compared. The profile counts groups from 0 and the manager counts albums from 1, so
// album 2 is group 1. Loading replaces the manager's lists with what the profile holds, so a test
// that registers albums must save them before it loads.
const QString kBrowser = QStringLiteral("Browser");

class DesktopEntriesTest : public AlbumTreeTest
{
protected:
    // Writes one whole group, its keys made of prefix, field and number: "LocalDesktop" and 0 give
    // LocalDesktopPath0. It can write values that saving would not produce. A failed ASSERT leaves
    // only this function, and the calling test runs on, though marked as failed.
    static void writeGroup(const QString& prefix, int n, const QString& path, const QString& localDb,
        int mediaId = 0, const QString& volume = QString(), int readOnly = 0)
    {
        const QString i = QString::number(n);
        ASSERT_TRUE(WriteProfileString(kBrowser, prefix + QStringLiteral("Path") + i, path));
        ASSERT_TRUE(WriteProfileString(kBrowser, prefix + QStringLiteral("LocalDBName") + i, localDb));
        ASSERT_TRUE(WriteProfileInt(kBrowser, prefix + QStringLiteral("MediaID") + i, mediaId));
        ASSERT_TRUE(WriteProfileString(kBrowser, prefix + QStringLiteral("Volume") + i, volume));
        ASSERT_TRUE(WriteProfileInt(kBrowser, prefix + QStringLiteral("ReadOnly") + i, readOnly));
    }
    // Returns the paths in list order, so one comparison covers the count, the order and the
    // contents. Album numbers run from 1 up to and including the count.
    static QStringList paths(int kind)
    {
        QStringList out;
        for (int n = 1; n <= g_DesktopManager.GetDesktopCount(kind); ++n)
            out << g_DesktopManager.GetDesktopEntry(kind, n)->Path;
        return out;
    }
};

} // namespace

TEST_F(DesktopEntriesTest, RemovingTheSecondOfThreeLeavesTwoAndAnEmptyGroup)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("albums"));
    for (const char* name : {"A", "B", "C"})
        addLocalAlbum(root + u'/' + QLatin1String(name));
    SaveDesktopEntries();
    // Three albums fill the groups 0 to 2, so the empty one that ends the list is group 3.
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath3")), QString());

    // Album 2 is B, stored as group 1. Saving has to move C from group 2 to group 1 and blank
    // group 2, or the next load would find C twice.
    ASSERT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_ALBUM, 2), 0);
    SaveDesktopEntries();
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath0")), root + QStringLiteral("/A/QF_desktop.mdb"));
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath1")), root + QStringLiteral("/C/QF_desktop.mdb"));
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopPath2")), QString());
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopLocalDBName2")), QString());
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopVolume2")), QString());
    // The numeric fields of the empty group hold 0 and not an empty text, so no value of the
    // removed group remains.
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopMediaID2")), QStringLiteral("0"));
    EXPECT_EQ(browserValue(QStringLiteral("LocalDesktopReadOnly2")), QStringLiteral("0"));
    // Each other kind's list is its empty group alone.
    EXPECT_EQ(browserValue(QStringLiteral("NetworkDesktopPath0")), QString());
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopPath0")), QString());

    ASSERT_EQ(LoadDesktopEntries(), 0);
    EXPECT_EQ(paths(NK_LOCAL_ALBUM),
        QStringList(
            {root + QStringLiteral("/A/QF_desktop.mdb"), root + QStringLiteral("/C/QF_desktop.mdb")}));
    // A local album's shown text is its folder, whatever was stored.
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 2)->Volume, root + QStringLiteral("/C"));
}

TEST_F(DesktopEntriesTest, AMalformedGroupIsPassedOverAndTheAlbumsAfterItStay)
{
    struct Case {
        const char* what;
        const char* prefix;
        QString path;
        QString localDb;
    };
    // Each case spoils one field and leaves the other valid, so the group can only be dropped for
    // the fault named in what.
    const Case cases[] = {
        {"a path ending in /", "LocalDesktop", QStringLiteral("/p/B/"), QStringLiteral("Local002.mdb")},
        {"no local database name", "LocalDesktop", QStringLiteral("/p/B/QF_desktop.mdb"), QString()},
        {"a local database name with a folder", "LocalDesktop", QStringLiteral("/p/B/QF_desktop.mdb"),
            QStringLiteral("../Local002.mdb")},
        {"a network path without //", "NetworkDesktop", QStringLiteral("/srv/share/QF_desktop.mdb"),
            QStringLiteral("Local002.mdb")},
        {"a removable name with a folder", "RemovableDesktop", QStringLiteral("../1111-2222.mdb"),
            QStringLiteral("Local002.mdb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the groups of the case before, which would otherwise be read along with the new
        // ones.
        Profile().remove(kBrowser);
        const QString prefix = QLatin1String(c.prefix);
        const bool removable = prefix.startsWith(QLatin1String("Removable"));
        const bool network = prefix.startsWith(QLatin1String("Network"));
        // Removable databases must exist to be read; the others need not.
        auto goodPath = [&](const QString& name) {
            if (removable) {
                const QString file = name + QStringLiteral(".mdb");
                // The contents do not matter: loading only needs the file to be there, and no real
                // database has to be made.
                testsupport::WriteBytes(RemovableDBFolder() + u'/' + file, "x");
                return file;
            }
            return (network ? QStringLiteral("//srv/share/") : QStringLiteral("/p/")) + name
                + QStringLiteral("/QF_desktop.mdb");
        };
        const QString first = goodPath(QStringLiteral("A")), third = goodPath(QStringLiteral("C"));
        writeGroup(prefix, 0, first, QStringLiteral("Local001.mdb"));
        // The bad group stands between two good ones. Ending the list here would lose C, and
        // keeping the group would give three albums.
        writeGroup(prefix, 1, c.path, c.localDb);
        writeGroup(prefix, 2, third, QStringLiteral("Local003.mdb"));
        writeGroup(prefix, 3, QString(), QString());
        // A valid group behind the empty group 3. For the removable kind goodPath also creates its
        // file, so E can be missing from the result only because the list ended before it.
        writeGroup(prefix, 4, goodPath(QStringLiteral("E")), QStringLiteral("Local005.mdb"));

        ASSERT_EQ(LoadDesktopEntries(), 0);
        const int kind = removable ? NK_REMOVABLE_ALBUM : network ? NK_NETWORK_ALBUM : NK_LOCAL_ALBUM;
        // Removable paths are stored as bare file names and loaded with the folder in front; the
        // other kinds are stored in full and need no base.
        const QString base = removable ? RemovableDBFolder() + u'/' : QString();
        // The list still ends at the first empty path.
        EXPECT_EQ(paths(kind), QStringList({base + first, base + third}));

        SaveDesktopEntries();
        EXPECT_EQ(browserValue(prefix + QStringLiteral("Path0")), first);
        EXPECT_EQ(browserValue(prefix + QStringLiteral("Path1")), third);
        // C moves to group 1 but keeps Local003.mdb: the local database name belongs to the album
        // and does not follow its position.
        EXPECT_EQ(browserValue(prefix + QStringLiteral("LocalDBName1")), QStringLiteral("Local003.mdb"));
        // C was in group 2 before. Saving leaves this group empty, which also cuts off group 4 for
        // good.
        EXPECT_EQ(browserValue(prefix + QStringLiteral("Path2")), QString());
    }
}

TEST_F(DesktopEntriesTest, RemovableAlbumsKeepTheirMediumAndGoWithTheirDatabase)
{
    const int kept = addRemovableAlbum(0xDEADBEEF, QStringLiteral("CARD"), true);
    const int gone = addRemovableAlbum(0x12345678, QStringLiteral("OLD"));
    const int after = addRemovableAlbum(0x0BADF00D, QStringLiteral("NEW"));
    // Copied and not kept as a pointer, because loading rebuilds the list, and the path and local
    // database name are needed after that.
    const DesktopEntry goneEntry = *g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, gone);
    const QString keptPath = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, kept)->Path;
    const QString afterPath = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, after)->Path;
    SaveDesktopEntries();
    // Only the file name is stored: the file lies in the per-user folder.
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopPath0")), QStringLiteral("DEAD-BEEF.mdb"));
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopReadOnly0")), QStringLiteral("1"));

    ASSERT_TRUE(QFile::remove(goneEntry.Path));
    // Makes sure the local database is there beforehand, so that its absence after loading shows
    // it was deleted.
    ASSERT_TRUE(QFile::exists(LocalDBPath(goneEntry.LocalDBName)));
    ASSERT_EQ(LoadDesktopEntries(), 0);
    EXPECT_EQ(paths(NK_REMOVABLE_ALBUM), QStringList({keptPath, afterPath}));
    const DesktopEntry* card = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, 1);
    // 0xDEADBEEF is above 0x7FFFFFFF, so a serial number that lost its top bit or was cut to the
    // signed range on its way through the profile would show here.
    EXPECT_EQ(card->MediaID, 0xDEADBEEFu);
    EXPECT_EQ(card->Volume, QStringLiteral("CARD"));
    EXPECT_EQ(card->ReadOnly, 1);
    // This is NEW, moved up from place 3 to 2. Its flag stays 0, so the flags move with their
    // albums and CARD's does not spread.
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, 2)->ReadOnly, 0);
    // The album whose database is gone takes its local database with it, and is
    // no longer written.
    EXPECT_FALSE(QFile::exists(LocalDBPath(goneEntry.LocalDBName)));
    SaveDesktopEntries();
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopPath1")), QStringLiteral("0BAD-F00D.mdb"));
    EXPECT_EQ(browserValue(QStringLiteral("RemovableDesktopPath2")), QString());
}

TEST_F(DesktopEntriesTest, ANetworkAlbumShowsItsDisplayName)
{
    // The stored number 7, the text "ignored" and the flag 1 must all have no effect: for a
    // network album the text is made from the path and the other two are 0. The database file does
    // not exist, which does not keep the album from being loaded.
    writeGroup(QStringLiteral("NetworkDesktop"), 0, QStringLiteral("//srv/photos/family/QF_desktop.mdb"),
        QStringLiteral("Local001.mdb"), 7, QStringLiteral("ignored"), 1);
    ASSERT_EQ(LoadDesktopEntries(), 0);
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_NETWORK_ALBUM), 1);
    const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(NK_NETWORK_ALBUM, 1);
    EXPECT_EQ(e->Volume, MakeNetworkPathDisplayName(QStringLiteral("//srv/photos/family/QF_desktop.mdb")));
    EXPECT_EQ(e->MediaID, 0u);
    EXPECT_EQ(e->ReadOnly, 0);
}

TEST_F(DesktopEntriesTest, AnAlbumDatabaseAboveTheLimitIsReportedAtEachLoad)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("big"));
    struct Case {
        const char* folder;
        qint64 size;
        bool network;
    };
    // The limit itself is still allowed, and one byte more is reported. The local cases must come
    // before the network ones, because the group numbers below are worked out from that order.
    const Case cases[] = {{"atLimit", kAlbumDbSizeLimit, false}, {"over", kAlbumDbSizeLimit + 1, false},
        {"netOver", kAlbumDbSizeLimit + 1, true}, {"netAt", kAlbumDbSizeLimit, true}};
    // Counts the cases over both kinds. Local albums use it directly as groups 0 and 1, network
    // albums take n - 2, so 2 and 3 become groups 0 and 1 of their own list. The local database
    // names run on from Local001.mdb to Local004.mdb.
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = root + u'/' + QLatin1String(c.folder);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/QF_desktop.mdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.size)); // sparse: no disk space is taken
        f.close();
        // On Linux a path beginning with "//" names the same file as with "/".
        writeGroup(c.network ? QStringLiteral("NetworkDesktop") : QStringLiteral("LocalDesktop"),
            c.network ? n - 2 : n, (c.network ? QStringLiteral("/") : QString()) + f.fileName(),
            QStringLiteral("Local00%1.mdb").arg(n + 1));
        ++n;
    }
    ASSERT_EQ(LoadDesktopEntries(), 0);
    // The size only leads to a message: the albums above the limit are loaded like the others, two
    // of each kind.
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 2);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_NETWORK_ALBUM), 2);
    // Four albums give two messages, one for each database above the limit and none for those
    // exactly at it.
    ASSERT_EQ(m_messages.count(), 2u);
    const QString tail = QStringLiteral(
        "\nのデータベースが大きくなりすぎています。\n他にアルバムを作ってデータを移動してください。");
    EXPECT_EQ(m_messages.messages()[0].text, root + QStringLiteral("/over") + tail);
    // The root already begins with a slash, so the added one gives the "//" of the stored network
    // path. Both messages name the album's folder without the database file.
    EXPECT_EQ(m_messages.messages()[1].text, u'/' + root + QStringLiteral("/netOver") + tail);
}
