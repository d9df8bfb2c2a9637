// Copying and moving items between folders of one album and between two
// albums: the rows in both databases, the files and side files on disk, and the
// refusals (a name clash, the per-folder limit, a target that cannot be
// written, a cancel) that must leave both albums as they were.
#include "pipeline/transfer/clipboardblock.h"
#include "pipeline/transfer/itemtransfer.h"
#include "platform/imaging/annotationdata.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/exif_fixture.h"
#include "support/hostilerows.h"
#include "support/pipelinefakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::MessageRecorder;

namespace {

const QString kAbort = QStringLiteral("\n処理を中止します。");

using testsupport::FakeItemTransferHost;

// A folder that not even root may write into, for the length of a test.
bool MakeUnwritable(const QString& dir)
{
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir});
    QFile probe(dir + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}
void MakeWritable(const QString& dir)
{
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Album {
    QString dir; // album root, no trailing "/"
    QString dbPath; // its database file
    int number = 0;
    FolderData root;
    FolderData sub; // folder "sub"
};

// Two local albums: A is current (open in the desktop manager), B is opened
// through a database access when a transfer needs it.
class ItemTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        m_frame.settings = MainFrameSettings();
        m_frame.withView = false;
        m_seams.emplace(SeamSet().set<IMainFrame>(&m_frame));
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        makeAlbum(m_a, QStringLiteral("Local001.mdb"));
        makeAlbum(m_b, QStringLiteral("Local002.mdb"));
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_a.number, false);
        ASSERT_TRUE(db().OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local001.mdb")), m_a.dbPath, false))
            << qPrintable(db().m_strError);
        registerFolders(m_a, &db());
        {
            CDesktopDBAccess access;
            ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, m_b.number), 0);
            registerFolders(m_b, access.GetDatabase());
        }
        m_seams.emplace(SeamSet().set<IMainFrame>(&m_frame).set<IItemTransferHost>(&m_host));
    }
    void TearDown() override
    {
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
        m_seams.reset();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    void makeAlbum(Album& album, const QString& localName)
    {
        album.dir = testsupport::MakeTempDir(QStringLiteral("album"));
        album.dbPath = album.dir + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(album.dbPath, localName));
        DesktopEntry e;
        e.Path = album.dbPath;
        e.LocalDBName = localName;
        album.number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        ASSERT_TRUE(QDir(album.dir).mkdir(QStringLiteral("sub")));
    }
    void registerFolders(Album& album, CdbDatabase* d)
    {
        album.root.Desktop = true;
        album.root.Kind = NK_LOCAL_ALBUM;
        album.root.DesktopNo = album.number;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(d, album.root, false));
        album.sub.Path = QStringLiteral("sub");
        album.sub.Kind = NK_LOCAL_FOLDER;
        album.sub.DesktopNo = album.number;
        ASSERT_FALSE(g_DesktopManager.LookupFolder(d, album.sub, false));
    }

    // An item in the album's top folder with a file, a thumbnail, a text, an
    // annotation, a position and an EXIF side file.
    qint32 addItem(CdbDatabase* d, const Album& album, const QString& title, const QString& ext = "jpg")
    {
        EXPECT_TRUE(
            testsupport::WriteBytes(album.dir + u'/' + title + u'.' + ext, title.toUtf8().repeated(100)));
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = IT_PICTURE;
        item.FolderNo = album.root.FolderNo;
        EXPECT_TRUE(d->AddItem(item)) << qPrintable(d->m_strError);
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        thumb.ThumbSizeX = 4;
        thumb.ThumbSizeY = 3;
        thumb.ThumbData = QByteArray("thumb-") + title.toUtf8();
        EXPECT_TRUE(d->AddThumbnail(thumb));
        ItemTextData text;
        text.ItemNo = item.ItemNo;
        text.Text = QStringLiteral("メモ ") + title;
        EXPECT_TRUE(d->SetItemText(text));
        ItemAnnotations ann;
        ann.ItemNo = item.ItemNo;
        ann.Lines << QStringLiteral("line-") + title;
        EXPECT_TRUE(d->AddAnnotations(ann));
        ThumbPosData pos;
        pos.ItemNo = item.ItemNo;
        pos.ThumbPosX = 120;
        pos.ThumbPosY = 80;
        EXPECT_TRUE(d->SetThumbPos(pos));
        const QString xml = ExifSideFilePath(album.dbPath, item.ItemNo);
        QDir().mkpath(QFileInfo(xml).path());
        EXPECT_TRUE(testsupport::WriteBytes(xml, "<exif " + title.toUtf8() + "/>"));
        return item.ItemNo;
    }

    ClipboardItemRecord record(const Album& album, const QString& title, bool stack = false)
    {
        ClipboardItemRecord r;
        r.AlbumKind = NK_LOCAL_ALBUM;
        r.AlbumDir = album.dir;
        r.Title = title;
        r.Ext = QStringLiteral("jpg");
        r.IsStack = stack ? 1 : 0;
        return r;
    }

    // Looks at album `album` in whichever database holds it.
    template <class F> void inAlbum(const Album& album, F&& f)
    {
        if (album.number == m_a.number) {
            f(&db());
            return;
        }
        CDesktopDBAccess access;
        ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, album.number), 0);
        f(access.GetDatabase());
    }
    int findItem(const Album& album, qint32 folderNo, const QString& title)
    {
        int itemNo = 0;
        inAlbum(album, [&](CdbDatabase* d) {
            bool found = false;
            ASSERT_TRUE(d->FindItemByName(folderNo, title, QStringLiteral("jpg"), found, itemNo));
        });
        return itemNo;
    }
    int countItems(const Album& album, qint32 folderNo)
    {
        int count = 0;
        inAlbum(album, [&](CdbDatabase* d) { EXPECT_TRUE(d->CountFolderItems(folderNo, count)); });
        return count;
    }

    Album m_a;
    Album m_b;
    FakeItemTransferHost m_host;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
    testsupport::FakeMainFrame m_frame;
    std::optional<ScopedSeams> m_seams;
};

// The four ways an item can travel.
struct Way {
    const char* name;
    bool across;
    bool move;
};
const Way kWays[] = {
    {"copy within", false, false},
    {"move within", false, true},
    {"copy across", true, false},
    {"move across", true, true},
};

TEST_F(ItemTransferTest, ItemTravelsWithRowsFileAndSideFiles)
{
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const QString title = QStringLiteral("p_%1").arg(QString::fromLatin1(way.name).replace(u' ', u'_'));
        const qint32 oldNo = addItem(&db(), m_a, title);
        const Album& target = way.across ? m_b : m_a;
        MessageRecorder messages;
        m_host = FakeItemTransferHost();
        EXPECT_FALSE(DropItemRecordsOnFolder(target.sub, {record(m_a, title)}, way.move));
        EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
        EXPECT_EQ(m_host.shown, 1);
        EXPECT_EQ(m_host.closed, 1);
        EXPECT_EQ(m_host.dlg.operation, way.move ? 4 : 3);
        EXPECT_EQ(m_host.dlg.first, title + QStringLiteral(".jpg"));

        const QString name = title + QStringLiteral(".jpg");
        EXPECT_TRUE(QFileInfo(target.dir + QStringLiteral("/sub/") + name).isFile());
        EXPECT_EQ(QFileInfo::exists(m_a.dir + u'/' + name), !way.move);

        const int newNo = findItem(target, target.sub.FolderNo, title);
        ASSERT_GT(newNo, 0);
        // Only a move inside one album keeps the number.
        EXPECT_EQ(newNo == oldNo, !way.across && way.move);
        EXPECT_EQ(findItem(m_a, m_a.root.FolderNo, title) > 0, !way.move);

        inAlbum(target, [&](CdbDatabase* d) {
            ThumbData thumb;
            thumb.ItemNo = newNo;
            bool found = false;
            ASSERT_TRUE(d->GetThumbnail(thumb, found));
            EXPECT_TRUE(found);
            EXPECT_EQ(thumb.ThumbData, QByteArray("thumb-") + title.toUtf8());
            ItemTextData text;
            text.ItemNo = newNo;
            ASSERT_TRUE(d->GetItemText(text, found));
            EXPECT_EQ(text.Text, QStringLiteral("メモ ") + title);
            ItemAnnotations ann;
            ann.ItemNo = newNo;
            ASSERT_TRUE(d->GetAnnotations(ann));
            EXPECT_EQ(ann.Lines, QStringList{QStringLiteral("line-") + title});
            ThumbPosData pos;
            pos.ItemNo = newNo;
            ASSERT_TRUE(d->GetThumbPos(pos, found));
            EXPECT_TRUE(found);
            EXPECT_EQ(pos.ThumbPosX, 0);
            EXPECT_EQ(pos.ThumbPosY, 0);
        });
        // The EXIF side file follows the item to its number in its album.
        EXPECT_EQ(
            testsupport::ReadBytes(ExifSideFilePath(target.dbPath, newNo)), "<exif " + title.toUtf8() + "/>");
        if (way.move && way.across) {
            EXPECT_FALSE(QFileInfo::exists(ExifSideFilePath(m_a.dbPath, oldNo)));
        }
        if (!way.move) {
            EXPECT_TRUE(QFileInfo::exists(ExifSideFilePath(m_a.dbPath, oldNo)));
        }
    }
}

// A run stopped before its rows were committed can leave side files under
// numbers the album gives out again: an item arriving under such a number takes
// none of them, and a move is not refused by one.
TEST_F(ItemTransferTest, AnArrivingItemTakesNoSideFileLeftUnderItsNewNumber)
{
    int round = 0;
    for (const Way& way : kWays) {
        if (way.move && !way.across)
            continue; // keeps its number
        for (const bool withExif : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (withExif ? ", with EXIF" : ", without EXIF"));
            const QString title = QStringLiteral("stray_%1").arg(++round);
            const qint32 oldNo = addItem(&db(), m_a, title);
            if (!withExif) {
                ASSERT_TRUE(QFile::remove(ExifSideFilePath(m_a.dbPath, oldNo)));
            }
            const Album& target = way.across ? m_b : m_a;
            // Every number the target album holds no row for.
            std::vector<qint32> free;
            inAlbum(target, [&](CdbDatabase* d) {
                for (qint32 no = 1; no <= 40; ++no) {
                    ItemData row;
                    row.ItemNo = no;
                    if (!d->GetItem(row))
                        free.push_back(no);
                }
            });
            for (const qint32 no : free) {
                for (const QString& path :
                    {ExifSideFilePath(target.dbPath, no), FeatureFilePath(target.dbPath, no),
                        OriginalFilePath(target.dbPath, no, QStringLiteral(".JPG"))}) {
                    QDir().mkpath(QFileInfo(path).path());
                    ASSERT_TRUE(testsupport::WriteBytes(path, "left by a stopped run"));
                }
            }
            MessageRecorder messages;
            m_host = FakeItemTransferHost();
            EXPECT_FALSE(DropItemRecordsOnFolder(target.sub, {record(m_a, title)}, way.move));
            EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
            const int newNo = findItem(target, target.sub.FolderNo, title);
            ASSERT_GT(newNo, 0);
            ASSERT_NE(std::find(free.begin(), free.end(), newNo), free.end()) << "a number given out again";
            EXPECT_EQ(testsupport::ReadBytes(ExifSideFilePath(target.dbPath, newNo)),
                withExif ? "<exif " + title.toUtf8() + "/>" : QByteArray());
            EXPECT_FALSE(QFileInfo::exists(FeatureFilePath(target.dbPath, newNo)));
            EXPECT_FALSE(FindOriginalFileIn(target.dbPath, newNo, nullptr));
            // The next round's item must not find them as its own.
            for (const qint32 no : free)
                if (no != newNo)
                    DeleteItemSideFilesIn(target.dbPath, no);
        }
    }
}

TEST_F(ItemTransferTest, BlockIsReadAndBadBlockRefused)
{
    addItem(&db(), m_a, QStringLiteral("blk"));
    QByteArray block;
    ASSERT_TRUE(WritePrivateClipboardBlock({record(m_a, QStringLiteral("blk"))}, block));
    EXPECT_FALSE(DropItemsOnFolder(m_b.sub, block, false));
    EXPECT_GT(findItem(m_b, m_b.sub.FolderNo, QStringLiteral("blk")), 0);

    MessageRecorder messages;
    EXPECT_TRUE(DropItemsOnFolder(m_b.sub, block.left(block.size() - 10), false));
    EXPECT_TRUE(DropItemsOnFolder(m_b.sub, QByteArray(4, '\0'), false)) << "no records";
    EXPECT_EQ(m_host.shown, 1);
}

// A stack travels whole: its pages' rows and files, in page order.
TEST_F(ItemTransferTest, StackTravelsWithAllPages)
{
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const QString base = QStringLiteral("s%1%2").arg(way.across).arg(way.move);
        qint32 pages[3];
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            names << base + QStringLiteral("_%1").arg(i);
            pages[i] = addItem(&db(), m_a, names.last());
        }
        ItemData stack;
        stack.Title = base;
        stack.FolderNo = m_a.root.FolderNo;
        ASSERT_TRUE(db().MakeStack(pages, 3, stack)) << qPrintable(db().m_strError);
        const Album& target = way.across ? m_b : m_a;

        MessageRecorder messages;
        // The record names the page the stack shows.
        EXPECT_FALSE(DropItemRecordsOnFolder(target.sub, {record(m_a, names[0], true)}, way.move));
        EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
        for (const QString& n : names) {
            EXPECT_TRUE(QFileInfo(target.dir + QStringLiteral("/sub/") + n + QStringLiteral(".jpg")).isFile())
                << qPrintable(n);
            EXPECT_EQ(QFileInfo::exists(m_a.dir + u'/' + n + QStringLiteral(".jpg")), !way.move);
        }
        inAlbum(target, [&](CdbDatabase* d) {
            bool found = false;
            int stackNo = 0;
            ASSERT_TRUE(d->FindItemByTitle(target.sub.FolderNo, base, found, stackNo));
            ASSERT_TRUE(found);
            EXPECT_EQ(d->CountStackPages(stackNo), 3);
            for (int p = 1; p <= 3; ++p) {
                ItemData page;
                ASSERT_TRUE(d->GetStackPage(stackNo, p, page));
                EXPECT_EQ(page.Title, names[p - 1]);
                EXPECT_EQ(page.FolderNo, target.sub.FolderNo);
            }
        });
        bool found = false;
        int oldStack = 0;
        ASSERT_TRUE(db().FindItemByTitle(m_a.root.FolderNo, base, found, oldStack));
        EXPECT_EQ(found, !way.move);
    }
}

// Refusals: the item in hand is skipped or the operation stops, and neither
// album gains or loses a row or a file.
TEST_F(ItemTransferTest, RefusalsLeaveBothAlbumsAsTheyWere)
{
    enum Kind { ItemClash, FileClash, Limit, Unwritable, Cancel };
    struct Case {
        const char* name;
        Kind kind;
        bool across;
        bool move;
        QString message; // "%1" = the file name
        bool nextGoesOn; // a second record after the refused one is transferred
    };
    const QString limitText = QStringLiteral("データの登録は、各フォルダ 10 件までです。") + kAbort;
    const QString itemClash = QStringLiteral("フォルダ内に同名の文書「 %1 」が存在します。") + kAbort;
    const QString fileClash = QStringLiteral("フォルダ内に同名のファイル「 %1 」が存在します。") + kAbort;
    const QString cannotMove = QStringLiteral("ファイルを移動できませんでした。");
    const Case cases[] = {
        {"item clash within", ItemClash, false, true, itemClash, true},
        {"item clash across", ItemClash, true, false, itemClash, true},
        {"stray file across", FileClash, true, true, fileClash, true},
        {"stray file within", FileClash, false, false, fileClash, true},
        {"limit within", Limit, false, false, limitText, false},
        {"limit across", Limit, true, true, limitText, false},
        {"unwritable move within", Unwritable, false, true, cannotMove, false},
        {"unwritable copy across", Unwritable, true, false, QString(), false},
        {"unwritable move across", Unwritable, true, true, cannotMove, false},
        {"cancel copy within", Cancel, false, false, QString(), false},
        {"cancel copy across", Cancel, true, false, QString(), false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("r%1").arg(++serial);
        const QString next = title + QStringLiteral("_next");
        const QString name = title + QStringLiteral(".jpg");
        const qint32 oldNo = addItem(&db(), m_a, title);
        addItem(&db(), m_a, next);
        const Album& target = c.across ? m_b : m_a;
        const QString targetDir = target.dir + QStringLiteral("/sub");

        if (c.kind == ItemClash) {
            inAlbum(target, [&](CdbDatabase* d) {
                ItemData other;
                other.Title = title;
                other.Ext = QStringLiteral("jpg");
                other.FolderNo = target.sub.FolderNo;
                ASSERT_TRUE(d->AddItem(other));
            });
        }
        if (c.kind == FileClash) {
            ASSERT_TRUE(testsupport::WriteBytes(targetDir + u'/' + name, "stray"));
        }
        if (c.kind == Limit) {
            MainFrame().Settings().KankyoShowFolderMax2000 = 10;
            inAlbum(target, [&](CdbDatabase* d) {
                int count = 0;
                ASSERT_TRUE(d->CountFolderItems(target.sub.FolderNo, count));
                for (; count < 10; ++count) {
                    ItemData filler;
                    filler.Title = QStringLiteral("fill%1_%2").arg(serial).arg(count);
                    filler.Ext = QStringLiteral("jpg");
                    filler.FolderNo = target.sub.FolderNo;
                    ASSERT_TRUE(d->AddItem(filler));
                }
            });
        }
        if (c.kind == Unwritable && !MakeUnwritable(targetDir)) {
            MakeWritable(targetDir);
            continue; // this system lets every write through
        }
        m_host = FakeItemTransferHost();
        m_host.dlg.cancel = c.kind == Cancel;

        const int targetRows = countItems(target, target.sub.FolderNo);
        const QByteArray before = testsupport::ReadBytes(m_a.dir + u'/' + name);
        MessageRecorder messages;
        EXPECT_FALSE(DropItemRecordsOnFolder(target.sub, {record(m_a, title), record(m_a, next)}, c.move));
        if (c.kind == Unwritable)
            MakeWritable(targetDir);
        MainFrame().Settings() = MainFrameSettings();

        if (!c.message.isEmpty()) {
            ASSERT_GE(messages.count(), 1u);
            EXPECT_EQ(
                messages.messages().front().text, c.message.contains(u'%') ? c.message.arg(name) : c.message);
        } else {
            EXPECT_GE(messages.count(), c.kind == Cancel ? 0u : 1u);
        }
        // The refused item stays where it was, whole.
        EXPECT_EQ(findItem(m_a, m_a.root.FolderNo, title), oldNo);
        EXPECT_EQ(testsupport::ReadBytes(m_a.dir + u'/' + name), before);
        const int added = countItems(target, target.sub.FolderNo) - targetRows;
        if (!c.across && c.move) {
            // The move's rows went back to the source folder.
            ItemData item;
            item.ItemNo = oldNo;
            ASSERT_TRUE(db().GetItem(item));
            EXPECT_EQ(item.FolderNo, m_a.root.FolderNo);
        }
        EXPECT_EQ(added, c.nextGoesOn ? 1 : 0);
        EXPECT_EQ(findItem(target, target.sub.FolderNo, next) > 0, c.nextGoesOn);
        if (c.kind != FileClash) {
            EXPECT_FALSE(QFileInfo::exists(targetDir + u'/' + name));
        } else {
            EXPECT_EQ(testsupport::ReadBytes(targetDir + u'/' + name), "stray");
        }
        EXPECT_EQ(QFileInfo::exists(targetDir + u'/' + next + QStringLiteral(".jpg")), c.nextGoesOn);
    }
}

// An item whose annotations or text the other album refuses does not arrive
// without them: the transfer stops and both albums stay as they were.
TEST_F(ItemTransferTest, ARefusedSideRowUndoesTheTransferAcrossAlbums)
{
    struct Case {
        const char* name;
        const char* table;
        bool move;
    };
    const Case cases[] = {
        {"annotations, copy", "AnnMST", false},
        {"annotations, move", "AnnMST", true},
        {"text, copy", "TextMST", false},
        {"text, move", "TextMST", true},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("s%1").arg(++serial);
        const QString name = title + QStringLiteral(".jpg");
        const qint32 oldNo = addItem(&db(), m_a, title);
        const QByteArray before = testsupport::ReadBytes(m_a.dir + u'/' + name);
        const int targetRows = countItems(m_b, m_b.sub.FolderNo);
        const qint64 targetAll = daotest::QueryNumber(m_b.dbPath, "SELECT COUNT(*) FROM ItemMST");
        // Album B is closed between transfers; the trigger lives in its file.
        daotest::RunScript(m_b.dbPath,
            QStringLiteral(
                "CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(QLatin1String(c.table))
                .toUtf8());
        m_host = FakeItemTransferHost();
        MessageRecorder messages;

        EXPECT_FALSE(DropItemRecordsOnFolder(m_b.sub, {record(m_a, title)}, c.move));
        daotest::RunScript(m_b.dbPath, "DROP TRIGGER refuse;");

        ASSERT_EQ(messages.count(), 1u);
        EXPECT_EQ(messages.lastText(), QStringLiteral("エラー：CITADB(1)"));
        // The source item is whole and where it was.
        EXPECT_EQ(findItem(m_a, m_a.root.FolderNo, title), oldNo);
        EXPECT_EQ(testsupport::ReadBytes(m_a.dir + u'/' + name), before);
        EXPECT_TRUE(QFileInfo::exists(ExifSideFilePath(m_a.dbPath, oldNo)));
        ItemAnnotations ann;
        ann.ItemNo = oldNo;
        ASSERT_TRUE(db().GetAnnotations(ann));
        EXPECT_EQ(ann.Lines, QStringList{QStringLiteral("line-") + title});
        // Nothing of it in the other album: no row of any kind, no file.
        EXPECT_EQ(countItems(m_b, m_b.sub.FolderNo), targetRows);
        EXPECT_EQ(daotest::QueryNumber(m_b.dbPath, "SELECT COUNT(*) FROM ItemMST"), targetAll);
        for (const char* sql : {"SELECT COUNT(*) FROM AnnMST", "SELECT COUNT(*) FROM TextMST",
                 "SELECT COUNT(*) FROM ThumbMST", "SELECT COUNT(*) FROM ThumbPos"})
            EXPECT_EQ(daotest::QueryNumber(m_b.dbPath, sql), 0) << sql;
        EXPECT_FALSE(QFileInfo::exists(m_b.dir + QStringLiteral("/sub/") + name));
    }
}

// An album that can take no more rows says the disk is full, as the import
// does, and keeps the item where it was.
TEST_F(ItemTransferTest, AFullAlbumSaysTheDiskIsFull)
{
    const qint32 oldNo = addItem(&db(), m_a, QStringLiteral("full"));
    // The album's file may grow no further, and its pages are full.
    db().Execute(QStringLiteral("PRAGMA max_page_count = 1"));
    for (const char* title : {"hex(randomblob(200))", "hex(randomblob(20))", "'x'"}) {
        for (;;) {
            try {
                db().Execute(
                    QStringLiteral("INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) VALUES (?, ")
                        + QLatin1String(title) + QStringLiteral(", 'txt', 1)"),
                    DaoParams{m_a.root.FolderNo});
            } catch (const CDaoException& e) {
                ASSERT_EQ(e.m_lErrorCode, DAOERR_DISK_FULL) << qPrintable(e.m_strDescription);
                break;
            }
        }
    }
    MessageRecorder messages;
    EXPECT_FALSE(DropItemRecordsOnFolder(m_a.sub, {record(m_a, QStringLiteral("full"))}, false));
    db().Execute(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.lastText(), QStringLiteral("空き容量が不足しています。\n処理を中止します。"));
    EXPECT_EQ(findItem(m_a, m_a.root.FolderNo, QStringLiteral("full")), oldNo);
    EXPECT_EQ(countItems(m_a, m_a.sub.FolderNo), 0);
    EXPECT_FALSE(QFileInfo::exists(m_a.dir + QStringLiteral("/sub/full.jpg")));
}

TEST_F(ItemTransferTest, MoveOntoOwnFolderAndPasteIntoUndisplayedFolderDoNothing)
{
    const qint32 no = addItem(&db(), m_a, QStringLiteral("own"));
    MessageRecorder messages;
    EXPECT_FALSE(DropItemRecordsOnFolder(m_a.root, {record(m_a, QStringLiteral("own"))}, true));
    EXPECT_EQ(m_host.shown, 0) << "no dialog flashes";
    // A copy into the item's own folder duplicates only while that folder is shown.
    EXPECT_FALSE(DropItemRecordsOnFolder(m_a.root, {record(m_a, QStringLiteral("own"))}, false));
    EXPECT_EQ(messages.count(), 0u);
    EXPECT_EQ(countItems(m_a, m_a.root.FolderNo), 1);
    EXPECT_EQ(findItem(m_a, m_a.root.FolderNo, QStringLiteral("own")), no);
}

// A paste into the folder that is shown duplicates through the data pane.
TEST_F(ItemTransferTest, PasteIntoShownFolderDuplicatesEntry)
{
    const qint32 no = addItem(&db(), m_a, QStringLiteral("dup"));
    g_DesktopManager.SetSelection(m_a.root, nullptr);
    auto other = std::make_unique<ItemEntry>();
    other->Item.ItemNo = no + 100;
    g_ItemArray.SetAtGrow(0, std::move(other));
    auto entry = std::make_unique<ItemEntry>();
    entry->Item.ItemNo = no;
    g_ItemArray.SetAtGrow(1, std::move(entry));
    MessageRecorder messages;
    EXPECT_FALSE(DropItemRecordsOnFolder(m_a.root, {record(m_a, QStringLiteral("dup"))}, false));
    g_DesktopManager.ClearItemArray();
    EXPECT_EQ(m_host.duplicated, QList<int>{1});
    EXPECT_EQ(messages.count(), 0u);
}

TEST_F(ItemTransferTest, RemovableToOtherRemovableIsRefused)
{
    DesktopEntry e;
    e.Path = m_a.dbPath;
    e.MediaID = 0x1111;
    FolderData dest;
    dest.Kind = NK_REMOVABLE_FOLDER;
    dest.DesktopNo = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, e) + 1;
    dest.Path = QStringLiteral("sub");
    ClipboardItemRecord r = record(m_a, QStringLiteral("x"));
    r.AlbumKind = NK_REMOVABLE_ALBUM;
    r.AlbumDir.clear();
    r.MediaSerial = 0x2222;
    MessageRecorder messages;
    EXPECT_FALSE(DropItemRecordsOnFolder(dest, {r}, false));
    EXPECT_EQ(messages.lastText(),
        QStringLiteral("リムーバブルメディアからリムーバブルメディアへのコピーはできません。") + kAbort);
    EXPECT_EQ(m_host.shown, 0);
}

// Dropped files are imported at the drop point, 20 pixels apart; a name that
// has vanished is reported and the others still come in.
TEST_F(ItemTransferTest, ShellDropAtPointWithVanishedFile)
{
    const QString drop = testsupport::MakeTempDir(QStringLiteral("drop"));
    const QStringList names{drop + QStringLiteral("/d0.jpg"), drop + QStringLiteral("/vanished.jpg"),
        drop + QStringLiteral("/d2.jpg")};
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 200));
    ASSERT_TRUE(picture.save(names[0]));
    ASSERT_TRUE(picture.save(names[2]));
    MessageRecorder messages;
    EXPECT_FALSE(DropFilesOnFolder(m_a.sub, names, true, true, 200, 100, &m_a.sub));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.lastText(), QStringLiteral("「 %1 」を発見できませんでした。").arg(names[1]) + kAbort);
    const struct {
        const char* title;
        int x, y;
    } expected[] = {{"d0", 200, 60}, {"d2", 240, 100}};
    for (const auto& e : expected) {
        bool found = false;
        int no = 0;
        ASSERT_TRUE(db().FindItemByName(m_a.sub.FolderNo, e.title, QStringLiteral("jpg"), found, no));
        ASSERT_TRUE(found) << e.title;
        ThumbPosData pos;
        pos.ItemNo = no;
        ASSERT_TRUE(db().GetThumbPos(pos, found));
        EXPECT_EQ(pos.ThumbPosX, e.x);
        EXPECT_EQ(pos.ThumbPosY, e.y);
    }
    // A drop always imports: the dropped files stay where they were.
    EXPECT_TRUE(QFileInfo::exists(names[0]));
}

bool MakeVideo(const QString& path, const char* colour)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=320x240:r=25:d=1").arg(QLatin1String(colour)),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Files dropped on a folder of an album that is not the current one: the video's
// frame, the annotations painted into a thumbnail and the EXIF side file are all
// the destination's, although the current album has items of the same numbers
// (the new items' numbers) with files, annotations and side files of their own.
TEST_F(ItemTransferTest, ShellDropIntoAnotherAlbumTouchesOnlyThatAlbum)
{
    for (const char* title : {"x", "y", "z"})
        addItem(&db(), m_a, QLatin1String(title));
    // A red fill over the whole of the current album's item 3.
    AnnotationData fill;
    fill.Kind = AnnRedact;
    fill.Right = fill.Bottom = 100000;
    fill.Color = 0x0000FF;
    ItemAnnotations red;
    red.ItemNo = 3;
    red.Lines << QString();
    ASSERT_TRUE(FormatAnnotationText(fill, red.Lines[0]));
    ASSERT_TRUE(db().AddAnnotations(red));
    QByteArray sidesOfA[4];
    for (int no = 1; no <= 3; ++no)
        sidesOfA[no] = testsupport::ReadBytes(ExifSideFilePath(m_a.dbPath, no));

    const QString drop = testsupport::MakeTempDir(QStringLiteral("drop"));
    const QStringList names{drop + QStringLiteral("/clip.mp4"), drop + QStringLiteral("/shot.jpg"),
        drop + QStringLiteral("/plain.png")};
    ASSERT_TRUE(MakeVideo(names[0], "green"));
    exiftest::ExifFields fields;
    fields.thumbnail = QImage(160, 120, QImage::Format_RGB32);
    fields.thumbnail.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(exiftest::MakeJpeg(names[1], 640, 480, fields));
    QImage white(64, 48, QImage::Format_RGB32);
    white.fill(qRgb(255, 255, 255));
    ASSERT_TRUE(white.save(names[2]));

    MessageRecorder messages;
    EXPECT_FALSE(DropFilesOnFolder(m_b.sub, names, false, false, 0, 0, nullptr));
    EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());

    const struct {
        const char* title;
        QSize size;
        QRgb centre;
    } expected[] = {
        {"clip", QSize(320, 240), qRgb(0, 128, 0)},
        {"shot", QSize(160, 120), qRgb(0, 0, 255)},
        {"plain", QSize(78, 58), qRgb(255, 255, 255)},
    };
    inAlbum(m_b, [&](CdbDatabase* d) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(expected[i].title);
            // The numbers the current album's items have too.
            ItemData item;
            item.ItemNo = i + 1;
            ASSERT_TRUE(d->GetItem(item));
            EXPECT_EQ(item.FolderNo, m_b.sub.FolderNo);
            EXPECT_EQ(item.Title, QLatin1String(expected[i].title));
            bool found = false;
            ThumbData t;
            t.ItemNo = item.ItemNo;
            ASSERT_TRUE(d->GetThumbnail(t, found));
            ASSERT_TRUE(found);
            EXPECT_EQ(QSize(t.ThumbSizeX, t.ThumbSizeY), expected[i].size);
            QImage png;
            ASSERT_TRUE(png.loadFromData(t.ThumbData, "PNG"));
            const QRgb c = png.pixel(png.width() / 2, png.height() / 2);
            EXPECT_NEAR(qRed(c), qRed(expected[i].centre), 40);
            EXPECT_NEAR(qGreen(c), qGreen(expected[i].centre), 40);
            EXPECT_NEAR(qBlue(c), qBlue(expected[i].centre), 40);
        }
    });
    // The JPEG's side file is beside B's database; A's side files are untouched.
    EXPECT_TRUE(testsupport::ReadBytes(ExifSideFilePath(m_b.dbPath, 2)).contains("shot.jpg"));
    for (int no = 1; no <= 3; ++no)
        EXPECT_EQ(testsupport::ReadBytes(ExifSideFilePath(m_a.dbPath, no)), sidesOfA[no]) << no;
}

TEST_F(ItemTransferTest, UnknownSourceAlbumOrFolderIsRefused)
{
    addItem(&db(), m_a, QStringLiteral("x"));
    MessageRecorder messages;
    ClipboardItemRecord r = record(m_a, QStringLiteral("x"));
    r.AlbumDir = m_a.dir + QStringLiteral("/elsewhere");
    EXPECT_TRUE(DropItemRecordsOnFolder(m_b.sub, {r}, false));
    EXPECT_EQ(messages.lastText(), QStringLiteral("コピー元のフォルダを発見できませんでした。(2)") + kAbort);
    // A folder path with no row in the source album stops without a word.
    messages.clear();
    r = record(m_a, QStringLiteral("x"));
    r.FolderPath = QStringLiteral("nowhere");
    EXPECT_TRUE(DropItemRecordsOnFolder(m_b.sub, {r}, true));
    EXPECT_EQ(messages.count(), 0u);
    // A vanished source file skips the item.
    QFile::remove(m_a.dir + QStringLiteral("/x.jpg"));
    EXPECT_FALSE(DropItemRecordsOnFolder(m_b.sub, {record(m_a, QStringLiteral("x"))}, true));
    EXPECT_EQ(messages.lastText(), QStringLiteral("文書「 x.jpg 」を発見できませんでした。") + kAbort);
    EXPECT_EQ(countItems(m_b, m_b.sub.FolderNo), 0);
    EXPECT_GT(findItem(m_a, m_a.root.FolderNo, QStringLiteral("x")), 0);
}

// An item whose file, row or folder has gone is named in a box and skipped;
// every item after it in the block is still copied or moved, whichever way it
// travels.
TEST_F(ItemTransferTest, AVanishedItemIsSkippedAndTheOthersStillArrive)
{
    int round = 0;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const QString p = QStringLiteral("v%1_").arg(++round);
        const Album& target = way.across ? m_b : m_a;
        // A folder of the source album whose disk folder has gone.
        FolderData gone;
        gone.Path = p + QStringLiteral("gone");
        gone.Kind = NK_LOCAL_FOLDER;
        gone.DesktopNo = m_a.number;
        ASSERT_TRUE(QDir(m_a.dir).mkdir(gone.Path));
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), gone, false));
        ASSERT_TRUE(QDir(m_a.dir + u'/' + gone.Path).removeRecursively());
        ClipboardItemRecord fromGone = record(m_a, p + QStringLiteral("ghost"));
        fromGone.FolderPath = gone.Path;

        const QStringList titles{p + QStringLiteral("a"), p + QStringLiteral("nofile"),
            p + QStringLiteral("norow"), p + QStringLiteral("d")};
        for (const QString& t : titles)
            addItem(&db(), m_a, t);
        // One file moved away by hand, one row removed behind the program's back.
        ASSERT_TRUE(QFile::rename(m_a.dir + u'/' + titles[1] + QStringLiteral(".jpg"),
            testsupport::MakeTempDir(QStringLiteral("away")) + QStringLiteral("/x.jpg")));
        ASSERT_TRUE(db().DeleteItem(findItem(m_a, m_a.root.FolderNo, titles[2])));

        const int before = countItems(target, target.sub.FolderNo);
        m_host = FakeItemTransferHost();
        MessageRecorder messages;
        EXPECT_FALSE(DropItemRecordsOnFolder(target.sub,
            {record(m_a, titles[0]), record(m_a, titles[1]), fromGone, record(m_a, titles[2]),
                record(m_a, titles[3])},
            way.move));

        QStringList said;
        for (const auto& m : messages.messages())
            said << m.text;
        EXPECT_EQ(said,
            (QStringList{QStringLiteral("文書「 %1.jpg 」を発見できませんでした。").arg(titles[1]) + kAbort,
                QStringLiteral("文書「 %1.jpg 」を発見できませんでした。").arg(fromGone.Title) + kAbort,
                QStringLiteral("文書「 %1.jpg 」を発見できませんでした。").arg(titles[2]) + kAbort}));
        EXPECT_EQ(countItems(target, target.sub.FolderNo) - before, 2);
        for (const QString& t : {titles[0], titles[3]}) {
            EXPECT_GT(findItem(target, target.sub.FolderNo, t), 0) << qPrintable(t);
            EXPECT_TRUE(QFileInfo(target.dir + QStringLiteral("/sub/") + t + QStringLiteral(".jpg")).isFile())
                << qPrintable(t);
            EXPECT_EQ(findItem(m_a, m_a.root.FolderNo, t) > 0, !way.move) << qPrintable(t);
        }
        // The item whose file went keeps its row where it was.
        EXPECT_GT(findItem(m_a, m_a.root.FolderNo, titles[1]), 0);
        EXPECT_EQ(findItem(target, target.sub.FolderNo, titles[1]), 0);
    }
}

// A paste into the shown folder duplicates every item it still finds there,
// past one whose row has gone.
TEST_F(ItemTransferTest, APasteIntoTheShownFolderGoesOnPastAVanishedItem)
{
    const qint32 first = addItem(&db(), m_a, QStringLiteral("one"));
    const qint32 gone = addItem(&db(), m_a, QStringLiteral("two"));
    const qint32 last = addItem(&db(), m_a, QStringLiteral("three"));
    g_DesktopManager.SetSelection(m_a.root, nullptr);
    for (qint32 no : {first, gone, last}) {
        auto entry = std::make_unique<ItemEntry>();
        entry->Item.ItemNo = no;
        g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(entry));
    }
    ASSERT_TRUE(db().DeleteItem(gone));
    MessageRecorder messages;
    EXPECT_FALSE(DropItemRecordsOnFolder(m_a.root,
        {record(m_a, QStringLiteral("one")), record(m_a, QStringLiteral("two")),
            record(m_a, QStringLiteral("three"))},
        false));
    g_DesktopManager.ClearItemArray();
    EXPECT_EQ(m_host.duplicated, (QList<int>{0, 2}));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.lastText(), QStringLiteral("文書「 two.jpg 」を発見できませんでした。") + kAbort);
}

TEST_F(ItemTransferTest, ShellDropWithAFolderImportsNothing)
{
    const QString drop = testsupport::MakeTempDir(QStringLiteral("drop"));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names << drop + QStringLiteral("/f%1.txt").arg(i);
        ASSERT_TRUE(testsupport::WriteBytes(names.last(), "text"));
    }
    ASSERT_TRUE(QDir(drop).mkdir(QStringLiteral("folder")));
    names << drop + QStringLiteral("/folder");
    MessageRecorder messages;
    EXPECT_TRUE(DropFilesOnFolder(m_a.sub, names, false, false, 0, 0, nullptr));
    EXPECT_EQ(messages.lastText(),
        QStringLiteral(
            "「 %1 "
            "」をインポートしようとしました。\nフォルダはインポートできません。\nインポートを中止します。")
            .arg(names.last()));
    EXPECT_EQ(countItems(m_a, m_a.sub.FolderNo), 0);
}

// A dropped file that is no picture of its kind, or whose thumbnail cannot be
// made, is refused with its message; the drop goes on with the next files.
TEST_F(ItemTransferTest, ShellDropGoesOnPastFilesItCannotRead)
{
    const QString drop = testsupport::MakeTempDir(QStringLiteral("drop"));
    const QStringList names{drop + QStringLiteral("/first.jpg"), drop + QStringLiteral("/letter.jpg"),
        drop + QStringLiteral("/clip.mpg"), drop + QStringLiteral("/last.jpg")};
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 200));
    ASSERT_TRUE(picture.save(names[0]));
    ASSERT_TRUE(testsupport::WriteBytes(names[1], QByteArray("Dear friend,\n").repeated(100)));
    ASSERT_TRUE(testsupport::WriteBytes(names[2], QByteArray(5000, 'x'))); // no video in it
    ASSERT_TRUE(picture.save(names[3]));
    MessageRecorder messages;
    EXPECT_FALSE(DropFilesOnFolder(m_b.sub, names, false, false, 0, 0, &m_b.sub));
    const QString notImportable = QStringLiteral("このファイルはインポートできません。\n");
    QStringList texts;
    for (const auto& m : messages.messages())
        texts << m.text;
    // Each is stored before its thumbnail is tried; the message names the file
    // the user dropped and says why.
    const QString why = QStringLiteral("\nファイルの形式が正しくないか、壊れています。");
    EXPECT_EQ(texts.join(u'|').toStdString(),
        (notImportable + names[1] + why + u'|' + notImportable + names[2] + why).toStdString());
    inAlbum(m_b, [&](CdbDatabase* d) {
        int count = 0;
        EXPECT_TRUE(d->CountFolderItems(m_b.sub.FolderNo, count));
        EXPECT_EQ(count, 2);
        for (const auto& [title, ext] : {std::pair{"first", "jpg"}, std::pair{"last", "jpg"}}) {
            bool found = false;
            int no = 0;
            ASSERT_TRUE(
                d->FindItemByName(m_b.sub.FolderNo, QLatin1String(title), QLatin1String(ext), found, no));
            EXPECT_TRUE(found) << title;
        }
    });
    EXPECT_EQ(QDir(m_b.dir + QStringLiteral("/sub")).entryList(QDir::Files),
        QStringList({QStringLiteral("first.jpg"), QStringLiteral("last.jpg")}));
}

} // namespace

// Rows whose Title or Ext lead out of their folder (a separator, "..", a NUL,
// an absolute path), dropped together with a sound item, each of the four
// ways: each hostile one is named and stays where it is, the picture beside the
// albums that the names lead to is not touched, nothing of its name appears in
// either album, and the sound item still travels.
TEST_F(ItemTransferTest, HostileRowsAreNamedAndLeftWhileTheSoundItemTravels)
{
    const QString above = QFileInfo(m_a.dir).absolutePath();
    const QString decoyPath = above + QStringLiteral("/outside.jpg");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 200));
    ASSERT_TRUE(picture.save(decoyPath, "JPEG", 90));
    const testsupport::Decoy decoy(decoyPath);
    // Where a name "../outside.jpg" would land from either album's folders.
    auto strays = [&] {
        QStringList found;
        for (const QString& dir :
            {m_a.dir, m_a.dir + QStringLiteral("/sub"), m_b.dir, m_b.dir + QStringLiteral("/sub")})
            for (const QString& name : QDir(dir).entryList({QStringLiteral("outside*")}, QDir::Files))
                found << dir + u'/' + name;
        return found;
    };
    int round = 0;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        std::vector<ItemData> hostile;
        QList<ClipboardItemRecord> records;
        for (ItemData row : testsupport::HostileItemRows(m_a.root.FolderNo, QStringLiteral("outside"),
                 QStringLiteral("jpg"), QStringLiteral("sub"), above + QStringLiteral("/outside"))) {
            ASSERT_TRUE(db().AddItem(row));
            ASSERT_TRUE(db().GetItem(row));
            hostile.push_back(row);
            ClipboardItemRecord r = record(m_a, row.Title);
            r.Ext = row.Ext;
            records.append(r);
        }
        // Unusual but sound: a leading dot, a space, Japanese.
        const QString title = QStringLiteral(".夏 の%1").arg(++round);
        (void)addItem(&db(), m_a, title);
        records.append(record(m_a, title));
        const Album& target = way.across ? m_b : m_a;
        MessageRecorder messages;
        m_host = FakeItemTransferHost();

        EXPECT_FALSE(DropItemRecordsOnFolder(target.sub, records, way.move));

        QStringList told;
        for (const MessageRequest& box : messages.messages())
            told << box.text;
        for (const ItemData& row : hostile) {
            SCOPED_TRACE(row.ItemNo);
            EXPECT_TRUE(told.contains(UnsafeItemFileNameText(row))) << qPrintable(told.join(u'|'));
            ItemData now = row;
            ASSERT_TRUE(db().GetItem(now)); // still in its folder of the album
            EXPECT_EQ(now.FolderNo, m_a.root.FolderNo);
            EXPECT_EQ(now.Title, row.Title);
        }
        EXPECT_EQ(decoy.Changes(), "");
        EXPECT_EQ(QDir(above).entryList({QStringLiteral("outside*")}, QDir::Files),
            QStringList{QStringLiteral("outside.jpg")});
        EXPECT_EQ(strays(), QStringList());
        // The sound item of the same drop went.
        EXPECT_GT(findItem(target, target.sub.FolderNo, title), 0);
        EXPECT_TRUE(
            QFileInfo(target.dir + QStringLiteral("/sub/") + title + QStringLiteral(".jpg")).isFile());
        EXPECT_EQ(QFileInfo::exists(m_a.dir + u'/' + title + QStringLiteral(".jpg")), !way.move);
        for (const ItemData& row : hostile)
            ASSERT_TRUE(db().DeleteItem(row.ItemNo)); // the next way starts from its own rows
    }
    QFile::remove(decoyPath);
}
