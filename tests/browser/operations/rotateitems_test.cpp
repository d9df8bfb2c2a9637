// The rotation operation without a window: the files turned, the rows and the
// stored thumbnails following them, the changes it returns, and a file that
// cannot be turned (missing, write-protected, a save that fails) told and left
// byte for byte with its row as it was.
#include "browser/operations/importitems.h"
#include "browser/operations/rotateitems.h"
#include "platform/imaging/lead.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/orientation_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSize FileSize(const QString& path)
{
    CLead info;
    if (info.Info().ReadFileInfo(path, 0, 0) != 0)
        return {};
    return QSize(int(info.Info().InfoWidth()), int(info.Info().InfoHeight()));
}

QList<qint32> NumbersOf(const std::vector<ItemData>& rows)
{
    QList<qint32> numbers;
    for (const ItemData& row : rows)
        numbers.append(row.ItemNo);
    return numbers;
}

class RotateItemsTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        m_sources = testsupport::MakeTempDir(QStringLiteral("sources"));
    }
    // A picture of the size imported into the album's top folder: its left half
    // red and its right half blue, so that a turn shows where the halves went.
    // Its blur analysis is set, and its thumbnail is a solid green row of the
    // picture's shape.
    ItemData Imported(const QString& name, int w = 200, int h = 100)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::blue);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                img.setPixelColor(x, y, Qt::red);
        const QString source = m_sources + u'/' + name;
        EXPECT_TRUE(img.save(source, "JPEG", 95));
        const std::vector<ItemData> rows
            = itemops::ImportFiles(CurrentAlbumAccess(false), m_root, {source}, nullptr).inserted;
        EXPECT_EQ(rows.size(), 1u);
        if (rows.empty())
            return {};
        ItemData item = rows.front();
        item.TebureLen = 3.5f;
        item.TebureAngle = 10.0f;
        item.PinbokeRadius = 2.0f;
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        SetThumb(item.ItemNo, w / 2, h / 2);
        return Row(item.ItemNo);
    }
    void SetThumb(qint32 itemNo, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::green);
        ThumbData t;
        t.ItemNo = itemNo;
        t.ThumbSizeX = w;
        t.ThumbSizeY = h;
        QBuffer buffer(&t.ThumbData);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        g_DesktopManager.StoreThumbnail(&db(), t);
    }
    QSize ThumbSize(qint32 itemNo)
    {
        ThumbData t;
        t.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbnail(t, found));
        QImage img;
        img.loadFromData(t.ThumbData);
        EXPECT_EQ(img.size(), QSize(t.ThumbSizeX, t.ThumbSizeY));
        return img.size();
    }
    QString FileOf(const ItemData& item) const { return ItemFilePath(m_albumDir + u'/', item); }
    ItemData Row(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(row));
        return row;
    }
    QString m_sources;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(RotateItemsTest, TurnedPicturesComeBackWithTheirRowsAsStored)
{
    const ItemData a = Imported(QStringLiteral("a.jpg"));
    const ItemData b = Imported(QStringLiteral("b.jpg"));
    // A row that is no picture and a number without a row are passed over.
    ItemData page;
    page.Title = QStringLiteral("doc");
    page.Ext = QStringLiteral("txt");
    page.ItemType = IT_DOCUMENT;
    page.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().AddItem(page));
    const QByteArray bBytes = Bytes(FileOf(b));

    struct Case {
        int angle;
        QSize size;
        // Where the picture's left (red) half went.
        QPoint red;
    };
    const Case cases[] = {
        {90, {100, 200}, {50, 50}},
        {180, {200, 100}, {150, 50}},
        {270, {100, 200}, {50, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Each case starts from a fresh picture.
        const ItemData item = Imported(QStringLiteral("turn%1.jpg").arg(c.angle));
        const QByteArray original = Bytes(FileOf(item));
        const ItemChanges changes
            = itemops::RotateItems(CurrentAlbumAccess(false), {item.ItemNo, page.ItemNo, 99999}, c.angle, {});
        EXPECT_TRUE(changes.messages.empty()) << qPrintable(changes.messages.front().text);
        EXPECT_TRUE(changes.failed.isEmpty());
        EXPECT_FALSE(changes.stopped);
        EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{item.ItemNo});
        EXPECT_EQ(changes.pictureChanged, QList<qint32>{item.ItemNo});
        EXPECT_EQ(FileSize(FileOf(item)), c.size);
        QImage turned;
        ASSERT_TRUE(turned.load(FileOf(item)));
        const QColor red = turned.pixelColor(c.red);
        EXPECT_GT(red.red(), 200) << red.name().toStdString();
        EXPECT_LT(red.blue(), 60) << red.name().toStdString();
        // The blur analysis is to be made again, in the row and in the change.
        const ItemData row = Row(item.ItemNo);
        EXPECT_EQ(row.TebureLen, -1.0f);
        EXPECT_EQ(row.PinbokeRadius, -1.0f);
        ASSERT_EQ(changes.changed.size(), 1u);
        EXPECT_EQ(changes.changed[0].TebureLen, -1.0f);
        EXPECT_EQ(changes.changed[0].Title, item.Title);
        EXPECT_EQ(ThumbSize(item.ItemNo), c.angle == 180 ? QSize(100, 50) : QSize(50, 100));
        // The file as it was is kept as the item's first version.
        QString kept;
        ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
        EXPECT_EQ(Bytes(kept), original);
    }

    // One of two: the other picture is not touched.
    const ItemChanges one = itemops::RotateItems(CurrentAlbumAccess(false), {a.ItemNo}, 90, {});
    EXPECT_EQ(NumbersOf(one.changed), QList<qint32>{a.ItemNo});
    EXPECT_EQ(Bytes(FileOf(b)), bBytes);
    EXPECT_EQ(m_boxes.count(), 0u) << "the operation shows no box itself";

    // An angle that is no turn does nothing.
    const QByteArray aBytes = Bytes(FileOf(a));
    const ItemChanges none = itemops::RotateItems(CurrentAlbumAccess(false), {a.ItemNo}, 45, {});
    EXPECT_TRUE(none.stopped);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(Bytes(FileOf(a)), aBytes);
}

// A picture shown upright by its Orientation tag is turned from what the user
// sees, and the rewritten file says Orientation 1: shown again, it is the
// upright picture turned once, not turned a second time by the old tag.
TEST_F(RotateItemsTest, APictureWithAnOrientationTagTurnsFromWhatIsShown)
{
    using namespace orientationtest;
    struct Case {
        int tag;
        int angle;
    };
    for (const Case c : {Case{6, 90}, Case{8, 270}, Case{3, 180}, Case{5, 90}}) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " angle " << c.angle);
        const QString source = m_sources + QStringLiteral("/t%1.jpg").arg(c.tag);
        ASSERT_TRUE(MakeOrientedJpeg(source, c.tag, true));
        const std::vector<ItemData> rows
            = itemops::ImportFiles(CurrentAlbumAccess(false), m_root, {source}, nullptr).inserted;
        ASSERT_EQ(rows.size(), 1u);
        const ItemData item = rows.front();
        const ItemChanges changes
            = itemops::RotateItems(CurrentAlbumAccess(true), {item.ItemNo}, c.angle, {});
        ASSERT_EQ(changes.changed.size(), 1u) << qPrintable(m_boxes.lastText());
        EXPECT_EQ(OrientationTagOf(FileOf(item)), 1);
        // The upright picture, turned by the angle clockwise, by Qt.
        const QImage expected = Upright().transformed(QTransform().rotate(c.angle));
        CLead shown;
        ASSERT_EQ(shown.LoadFile(FileOf(item), 0, 1, 1), 0);
        EXPECT_EQ(shown.ToImage().size(), expected.size());
        EXPECT_EQ(QuadrantsShown(shown.ToImage()), QuadrantsShown(expected));
        EXPECT_EQ(FileSize(FileOf(item)), expected.size());
        // The stored thumbnail turned along.
        ThumbData t;
        t.ItemNo = item.ItemNo;
        bool found = false;
        ASSERT_TRUE(db().GetThumbnail(t, found));
        QImage thumb;
        ASSERT_TRUE(thumb.loadFromData(t.ThumbData));
        EXPECT_EQ(QuadrantsShown(thumb), QuadrantsShown(expected));
    }
}

TEST_F(RotateItemsTest, AFileThatCannotBeTurnedIsToldAndKeepsItsBytesAndItsRow)
{
    const ItemData missing = Imported(QStringLiteral("missing.jpg"));
    const ItemData locked = Imported(QStringLiteral("locked.jpg"));
    const ItemData full = Imported(QStringLiteral("full.jpg"));
    const ItemData fine = Imported(QStringLiteral("fine.jpg"));
    ASSERT_TRUE(QFile::remove(FileOf(missing)));
    ASSERT_TRUE(QFile::setPermissions(FileOf(locked), QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray lockedBytes = Bytes(FileOf(locked));
    const QByteArray fullBytes = Bytes(FileOf(full));

    // The save of "full" fails: the file size limit of the process (which binds
    // root too) is set while that picture is turned. No first version is kept,
    // so the save is the first write.
    MainFrame().Settings().KankyoEditOriginal = 0;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    itemops::RotateOptions options;
    QList<qint32> told;
    options.beforeItem = [&](const ItemData& item) {
        told.append(item.ItemNo);
        rlimit limit = saved;
        if (item.ItemNo == full.ItemNo)
            limit.rlim_cur = 64;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        return true;
    };
    const ItemChanges changes = itemops::RotateItems(
        CurrentAlbumAccess(false), {missing.ItemNo, locked.ItemNo, full.ItemNo, fine.ItemNo}, 90, options);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(told, (QList<qint32>{missing.ItemNo, locked.ItemNo, full.ItemNo, fine.ItemNo}));
    QStringList texts;
    for (const ItemMessage& m : changes.messages) {
        texts << m.text;
        EXPECT_EQ(m.caption, itemops::kRotateCaption);
    }
    EXPECT_EQ(texts,
        (QStringList{QStringLiteral("ファイル missing.jpg を発見できませんでした。"),
            QStringLiteral("ファイル locked.jpg は書込み禁止になっていますので、回転できません。"),
            QStringLiteral("ファイル full.jpg を回転できませんでした。")}));
    EXPECT_EQ(changes.failed, (QList<qint32>{missing.ItemNo, locked.ItemNo, full.ItemNo}));
    EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{fine.ItemNo}) << "the run went on";
    EXPECT_FALSE(changes.stopped);

    EXPECT_EQ(Bytes(FileOf(locked)), lockedBytes);
    EXPECT_EQ(Bytes(FileOf(full)), fullBytes);
    EXPECT_TRUE(QDir(m_albumDir)
                    .entryList(QStringList{QStringLiteral(".orrinda-save-*")}, QDir::Hidden | QDir::Files)
                    .isEmpty())
        << "no half-written file is left";
    for (const ItemData& kept : {missing, locked, full}) {
        SCOPED_TRACE(kept.Title.toStdString());
        const ItemData row = Row(kept.ItemNo);
        EXPECT_EQ(row.TebureLen, 3.5f);
        EXPECT_EQ(row.TebureAngle, 10.0f);
        EXPECT_EQ(row.PinbokeRadius, 2.0f);
        EXPECT_EQ(ThumbSize(kept.ItemNo), QSize(100, 50));
    }
    EXPECT_EQ(FileSize(FileOf(fine)), QSize(100, 200));
    EXPECT_EQ(ThumbSize(fine.ItemNo), QSize(50, 100));
}

TEST_F(RotateItemsTest, AVideoIsTurnedByItsTurnInTheAlbumsDatabaseAndACancelEndsTheRun)
{
    // A video item whose file the turn replaces by a file of another name, as
    // the conversion into AVI does, writing the row in the database it is given.
    const QString videoFile = m_albumDir + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(testsupport::WriteBytes(videoFile, "not really a video"));
    ItemData video;
    video.Title = QStringLiteral("clip");
    video.Ext = QStringLiteral("mp4");
    video.ItemType = IT_VIDEO;
    video.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().AddItem(video));
    SetThumb(video.ItemNo, 80, 40);
    const ItemData after = Imported(QStringLiteral("after.jpg"));
    const QByteArray afterBytes = Bytes(FileOf(after));

    CdbDatabase* given = nullptr;
    QString givenPath;
    int givenAngle = 0;
    itemops::RotateOptions options;
    options.turnVideo = [&](CdbDatabase& db, const QString& path, ItemData& item, int angle) {
        given = &db;
        givenPath = path;
        givenAngle = angle;
        ItemData turned = item;
        turned.Ext = QStringLiteral("avi");
        if (!QFile::rename(path, m_albumDir + QStringLiteral("/clip.avi"))
            || !db.UpdateItem(CdbDatabase::UPD_TITLE, turned))
            return 0;
        item = turned;
        return 1;
    };
    const ItemChanges changes = itemops::RotateItems(CurrentAlbumAccess(false), {video.ItemNo}, 270, options);
    EXPECT_EQ(given, &db());
    EXPECT_EQ(givenPath, videoFile);
    EXPECT_EQ(givenAngle, 270);
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0].Ext, QStringLiteral("avi")) << "the row as stored now";
    EXPECT_EQ(Row(video.ItemNo).Ext, QStringLiteral("avi"));
    EXPECT_EQ(changes.pictureChanged, QList<qint32>{video.ItemNo});
    EXPECT_EQ(ThumbSize(video.ItemNo), QSize(40, 80)) << "the thumbnail turned too";

    // A cancelled conversion ends the run: the picture after it stays as it is,
    // and with nothing turned the run counts as stopped.
    options.turnVideo = [](CdbDatabase&, const QString&, ItemData&, int) { return 2; };
    const ItemChanges cancelled
        = itemops::RotateItems(CurrentAlbumAccess(false), {video.ItemNo, after.ItemNo}, 90, options);
    EXPECT_TRUE(cancelled.stopped);
    EXPECT_TRUE(cancelled.IsEmpty());
    EXPECT_EQ(Bytes(FileOf(after)), afterBytes);

    // A cancel in the progress before an item ends the run the same way.
    itemops::RotateOptions declined;
    declined.beforeItem = [](const ItemData&) { return false; };
    EXPECT_TRUE(itemops::RotateItems(CurrentAlbumAccess(false), {after.ItemNo}, 90, declined).stopped);
    EXPECT_EQ(Bytes(FileOf(after)), afterBytes);
}
