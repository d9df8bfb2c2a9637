// The item property command: what the dialog is given, and how the values the
// user confirms reach the item list, the album database and the EXIF side file.
#include "platform/fs/volumes.h"
#include "platform/imaging/leadex.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/items/itemproperties.h"
#include "store/services/propertydialog.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

using testsupport::FakePropertyDialog;
using testsupport::FakeVolumes;

// Encodes the image in memory, so a thumbnail can go into the database as bytes without a file on
// disk. PNG keeps the pixel size, which lets the tests compare the decoded thumbnail with the size
// they stored.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    // The buffer writes through this pointer, so bytes has to be declared first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives a test a real album in temporary folders: a database, a row for the album folder itself
// and a "trip" folder below it. The dialog is replaced by a fake that can change the data and
// answer in the user's place, so ShowItemProperties runs through without a window. The folder
// variables and the desktop manager are process-wide, hence the saving and undoing around a test.
class ItemPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown puts these back by index, so the order must stay program, user data, documents.
        m_saved = {g_ProgramDir, g_UserDataDir, g_MyDocumentsDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        // The folder variables end in a slash; the album path below is built by appending to this
        // one directly.
        g_MyDocumentsDir = testsupport::MakeTempDir(QStringLiteral("docs")) + u'/';
        m_dir = g_MyDocumentsDir + QStringLiteral("アルバム");
        ASSERT_TRUE(QDir().mkpath(m_dir + QStringLiteral("/trip")));
        DesktopEntry e;
        e.Path = m_dir + QStringLiteral("/QF_desktop.mdb");
        e.LocalDBName = QStringLiteral("Local001.mdb");
        // The entry has to be registered before OpenDesktop can open it, and the album has to be
        // open before db() is of use, because db() is the manager's own database.
        g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
        FolderData root;
        // The root row has no path and stands for the album folder itself. The next row's path is
        // relative to it, so "trip" means m_dir + "/trip".
        root.Desktop = true;
        ASSERT_TRUE(db().AddFolder(root));
        FolderData trip;
        trip.Path = QStringLiteral("trip");
        ASSERT_TRUE(db().AddFolder(trip));
        // AddFolder fills in the number of the new row, and the items are attached to the folder
        // by it.
        m_trip = trip.FolderNo;
        m_seams.emplace(SeamSet().set<IPropertyDialog>(&m_dialog));
    }
    void TearDown() override
    {
        // The replacement ends first, while the fake is still alive. The list and the album go
        // next, and the folder variables last, so that the album is closed under the same folders
        // it was opened with.
        m_seams.reset();
        g_ItemArray.RemoveAll();
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
        g_MyDocumentsDir = m_saved[2];
    }

    static CdbDatabase& db() { return g_DesktopManager.m_db; }
    QString dbPath() const { return m_dir + QStringLiteral("/QF_desktop.mdb"); }

    // An item in the "trip" folder, shown at index 0 of the item list; a picture
    // gets a 1600 x 1200 JPEG file at 72 DPI.
    ItemData addShownItem(qint32 type = IT_PICTURE, bool withFile = true, quint32 extFlag = 0)
    {
        ItemData item;
        item.Title = QStringLiteral("海");
        item.Ext = QStringLiteral("jpg");
        item.ItemType = type;
        item.FolderNo = m_trip;
        item.Creator = QStringLiteral("山田");
        item.Comment = QStringLiteral("夏");
        item.ExtFlag = extFlag;
        item.ItemDateTime = COleDateTime(2005, 3, 5, 7, 8, 9);
        EXPECT_TRUE(db().AddItem(item));
        // AddItem supplies the item number this update needs. Creator, comment, flags and date are
        // then written by naming their field bits, so the row surely holds the values the tests
        // compare with.
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_CREATOR | CdbDatabase::UPD_COMMENT
                | CdbDatabase::UPD_EXTFLAG | CdbDatabase::UPD_DATE,
            item));
        if (withFile) {
            QImage picture(1600, 1200, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            // Qt counts in dots per metre: 2835 x 0.0254 is about 72.01, which the dialog shows as
            // 72.
            picture.setDotsPerMeterX(2835); // 72 DPI
            picture.setDotsPerMeterY(2835);
            EXPECT_TRUE(picture.save(m_dir + QStringLiteral("/trip/海.jpg"), "JPEG"));
        }
        // Stored whatever the type, file or flags of the item are. If a test then sees no
        // thumbnail, that is due to how the item is treated and not to missing data.
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        thumb.ThumbSizeX = 40;
        thumb.ThumbSizeY = 30;
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::red);
        thumb.ThumbData = pngOf(small);
        g_DesktopManager.StoreThumbnail(&db(), thumb);

        // The list entry gets its own copy of the item. The returned item therefore keeps the
        // original values when the command changes the entry.
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = item;
        g_ItemArray.SetAtGrow(0, std::move(entry));
        return item;
    }

    void writeSideFile(qint32 itemNo, const QString& shootingDate)
    {
        ExifXmlDocument doc;
        doc.CreateExifXML();
        doc.AddExifData(kExifTagFileName, QStringLiteral("海.jpg"));
        doc.AddExifData(kExifTagMake, QStringLiteral("Maker"));
        doc.AddExifData(kExifTagModel, QStringLiteral("Model 7"));
        doc.AddExifData(kExifTagDateTimeOriginal, shootingDate);
        // The EXIF folder is created here, before the document is written into it.
        QDir().mkpath(ExifFolderOf(dbPath()));
        ASSERT_TRUE(doc.WriteExifXML(ExifSideFilePath(dbPath(), itemNo)));
    }
    QString sideFileDate(qint32 itemNo)
    {
        ExifXmlDocument doc;
        // Zero means that the file was read. The text is returned as stored, so it can be compared
        // with the date written by writeSideFile.
        EXPECT_EQ(doc.ReadExifXML(ExifSideFilePath(dbPath(), itemNo)), 0);
        QString text;
        doc.GetStrExifData(kExifTagDateTimeOriginal, &text);
        return text;
    }
    // Reads the row afresh by its number alone, so a value that reached the list but not the
    // database is noticed.
    ItemData stored(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    QStringList m_saved;
    QString m_dir;
    qint32 m_trip = 0;
    FakePropertyDialog m_dialog;
    // Declared after m_dialog and so destroyed before it; the replacement cannot outlast the fake
    // it points to. It is optional so that SetUp can start it and TearDown can end it at a chosen
    // moment.
    std::optional<ScopedSeams> m_seams;
};

TEST_F(ItemPropertiesTest, APictureShowsItsFileItsSizeAndItsExifText)
{
    // Sets bits 4, 6, 9 and 10. Bits 4 to 9 are the six favourites, which gives {1, 0, 1, 0, 0, 1}
    // below; bit 10 lies just outside and must not show up.
    const ItemData item = addShownItem(IT_PICTURE, true, 16 | 64 | 512 | 1u << 10);
    writeSideFile(item.ItemNo, QStringLiteral("2005:03:05 07:08:09"));
    // Cancel is enough here, because the data is filled in before the dialog is answered.
    m_dialog.answer = IDCANCEL;

    EXPECT_EQ(ShowItemProperties(0), 0);
    ASSERT_EQ(m_dialog.calls, 1);
    const PropertyDialogData& d = m_dialog.shown;
    // The path of the documents folder is replaced by its display name, while the rest of the path
    // stays as it is on disk.
    EXPECT_EQ(d.FileName, QStringLiteral("マイ ドキュメント/アルバム/trip/海.jpg"));
    EXPECT_EQ(d.ImageSize, QStringLiteral("幅 1600 ピクセル x 高さ 1200 ピクセル"));
    EXPECT_EQ(d.XResolution, QStringLiteral("72"));
    EXPECT_EQ(d.YResolution, QStringLiteral("72"));
    EXPECT_FALSE(d.ImageFormat.isEmpty());
    EXPECT_NE(d.ImageFormat, QStringLiteral("不明"));
    EXPECT_TRUE(d.ExifText.contains(QStringLiteral("Maker"))) << qPrintable(d.ExifText);
    EXPECT_EQ(d.Creator, QStringLiteral("山田"));
    EXPECT_EQ(d.Comment, QStringLiteral("夏"));
    // The parts of the date are plain numbers without leading zeros: March is "3", not "03".
    EXPECT_EQ((QStringList{d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second}),
        (QStringList{"2005", "3", "5", "7", "8", "9"}));
    EXPECT_EQ(d.Favorites, (std::array<int, 6>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(d.ItemNo, item.ItemNo);
    EXPECT_EQ(d.Thumbnail.size(), QSize(40, 30));
    EXPECT_EQ(g_WorkImage.PictureHandle(), 0); // the picture was released
}

TEST_F(ItemPropertiesTest, WhatCannotBeReadIsShownAsUnknownOrLeftEmpty)
{
    struct Case {
        const char* what;
        qint32 type;
        bool file;
        quint32 extFlag;
        // A picture that cannot be read says "不明" in its size, format and colour depth. A video
        // has no such values at all, so the same three fields stay empty.
        const char* size; // the other picture fields follow it
        bool thumbnail;
    };
    // An ExtFlag of 1 marks an item as encrypted.
    const Case cases[] = {
        {"missing picture", IT_PICTURE, false, 0, "不明", true},
        {"video", IT_VIDEO, false, 0, "", true},
        {"encrypted picture", IT_PICTURE, false, 1, "不明", false},
    };
    for (const Case& c : cases) {
        // Adds one more row per case and puts it at index 0 in place of the previous entry, so a
        // single album serves the whole table.
        addShownItem(c.type, c.file, c.extFlag);
        m_dialog.answer = IDCANCEL;
        EXPECT_EQ(ShowItemProperties(0), 0) << c.what;
        const PropertyDialogData& d = m_dialog.shown;
        EXPECT_EQ(d.ImageSize, QString::fromUtf8(c.size)) << c.what;
        EXPECT_EQ(d.ImageFormat, QString::fromUtf8(c.size)) << c.what;
        EXPECT_EQ(d.ColorDepth, QString::fromUtf8(c.size)) << c.what;
        EXPECT_TRUE(d.XResolution.isEmpty() && d.YResolution.isEmpty()) << c.what;
        // No case writes a side file, so the fixed "no Exif information" text is expected
        // throughout.
        EXPECT_EQ(d.ExifText, QStringLiteral("Exif情報はありません。")) << c.what;
        // The thumbnail comes from the database and not from the picture file. It is therefore
        // shown for the missing picture and the video, and held back for the encrypted item.
        EXPECT_EQ(!d.Thumbnail.isNull(), c.thumbnail) << c.what;
    }
}

TEST_F(ItemPropertiesTest, ConfirmedValuesReachTheListTheDatabaseAndTheSideFile)
{
    struct Case {
        const char* what;
        // Changes the dialog data the way a user would before pressing OK. It is left empty when
        // the data is confirmed as shown.
        std::function<void(PropertyDialogData&)> edit;
        // The expected return value, which tells what changed: 1 for the creator, 6 for the
        // comment, 4 for the date and 0 for nothing.
        int bits;
        QString creator;
        QString comment;
        COleDateTime date;
    };
    // The date given by addShownItem, expected wherever a case leaves the date alone.
    const COleDateTime old(2005, 3, 5, 7, 8, 9);
    const Case cases[] = {
        {"nothing", {}, 0, QStringLiteral("山田"), QStringLiteral("夏"), old},
        {"creator", [](PropertyDialogData& d) { d.Creator = QStringLiteral("田中"); }, 1,
            QStringLiteral("田中"), QStringLiteral("夏"), old},
        {"comment", [](PropertyDialogData& d) { d.Comment = QStringLiteral("冬"); }, 6,
            QStringLiteral("山田"), QStringLiteral("冬"), old},
        {"date",
            [](PropertyDialogData& d) {
                // Three of the six parts are edited and the others keep what was shown, so
                // 2005-03-05 07:08:09 becomes 2010-03-06 07:08:59. "06" also checks that a leading
                // zero is accepted.
                d.Year = QStringLiteral("2010");
                d.Day = QStringLiteral("06");
                d.Second = QStringLiteral("59");
            },
            4, QStringLiteral("山田"), QStringLiteral("夏"), COleDateTime(2010, 3, 6, 7, 8, 59)},
    };
    for (const Case& c : cases) {
        const ItemData item = addShownItem();
        // A side file whose date differs from the item's: OK always writes the
        // item's date into it, even when nothing was changed.
        writeSideFile(item.ItemNo, QStringLiteral("1999:12:31 23:59:59"));
        m_dialog.answer = IDOK;
        m_dialog.edit = c.edit;

        EXPECT_EQ(ShowItemProperties(0), c.bits) << c.what;

        // The row, the list entry and the side file are checked separately, because the command
        // updates them in separate steps and one could lag behind the others.
        const ItemData row = stored(item.ItemNo);
        EXPECT_EQ(row.Creator, c.creator) << c.what;
        EXPECT_EQ(row.Comment, c.comment) << c.what;
        EXPECT_EQ(row.ItemDateTime, c.date) << c.what;
        const ItemData& listed = g_ItemArray.GetAt(0)->Item;
        EXPECT_EQ(listed.Creator, c.creator) << c.what;
        EXPECT_EQ(listed.Comment, c.comment) << c.what;
        EXPECT_EQ(listed.ItemDateTime, c.date) << c.what;
        EXPECT_EQ(sideFileDate(item.ItemNo), FormatExifDate(c.date)) << c.what;
    }
}

TEST_F(ItemPropertiesTest, CancelChangesNothing)
{
    const ItemData item = addShownItem();
    writeSideFile(item.ItemNo, QStringLiteral("1999:12:31 23:59:59"));
    m_dialog.answer = IDCANCEL;
    // Real changes are prepared along with Cancel, so it is the answer that has to keep them out
    // of the row and the side file.
    m_dialog.edit = [](PropertyDialogData& d) {
        d.Creator = QStringLiteral("誰か");
        d.Year = QStringLiteral("2020");
    };
    EXPECT_EQ(ShowItemProperties(0), 0);
    EXPECT_EQ(stored(item.ItemNo).Creator, QStringLiteral("山田"));
    EXPECT_EQ(stored(item.ItemNo).ItemDateTime, COleDateTime(2005, 3, 5, 7, 8, 9));
    // Differs from the item's own date. If Cancel wrote the side file as OK does, 2005:03:05 would
    // stand here.
    EXPECT_EQ(sideFileDate(item.ItemNo), QStringLiteral("1999:12:31 23:59:59"));
}

TEST_F(ItemPropertiesTest, TheMainViewIsToldWhichShownEntryChanged)
{
    testsupport::FakeMainFrame frame;
    // Adds the main frame to the replaced dialog of the fixture for this test. The frame is
    // declared first so that it outlives its registration.
    ScopedSeams seams(SeamSet().set<IMainFrame>(&frame));
    const ItemData item = addShownItem();
    m_dialog.answer = IDCANCEL;
    EXPECT_EQ(ShowItemProperties(0), 0);
    EXPECT_TRUE(frame.view.changed.isEmpty());

    m_dialog.answer = IDOK;
    m_dialog.edit = [](PropertyDialogData& d) { d.Comment = QStringLiteral("秋"); };
    EXPECT_EQ(ShowItemProperties(0), 6);
    // The view is told the item number, not the index in the list.
    EXPECT_EQ(frame.view.changed, QList<qint32>{item.ItemNo});
    EXPECT_TRUE(frame.view.redisplayed.isEmpty()) << "one cell, not the folder";

    // The list was read again while the dialog was open: another entry stands
    // at the index and is left alone, so nothing is told.
    frame.view.changed.clear();
    m_dialog.edit = [](PropertyDialogData&) {
        auto other = std::make_unique<ItemEntry>();
        // A number that does not belong to the edited item. The command can tell from it that the
        // entry now at index 0 is a different one.
        other->Item.ItemNo = 999999;
        g_ItemArray.SetAtGrow(0, std::move(other));
    };
    ShowItemProperties(0);
    EXPECT_TRUE(frame.view.changed.isEmpty());
}

TEST_F(ItemPropertiesTest, AFailedUpdateIsToldAndLeavesTheRowTheListAndTheSideFileAsTheyWere)
{
    const ItemData item = addShownItem();
    writeSideFile(item.ItemNo, QStringLiteral("1999:12:31 23:59:59"));
    // Has to come after addShownItem, which updates ItemMST itself. From here on an UPDATE of that
    // table fails with the text "refused by the test".
    daotest::RefuseOn(db(), QStringLiteral("ItemMST"), QStringLiteral("UPDATE"));
    MessageRecorder messages;
    // No answer is set, so the test relies on the fake confirming by default. All three kinds of
    // value are edited, and none of them may come through.
    m_dialog.edit = [](PropertyDialogData& d) {
        d.Creator = QStringLiteral("田中");
        d.Comment = QStringLiteral("冬");
        d.Year = QStringLiteral("2010");
    };

    // Zero although values were edited: the return value reports what was saved, not what was
    // typed.
    EXPECT_EQ(ShowItemProperties(0), 0);

    ASSERT_EQ(messages.count(), 1u);
    // The message begins with a fixed sentence and then carries the reason given by the database,
    // so both parts are checked.
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("プロパティを保存できませんでした。\n")))
        << qPrintable(messages.lastText());
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("refused by the test")))
        << qPrintable(messages.lastText());
    const COleDateTime old(2005, 3, 5, 7, 8, 9);
    const ItemData row = stored(item.ItemNo);
    const ItemData& listed = g_ItemArray.GetAt(0)->Item;
    for (const ItemData* it : {&row, &listed}) {
        EXPECT_EQ(it->Creator, QStringLiteral("山田"));
        EXPECT_EQ(it->Comment, QStringLiteral("夏"));
        EXPECT_EQ(it->ItemDateTime, old);
    }
    // The side file must not run ahead of the database. Had it been written despite the refused
    // update, it would hold a 2010 date.
    EXPECT_EQ(sideFileDate(item.ItemNo), QStringLiteral("1999:12:31 23:59:59"));
}

TEST_F(ItemPropertiesTest, AnImpossibleDateFromTheDialogKeepsTheItemsDate)
{
    const ItemData item = addShownItem();
    m_dialog.edit = [](PropertyDialogData& d) {
        // There is no month 13, so the date from the dialog is dropped as a whole and not moved on
        // to the next January. The comment from the same dialog is still saved, with the same 6 as
        // a comment changed alone.
        d.Month = QStringLiteral("13");
        d.Comment = QStringLiteral("x");
    };
    EXPECT_EQ(ShowItemProperties(0), 6);
    EXPECT_EQ(stored(item.ItemNo).ItemDateTime, COleDateTime(2005, 3, 5, 7, 8, 9));
    EXPECT_EQ(stored(item.ItemNo).Comment, QStringLiteral("x"));
}

TEST_F(ItemPropertiesTest, OnlyAFolderOfAnAlbumShowsAnythingAndAnUnresolvablePathIsTold)
{
    MessageRecorder messages;
    // The list is still empty here, so index 0 is already past its end; -1 covers the other side.
    EXPECT_EQ(ShowItemProperties(0), 0); // no item at the index
    EXPECT_EQ(ShowItemProperties(-1), 0);

    // A folder row whose path would leave the album cannot be resolved.
    FolderData escaping;
    escaping.Path = QStringLiteral("../outside");
    ASSERT_TRUE(db().AddFolder(escaping));
    addShownItem();
    // Only the list entry is moved to the escaping folder, while the row stays in "trip". The
    // folder is thus looked up from the entry at the index.
    g_ItemArray.GetAt(0)->Item.FolderNo = escaping.FolderNo;
    EXPECT_EQ(ShowItemProperties(0), 0);
    EXPECT_EQ(messages.lastText(), QStringLiteral("ファイルのパスが確認できません。"));

    // With no album open the folder has no album kind: nothing is shown or said.
    messages.clear();
    g_DesktopManager.CloseDesktop(NK_NONE);
    EXPECT_EQ(ShowItemProperties(0), 0);
    EXPECT_EQ(messages.count(), 0u);
    // Counts over all four calls: each of them returned before the dialog was opened.
    EXPECT_EQ(m_dialog.calls, 0);
}

TEST_F(ItemPropertiesTest, OnlyTheDocumentsFolderItselfIsShownByItsName)
{
    // A sibling whose name merely begins like the documents folder is shown as is.
    g_MyDocumentsDir = m_dir.left(m_dir.size() - 2) + u'/'; // ".../docs-xxx/アル"
    // No file is needed, because the name is put together from the album path, the folder and the
    // title.
    addShownItem(IT_PICTURE, false);
    m_dialog.answer = IDCANCEL;
    ShowItemProperties(0);
    // The changed documents folder ends in "アル/", while the album path goes on with "バム". The
    // texts agree up to "アル" but not in the slash, so the full path is shown.
    EXPECT_EQ(m_dialog.shown.FileName, m_dir + QStringLiteral("/trip/海.jpg"));
}

// Stands outside the fixture because it needs a removable album and not a local one, so it saves
// and restores the shared state itself.
TEST(ItemPropertiesRemovable, TheMediumIsShownByItsLabelWhetherOrNotItIsInserted)
{
    const QStringList saved{g_ProgramDir, g_UserDataDir};
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
    const quint32 serial = 0x1234ABCD;
    const QString mountPoint = testsupport::MakeTempDir(QStringLiteral("medium")) + u'/';
    FakeVolumes volumes;
    // Optional, so that the replacement can be ended by hand further down, before the globals are
    // restored.
    std::optional<ScopedSeams> seams(std::in_place, SeamSet().set<VolumeProvider>(&volumes));
    DesktopEntry e;
    // The database is kept in a folder of its own under a name made from the serial number, not on
    // the medium. That is why the item can still be listed when the medium is out.
    e.Path = RemovableDBFolder() + u'/' + MakeRemovableDBName(serial);
    e.LocalDBName = QStringLiteral("Local001.mdb");
    // Must equal the serial of the volume below, which is what ties the album to the mounted
    // medium.
    e.MediaID = serial;
    e.Volume = QStringLiteral("PHOTOS");
    // A result that tests false means that the database was created.
    ASSERT_FALSE(CreateDesktopDB(e.Path, e.LocalDBName));
    g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, e);
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, 1, false));
    FolderData root;
    root.Desktop = true;
    ASSERT_TRUE(g_DesktopManager.m_db.AddFolder(root));
    ItemData item;
    item.Title = QStringLiteral("DSC1");
    item.Ext = QStringLiteral("jpg");
    item.ItemType = IT_PICTURE;
    item.FolderNo = root.FolderNo;
    ASSERT_TRUE(g_DesktopManager.m_db.AddItem(item));
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The item lies in the root folder of the album, so its file is expected directly at the mount
    // point.
    ASSERT_TRUE(picture.save(mountPoint + QStringLiteral("DSC1.jpg"), "JPEG"));
    auto entry = std::make_unique<ItemEntry>();
    entry->Item = item;
    g_ItemArray.SetAtGrow(0, std::move(entry));
    FakePropertyDialog dialog;
    dialog.answer = IDCANCEL;
    std::optional<ScopedSeams> dialogSeams(std::in_place, SeamSet().set<IPropertyDialog>(&dialog));

    for (bool inserted : {true, false}) {
        volumes.mounted.clear();
        // The manager remembers where the medium was found. Without clearing this, the second pass
        // could still use the folder of the first and read the picture there.
        g_DesktopManager.m_strMediumRoot.clear();
        if (inserted) {
            VolumeInfo v;
            v.rootPath = mountPoint;
            v.device = QStringLiteral("/dev/sdz1");
            v.serial = serial;
            v.hasSerial = true;
            v.type = DRIVE_REMOVABLE;
            volumes.mounted.append(v);
        }
        EXPECT_EQ(ShowItemProperties(0), 0);
        // The label comes from the album entry, as the volume is given none here. It therefore
        // reads "(PHOTOS)" in both passes, while the picture size below needs the file itself.
        EXPECT_EQ(dialog.shown.FileName, QStringLiteral("(PHOTOS)/DSC1.jpg")) << inserted;
        EXPECT_EQ(dialog.shown.ImageSize,
            inserted ? QStringLiteral("幅 320 ピクセル x 高さ 240 ピクセル") : QStringLiteral("不明"));
    }
    EXPECT_EQ(dialog.calls, 2);

    // Both replacements end while dialog and volumes are still alive, and the album is closed
    // before the folder variables are put back.
    dialogSeams.reset();
    seams.reset();
    g_ItemArray.RemoveAll();
    g_DesktopManager.CloseDesktop(NK_NONE);
    g_DesktopManager.FreeDesktopEntries();
    g_DesktopManager.m_strMediumRoot.clear();
    g_ProgramDir = saved[0];
    g_UserDataDir = saved[1];
}

} // namespace
