// The operations that rewrite or bring in files, without a window: encryption
// and decryption, the picture format conversion and the import of dropped or
// pasted files and items. Files and rows as expected, the changes they return,
// and a refused row write or a failed rewrite leaving the file byte for byte.
#include "browser/operations/convertformat.h"
#include "browser/operations/exportpicture.h"
#include "browser/operations/importitems.h"
#include "browser/operations/itemcipher.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/transfer/clipboardblock.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "support/currentalbumtest.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// changed holds whole rows, whereas pictureChanged and failed hold numbers. This brings rows into
// the same form, in the same order, so that one comparison checks both content and order.
QList<qint32> NumbersOf(const std::vector<ItemData>& rows)
{
    QList<qint32> numbers;
    for (const ItemData& row : rows)
        numbers.append(row.ItemNo);
    return numbers;
}

// An unreadable file gives an empty array, so a check against known bytes fails without stopping
// the test.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture makes pictures in a folder outside the album and brings them in through the import
// operation itself, so that the later operations find rows, files and thumbnails as the import
// leaves them. Row reads the database afresh and FileOf leads to the file, which lets a test
// compare both with what an operation returned.
class FileRewritesTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        // The base class has to be set up first: the album, its folder and the database used by
        // the tests come from there.
        CurrentAlbumTest::SetUp();
        m_sources = testsupport::MakeTempDir(QStringLiteral("sources"));
    }
    // A JPEG picture outside the album.
    QString Picture(const QString& name, QColor color = Qt::darkCyan)
    {
        // The 4 to 3 shape matters to the export test, which works out its expected size from 64
        // by 48.
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(color);
        const QString path = m_sources + u'/' + name;
        EXPECT_TRUE(img.save(path, "JPEG"));
        return path;
    }
    // The pictures imported into the album's top folder, by the operation.
    std::vector<ItemData> Imported(const QStringList& names)
    {
        QStringList files;
        for (const QString& name : names)
            files.append(Picture(name));
        // Only the new rows are passed on, so a failed import shows as a short list. Callers check
        // the size before they index into it.
        return itemops::ImportFiles(CurrentAlbumAccess(false), m_root, files, nullptr).inserted;
    }
    QString FileOf(const ItemData& item) const { return ItemFilePath(m_albumDir + u'/', item); }
    ItemData Row(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(row));
        return row;
    }
    // Lists files with ".tmp" in their names that a rewrite left in the album folder. Hidden is
    // needed because names that begin with a dot would otherwise be passed over.
    QStringList Parked() const
    {
        return QDir(m_albumDir).entryList({QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden);
    }
    QString m_sources;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(FileRewritesTest, DroppedFilesAndPastedItemsComeBackAsTheNewTopLevelRows)
{
    const std::vector<ItemData> first = Imported({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Title, QStringLiteral("a"));
    EXPECT_EQ(first[1].Title, QStringLiteral("b"));
    EXPECT_TRUE(QFile::exists(FileOf(first[0])));
    // A MotherItemNo of 0 marks a row that hangs below no other item.
    for (const ItemData& row : first)
        EXPECT_EQ(row.MotherItemNo, 0);

    // Items already there are not returned again.
    const ItemChanges changes = itemops::ImportFiles(
        CurrentAlbumAccess(false), m_root, {Picture(QStringLiteral("c.jpg"))}, nullptr);
    ASSERT_EQ(changes.inserted.size(), 1u);
    EXPECT_EQ(changes.inserted[0].Title, QStringLiteral("c"));
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_TRUE(changes.removed.isEmpty());
    // A drop the import refuses (a folder among the files) brings nothing.
    EXPECT_TRUE(itemops::ImportFiles(
        CurrentAlbumAccess(false), m_root, {Picture(QStringLiteral("d.jpg")), m_sources}, nullptr)
                    .inserted.empty());

    // An item of another folder pasted here arrives as its copy.
    FolderData sub;
    // The path is relative to the album folder. The directory and the folder row are made
    // separately, and AddFolder has to come before the item because it supplies the FolderNo used
    // there.
    sub.Path = QStringLiteral("sub");
    ASSERT_TRUE(QDir(m_albumDir).mkdir(sub.Path));
    ASSERT_TRUE(db().AddFolder(sub));
    ItemData there;
    there.Title = QStringLiteral("there");
    there.Ext = QStringLiteral("jpg");
    there.ItemType = IT_PICTURE;
    there.FolderNo = sub.FolderNo;
    ASSERT_TRUE(db().AddItem(there));
    ASSERT_TRUE(
        QFile::copy(Picture(QStringLiteral("there.jpg")), m_albumDir + QStringLiteral("/sub/there.jpg")));
    // The record has no item number; it names its item by album folder, folder path, title and
    // extension, so the row and the file made above must agree with it.
    ClipboardItemRecord r;
    r.AlbumKind = NK_LOCAL_ALBUM;
    r.AlbumDir = m_albumDir;
    r.FolderPath = sub.Path;
    r.Title = there.Title;
    r.Ext = there.Ext;
    const ItemChanges pasted = itemops::PasteItemRecords(CurrentAlbumAccess(false), m_root, {r});
    ASSERT_EQ(pasted.inserted.size(), 1u) << qPrintable(m_boxes.lastText());
    EXPECT_NE(pasted.inserted[0].ItemNo, there.ItemNo);
    EXPECT_EQ(pasted.inserted[0].FolderNo, m_root.FolderNo);
    EXPECT_TRUE(QFile::exists(FileOf(pasted.inserted[0])));
    EXPECT_TRUE(QFile::exists(m_albumDir + QStringLiteral("/sub/there.jpg"))) << "a copy, not a move";
}

TEST_F(FileRewritesTest, EncryptionRewritesFilesAndRowsAndAFailureLeavesTheItemAsItWas)
{
    // Four items for three outcomes: p and q go through, gone loses its file before the call, and
    // refused has a file that can be encrypted but a row that cannot be updated.
    const std::vector<ItemData> items = Imported({QStringLiteral("p.jpg"), QStringLiteral("q.jpg"),
        QStringLiteral("gone.jpg"), QStringLiteral("refused.jpg")});
    ASSERT_EQ(items.size(), 4u);
    const ItemData &p = items[0], &q = items[1], &gone = items[2], &refused = items[3];
    const QByteArray pBytes = Bytes(FileOf(p)), refusedBytes = Bytes(FileOf(refused));
    ASSERT_TRUE(QFile::remove(FileOf(gone)));
    // Checked beforehand, because the absence of the thumbnail after encryption would otherwise
    // prove nothing.
    ASSERT_TRUE(hasThumbnail(p.ItemNo));
    // Made after the import and bound to one number, so the row updates of p and q are not
    // affected.
    db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST WHEN OLD.ItemNo = ")
        + QString::number(refused.ItemNo) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    itemops::CipherOptions options;
    options.password = QStringLiteral("SECRET");
    ItemChanges changes = itemops::CipherItems(CurrentAlbumAccess(false), items, options);
    EXPECT_FALSE(changes.stopped);
    // The item without a file is in neither changed nor failed; only its message tells of it.
    EXPECT_EQ(NumbersOf(changes.changed), (QList<qint32>{p.ItemNo, q.ItemNo}));
    EXPECT_EQ(changes.pictureChanged, (QList<qint32>{p.ItemNo, q.ItemNo}));
    EXPECT_EQ(changes.failed, QList<qint32>{refused.ItemNo});
    // The type is checked in the returned row and in the stored one, and GetEncryptState looks at
    // the file itself, so row and file cannot drift apart unnoticed.
    for (const ItemData& row : changes.changed) {
        EXPECT_EQ(row.ItemType, IT_ENCRYPTED_PICTURE);
        EXPECT_EQ(Row(row.ItemNo).ItemType, IT_ENCRYPTED_PICTURE);
        EXPECT_EQ(GetEncryptState(FileOf(row)), 1);
        EXPECT_FALSE(hasThumbnail(row.ItemNo)) << "an encrypted picture shows no thumbnail";
    }
    ASSERT_EQ(changes.messages.size(), 2u);
    EXPECT_EQ(changes.messages[0].text, QStringLiteral("ファイルが見つかりません。\ngone.jpg"));
    EXPECT_EQ(changes.messages[1].text, QStringLiteral("暗号化に失敗しました。\n(%1)").arg(FileOf(refused)));
    // The row write was refused, so the file must be back in its old form; an encrypted file under
    // a row that says plain picture would be the result otherwise.
    EXPECT_EQ(Bytes(FileOf(refused)), refusedBytes);
    EXPECT_EQ(Row(refused.ItemNo).ItemType, IT_PICTURE);
    EXPECT_TRUE(Parked().isEmpty()) << qPrintable(Parked().join(u','));
    EXPECT_EQ(m_boxes.count(), 0u) << "the operation shows nothing itself";

    // Back with a wrong password for one: counted, told once at the end.
    ASSERT_EQ(
        EncryptImageFile(FileOf(q), FileOf(q) + QStringLiteral(".x"), QStringLiteral("SECRET"), true, false),
        0);
    ASSERT_TRUE(QFile::remove(FileOf(q)));
    ASSERT_EQ(
        EncryptImageFile(FileOf(q) + QStringLiteral(".x"), FileOf(q), QStringLiteral("OTHER"), false, false),
        0);
    ASSERT_TRUE(QFile::remove(FileOf(q) + QStringLiteral(".x")));
    // The options still hold SECRET, which is right for p and now wrong for q.
    options.decrypt = true;
    // The rows are read again because items still holds them as they were before encryption, with
    // the plain picture type.
    changes = itemops::CipherItems(CurrentAlbumAccess(false), {Row(p.ItemNo), Row(q.ItemNo)}, options);
    EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{p.ItemNo});
    EXPECT_EQ(changes.changed[0].ItemType, IT_PICTURE);
    // The round trip has to give back the very same bytes, not just an equal picture.
    EXPECT_EQ(Bytes(FileOf(p)), pBytes);
    EXPECT_TRUE(hasThumbnail(p.ItemNo)) << "a decrypted picture has its thumbnail again";
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_EQ(changes.messages[0].text,
        QStringLiteral("パスワードが違っていて、暗号化が解除されないファイルがありました。"));
    EXPECT_EQ(Row(q.ItemNo).ItemType, IT_ENCRYPTED_PICTURE);
}

TEST_F(FileRewritesTest, TheFormatConversionRewritesThePictureOnlyAndTellsAnUnreadableFile)
{
    const std::vector<ItemData> items = Imported({QStringLiteral("pic.jpg"), QStringLiteral("broken.jpg")});
    ASSERT_EQ(items.size(), 2u);
    // The first number picks the format; 6 is BMP, whose files begin with "BM".
    ItemChanges changes = itemops::ConvertPictureFormat(CurrentAlbumAccess(false), items[0], {6, 0, 0});
    EXPECT_EQ(changes.pictureChanged, QList<qint32>{items[0].ItemNo});
    EXPECT_TRUE(changes.changed.empty()) << "the row stays";
    EXPECT_TRUE(Bytes(FileOf(items[0])).startsWith("BM"));
    // The extension stays jpg although the content is now BMP. The file keeps its name, which is
    // why the row needs no change.
    EXPECT_EQ(Row(items[0].ItemNo).Ext, QStringLiteral("jpg"));

    {
        // Opening with WriteOnly empties the file, so nothing of the JPEG remains, and the inner
        // scope closes it before the conversion reads it.
        QFile f(FileOf(items[1]));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    changes = itemops::ConvertPictureFormat(CurrentAlbumAccess(false), items[1], {6, 0, 0});
    EXPECT_TRUE(changes.stopped);
    EXPECT_TRUE(changes.pictureChanged.isEmpty());
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_TRUE(changes.messages[0].text.startsWith(
        QStringLiteral("エラーが発生しました。\nファイル「%1」は壊れています。").arg(FileOf(items[1]))));
    EXPECT_EQ(Bytes(FileOf(items[1])), QByteArray("not a picture"));
}

TEST_F(FileRewritesTest, AnExportedPictureIsWrittenAsAskedAndAnUnwritableTargetIsTold)
{
    const std::vector<ItemData> items = Imported({QStringLiteral("wide.jpg")});
    ASSERT_EQ(items.size(), 1u);
    // Kept to show later that the export only reads the item's own file.
    const QByteArray own = Bytes(FileOf(items[0]));
    const QString out = testsupport::MakeTempDir(QStringLiteral("out"));

    // Another format, scaled to a long side of 32: the item's file stays.
    itemops::ExportPictureOptions options;
    options.format = 6; // Windows BMP
    options.depth = 24;
    // The long side goes from 64 to 32, a factor of one half, so the height goes from 48 to 24 and
    // the written picture is 32 by 24.
    options.longSide = 32;
    ItemChanges changes
        = itemops::ExportPicture(items[0], FileOf(items[0]), out + QStringLiteral("/w.bmp"), options);
    // An export alters nothing in the album, so a successful one returns no changes at all.
    EXPECT_TRUE(changes.IsEmpty());
    EXPECT_TRUE(changes.messages.empty());
    const QImage written(out + QStringLiteral("/w.bmp"));
    EXPECT_TRUE(Bytes(out + QStringLiteral("/w.bmp")).startsWith("BM"));
    EXPECT_EQ(written.size(), QSize(32, 24));
    EXPECT_EQ(Bytes(FileOf(items[0])), own);

    // A target in a folder that is not there: told, and the item is a failure.
    changes
        = itemops::ExportPicture(items[0], FileOf(items[0]), out + QStringLiteral("/none/w.bmp"), options);
    // The folder "none" is not created for the export. The item is listed as failed although its
    // row and file were not touched.
    EXPECT_EQ(changes.failed, QList<qint32>{items[0].ItemNo});
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_EQ(changes.messages[0].text,
        QStringLiteral("ファイル「%1」を保存できませんでした。").arg(out + QStringLiteral("/none/w.bmp")));
    EXPECT_EQ(changes.messages[0].caption, QStringLiteral("エクスポート"));
}
