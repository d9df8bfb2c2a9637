// Bringing an album folder in step with its files: a folder of generated files
// refreshed as a tree, then files deleted and changed by "another program" and
// checked again; the item limit, a missing folder, duplicate rows, the EXIF side
// file written again, a side text, the progress texts and a cancel.
#include "pipeline/sync/foldersync.h"
#include "platform/fs/workfilename.h"
#include "platform/imaging/leadex.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/currentalbumtest.h"
#include "support/fifotrap.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <tiffio.h>

using testsupport::MessageRecorder;

namespace {

QByteArray JpegBytes(int w, int h, int shade)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(shade % 256, 120, 200 - shade % 200));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 80);
    return bytes;
}

void WriteJpeg(const QString& path, int shade = 0)
{
    ASSERT_TRUE(testsupport::WriteBytes(path, JpegBytes(48, 36, shade)));
}

// A camera-style JPEG: EXIF block first, with a shooting date and a thumbnail.
void WriteExifJpeg(const QString& path, const char* date)
{
    QByteArray jpeg = JpegBytes(320, 240, 7);
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
    ASSERT_TRUE(testsupport::WriteBytes(path, jpeg));
    const QByteArray thumb = JpegBytes(160, 120, 9);
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Tavrenco";
    exif["Exif.Photo.DateTimeOriginal"] = date;
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
    image->setExifData(exif);
    image->writeMetadata();
}

void WriteTiff(const QString& path, int pages)
{
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    ASSERT_NE(tif, nullptr);
    const int w = 32, h = 24;
    std::vector<uchar> row(size_t(w) * 3, 90);
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, pages);
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

class RecordingRefresh : public IRefreshProgress
{
public:
    int cancelAfter = -1; // cancel on that call of CheckCancel (0 = the first)
    int calls = 0;
    QStringList texts;
    int CheckCancel() override { return cancelAfter >= 0 && calls++ >= cancelAfter ? 1 : 0; }
    void SetStatusText(const QString& text) override { texts.append(text); }
};

class FolderSyncTest : public CurrentAlbumTest
{
protected:
    // Title "." Ext -> item, for the folder's items that are no stack.
    std::map<QString, ItemData> items(qint32 folderNo)
    {
        std::map<QString, ItemData> out;
        EXPECT_TRUE(db().FirstFolderItem(folderNo));
        for (;;) {
            ItemData item;
            bool end = false;
            if (!db().NextItem(item, end) || end)
                break;
            if (item.ItemType != IT_STACK)
                out[item.Title + u'.' + item.Ext] = item;
        }
        EXPECT_TRUE(db().EndItem());
        return out;
    }
    qint32 addItem(const QString& title, const QString& ext, int type, qint32 folderNo = 0)
    {
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = type;
        item.FolderNo = folderNo ? folderNo : m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        return item.ItemNo;
    }
    FolderData subfolder(const QString& path)
    {
        FolderData node;
        node.Path = path;
        node.Kind = NK_LOCAL_FOLDER;
        node.DesktopNo = m_albumNo;
        return node;
    }
};

} // namespace

TEST_F(FolderSyncTest, TreeOfGeneratedFilesIsRegisteredThenFollowsTheDisk)
{
    MessageRecorder recorder;
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i)
        WriteJpeg(m_albumDir + QStringLiteral("/img_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), i);
    WriteJpeg(m_albumDir + QStringLiteral("/Mixed_Case.JpG"));
    WriteTiff(m_albumDir + QStringLiteral("/scan.tif"), 2);
    WriteJpeg(m_albumDir + QStringLiteral("/.hidden.jpg"));
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/notes.txt"), "text"));
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/manual.pdf"), "%PDF-1.4\n"));
    // Side folders of the album and a hidden folder: never items, never walked.
    for (const char* side : {"/QF_desktop.mdb.xml", "/QF_desktop.mdb.Original", "/.cache"}) {
        ASSERT_TRUE(QDir().mkpath(m_albumDir + QLatin1String(side)));
        WriteJpeg(m_albumDir + QLatin1String(side) + QStringLiteral("/inside.jpg"));
    }
    ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/Trip/Day1")));
    for (int i = 0; i < 3; ++i)
        WriteJpeg(m_albumDir + QStringLiteral("/Trip/Day1/d%1.jpg").arg(i), i);
    // A link out of the album, and a link back up to it (a circle).
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    WriteJpeg(outside + QStringLiteral("/foreign.jpg"));
    ASSERT_TRUE(QFile::link(outside, m_albumDir + QStringLiteral("/outlink")));
    ASSERT_TRUE(QFile::link(m_albumDir, m_albumDir + QStringLiteral("/Trip/loop")));

    RecordingRefresh progress;
    FolderData root = m_root;
    EXPECT_FALSE(RefreshFolderTree(&progress, root));
    EXPECT_TRUE(recorder.messages().empty());

    auto rootItems = items(m_root.FolderNo);
    ASSERT_EQ(rootItems.size(), size_t(kFiles + 1));
    for (const auto& [name, item] : rootItems) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_EQ(item.ItemType, IT_PICTURE);
        EXPECT_TRUE(hasThumbnail(item.ItemNo));
        ThumbPosData pos;
        pos.ItemNo = item.ItemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbPos(pos, found));
        EXPECT_TRUE(found);
    }
    // The name keeps its case on disk and in the row.
    ASSERT_EQ(rootItems.count(QStringLiteral("Mixed_Case.JpG")), 1u);
    EXPECT_EQ(rootItems.count(QStringLiteral("scan.tif")), 0u);

    FolderData trip = subfolder(QStringLiteral("Trip"));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), trip, true));
    FolderData day = subfolder(QStringLiteral("Trip/Day1"));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), day, true));
    EXPECT_EQ(items(day.FolderNo).size(), 3u);
    for (const char* never :
        {"QF_desktop.mdb.xml", "QF_desktop.mdb.Original", ".cache", "outlink", "Trip/loop"}) {
        FolderData node = subfolder(QLatin1String(never));
        EXPECT_TRUE(g_DesktopManager.LookupFolder(&db(), node, true)) << never;
    }

    // Now another program deletes ten pictures and puts a 2-page TIFF where a
    // registered picture was; text and PDF items whose files are there exist from
    // older data, one item has lost its file, and a stack has lost a page.
    std::vector<qint32> deleted;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("img_%1.jpg").arg(i * 7, 4, 10, QLatin1Char('0'));
        deleted.push_back(rootItems.at(name).ItemNo);
        ASSERT_TRUE(QFile::remove(m_albumDir + u'/' + name));
        ASSERT_TRUE(testsupport::WriteBytes(ExifSideFilePath(m_dbPath, deleted.back()), "<exif/>"));
    }
    const qint32 tiffItem = rootItems.at(QStringLiteral("img_0199.jpg")).ItemNo;
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/img_0199.jpg")));
    WriteTiff(m_albumDir + QStringLiteral("/img_0199.jpg"), 2);
    const qint32 textItem = addItem(QStringLiteral("notes"), QStringLiteral("txt"), IT_TEXT);
    const qint32 pdfItem = addItem(QStringLiteral("manual"), QStringLiteral("pdf"), IT_PDF);
    const qint32 ghost = addItem(QStringLiteral("ghost"), QStringLiteral("jpg"), IT_PICTURE);
    const qint32 pages[3] = {rootItems.at(QStringLiteral("img_0100.jpg")).ItemNo,
        rootItems.at(QStringLiteral("img_0101.jpg")).ItemNo,
        rootItems.at(QStringLiteral("img_0102.jpg")).ItemNo};
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("stack");
    ASSERT_TRUE(db().MakeStack(pages, 3, stack));
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/img_0101.jpg")));

    root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_EQ(root.FolderNo, m_root.FolderNo);

    rootItems = items(m_root.FolderNo);
    for (qint32 no : deleted) {
        ItemData gone;
        gone.ItemNo = no;
        EXPECT_FALSE(db().GetItem(gone)) << no;
        EXPECT_FALSE(QFile::exists(ExifSideFilePath(m_dbPath, no))) << no;
    }
    EXPECT_EQ(rootItems.count(QStringLiteral("img_0199.jpg")), 0u)
        << "a file turned multi-page loses its item";
    ItemData check;
    check.ItemNo = tiffItem;
    EXPECT_FALSE(db().GetItem(check));
    for (qint32 kept : {textItem, pdfItem}) {
        check.ItemNo = kept;
        EXPECT_TRUE(db().GetItem(check)) << kept;
    }
    check.ItemNo = ghost;
    EXPECT_FALSE(db().GetItem(check));
    EXPECT_EQ(db().CountStackPages(stack.ItemNo), 2);
    // 201 registered - 10 deleted - the TIFF - the stack page + text + PDF.
    EXPECT_EQ(rootItems.size(), size_t(kFiles + 1 - 10 - 1 - 1 + 2));
    int count = 0;
    ASSERT_TRUE(db().CountFolderItems(m_root.FolderNo, count));
    EXPECT_EQ(count, kFiles + 1 - 10 - 1 - 1 + 2);

    // Unchanged folder: a second check changes nothing.
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_EQ(items(m_root.FolderNo).size(), rootItems.size());
}

// The check reads a big folder's rows a few at a time, each part after the
// last row of the one before: with the pages of stacks among them (rows under
// another mother), the parts together are every row of the folder but the
// stacks themselves, once each, in the order of the folder's index, as the
// test's own SQL reads them.
TEST_F(FolderSyncTest, TheRowsReadInPartsAreTheFoldersRowsInIndexOrder)
{
    std::vector<qint32> numbers;
    for (int i = 0; i < 40; ++i)
        numbers.push_back(addItem(QStringLiteral("p%1").arg(i), QStringLiteral("jpg"), IT_PICTURE));
    // Two stacks, of three pages and of five, taken from here and there.
    for (const std::vector<int>& pick : {std::vector<int>{3, 17, 30}, std::vector<int>{1, 2, 25, 26, 39}}) {
        std::vector<qint32> pages;
        for (const int k : pick)
            pages.push_back(numbers[size_t(k)]);
        ItemData stack;
        stack.FolderNo = m_root.FolderNo;
        stack.Title = QStringLiteral("stack%1").arg(pick.size());
        ASSERT_TRUE(db().MakeStack(pages.data(), int(pages.size()), stack));
    }
    // An item of another folder between them.
    FolderData other = subfolder(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/other")));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), other, false));
    (void)addItem(QStringLiteral("elsewhere"), QStringLiteral("jpg"), IT_PICTURE, other.FolderNo);

    QList<qint32> expected;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db().EngineHandle(),
                  "SELECT ItemNo FROM ItemMST WHERE FolderNo = ?1 AND ItemType <> ?2 "
                  "ORDER BY MotherItemNo, ItemNo",
                  -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_int64(st, 1, m_root.FolderNo);
    sqlite3_bind_int(st, 2, IT_STACK);
    while (sqlite3_step(st) == SQLITE_ROW)
        expected << qint32(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    ASSERT_EQ(expected.size(), 40);

    for (const int rows : {1, 3, 4, 7, 64}) {
        SCOPED_TRACE(rows);
        FolderData node = m_root;
        FolderCheckPlan plan;
        ASSERT_EQ(PrepareFolderCheckFolder(nullptr, node, &plan), FolderCheckStep::Next);
        int parts = 0;
        FolderCheckStep step = FolderCheckStep::Next;
        while (step == FolderCheckStep::Next && parts < 1000) {
            step = ReadFolderCheckItems(&plan, rows);
            ++parts;
        }
        EXPECT_EQ(step, FolderCheckStep::Done);
        // The stacks' rows count among the rows of a part but are not kept.
        EXPECT_EQ(parts, (40 + 2) / rows + 1);
        QList<qint32> read;
        for (const ItemData& item : plan.items)
            read << item.ItemNo;
        EXPECT_EQ(read, expected);
    }
}

TEST_F(FolderSyncTest, NamesWithoutACodePage932FormAreRegistered)
{
    MessageRecorder recorder;
    const QStringList names{QStringLiteral("café.jpg"), QStringLiteral("사진.jpg"),
        QStringLiteral("这张.jpg"), QStringLiteral("plain.jpg")};
    for (int i = 0; i < names.size(); ++i)
        WriteJpeg(m_albumDir + u'/' + names[i], i);
    RecordingRefresh progress;
    FolderData root = m_root;
    EXPECT_FALSE(RefreshFolderTree(&progress, root));
    EXPECT_TRUE(recorder.messages().empty());
    const auto registered = items(m_root.FolderNo);
    EXPECT_EQ(registered.size(), size_t(names.size()));
    for (const QString& name : names)
        EXPECT_EQ(registered.count(name), 1u) << qPrintable(name);
}

TEST_F(FolderSyncTest, ItemLimitStopsTheRegistrationWithItsMessage)
{
    MessageRecorder recorder;
    MainFrame().Settings().KankyoShowFolderMax2000 = 10;
    for (int i = 0; i < 8; ++i)
        addItem(QStringLiteral("old%1").arg(i), QStringLiteral("jpg"), IT_PICTURE);
    for (int i = 0; i < 8; ++i)
        WriteJpeg(m_albumDir + QStringLiteral("/old%1.jpg").arg(i), i);
    for (int i = 0; i < 5; ++i)
        WriteJpeg(m_albumDir + QStringLiteral("/new%1.jpg").arg(i), i);

    FolderData root = m_root;
    EXPECT_TRUE(CheckFolderChanges(nullptr, root));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.lastText(),
        m_albumDir + QStringLiteral("\nこのフォルダは登録上限を超えました。\n追加登録できません。"));
    int count = 0;
    ASSERT_TRUE(db().CountFolderItems(m_root.FolderNo, count));
    EXPECT_EQ(count, 10);

    // The tree walk stops with it and goes into no further folder.
    ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/later")));
    WriteJpeg(m_albumDir + QStringLiteral("/later/x.jpg"));
    RecordingRefresh progress;
    root = m_root;
    EXPECT_TRUE(RefreshFolderTree(&progress, root));
    FolderData later = subfolder(QStringLiteral("later"));
    EXPECT_TRUE(g_DesktopManager.LookupFolder(&db(), later, true));
}

TEST_F(FolderSyncTest, MissingFolderAndDuplicateRows)
{
    MessageRecorder recorder;
    // A registered folder that is not on disk (its disk not mounted, say) keeps
    // its items and its row.
    FolderData away = subfolder(QStringLiteral("away"));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), away, false));
    const qint32 kept = addItem(QStringLiteral("far"), QStringLiteral("jpg"), IT_PICTURE, away.FolderNo);
    FolderData node = subfolder(QStringLiteral("away"));
    EXPECT_FALSE(CheckFolderChanges(nullptr, node));
    ItemData item;
    item.ItemNo = kept;
    EXPECT_TRUE(db().GetItem(item));

    // Two rows for one file: the first keeps it, the second goes.
    WriteJpeg(m_albumDir + QStringLiteral("/twice.jpg"));
    const qint32 first = addItem(QStringLiteral("twice"), QStringLiteral("jpg"), IT_PICTURE);
    const qint32 second = addItem(QStringLiteral("twice"), QStringLiteral("jpg"), IT_PICTURE);
    // A row that differs only in case names another file, which is not there.
    const qint32 upper = addItem(QStringLiteral("TWICE"), QStringLiteral("JPG"), IT_PICTURE);
    FolderData root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    item.ItemNo = first;
    EXPECT_TRUE(db().GetItem(item));
    item.ItemNo = second;
    EXPECT_FALSE(db().GetItem(item));
    item.ItemNo = upper;
    EXPECT_FALSE(db().GetItem(item));
    EXPECT_EQ(items(m_root.FolderNo).size(), 1u);
    EXPECT_TRUE(recorder.messages().empty());
}

// A pipe in the folder, named as a picture, is passed over: the check neither
// waits on it nor registers it, and the picture beside it comes in.
TEST_F(FolderSyncTest, PipeNamedAsAPictureIsPassedOver)
{
    MessageRecorder recorder;
    WriteJpeg(m_albumDir + QStringLiteral("/real.jpg"));
    testsupport::FifoTrap trap(m_albumDir + QStringLiteral("/trap.jpg"));
    ASSERT_TRUE(trap.made());
    FolderData root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_EQ(trap.caught(), 0);
    const auto listed = items(m_root.FolderNo);
    EXPECT_EQ(listed.count(QStringLiteral("real.jpg")), 1u);
    EXPECT_EQ(listed.count(QStringLiteral("trap.jpg")), 0u);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(FolderSyncTest, AWorkFileLeftByAKilledSaveIsRemovedWhenTheFolderIsChecked)
{
    MessageRecorder recorder;
    WriteJpeg(m_albumDir + QStringLiteral("/real.jpg"));
    // What a save killed between writing and renaming leaves: the new picture
    // whole under its hidden work name. Beside it a hidden file of the user's
    // and a link with the work name, whose target lies outside the album.
    const QString work = QFile::decodeName(
        MarkedWorkName(QFile::encodeName(m_albumDir + QStringLiteral("/.orrinda-save-"))));
    WriteJpeg(work, 40);
    // A user's file that merely starts like one stays.
    const QString lookalike = m_albumDir + QStringLiteral("/.orrinda-save-3fa92c1d");
    WriteJpeg(lookalike, 50);
    const QString own = m_albumDir + QStringLiteral("/.notes");
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    const QString outside
        = testsupport::MakeTempDir(QStringLiteral("outside")) + QStringLiteral("/outside.jpg");
    WriteJpeg(outside);
    const QString link = m_albumDir + QStringLiteral("/.orrinda-save-link");
    ASSERT_TRUE(QFile::link(outside, link));

    FolderData root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    const auto listed = items(m_root.FolderNo);
    EXPECT_EQ(listed.count(QStringLiteral("real.jpg")), 1u);
    EXPECT_EQ(listed.size(), 1u);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(FolderSyncTest, ExifSideFileDateSideTextAndProgressTexts)
{
    MessageRecorder recorder;
    WriteExifJpeg(m_albumDir + QStringLiteral("/camera.jpg"), "2006:07:08 09:10:11");
    WriteJpeg(m_albumDir + QStringLiteral("/plain.jpg"));
    ASSERT_TRUE(testsupport::WriteBytes(
        m_albumDir + QStringLiteral("/plain.jpg.txt"), QStringLiteral("海の写真").toUtf8()));
    RecordingRefresh progress;
    FolderData root = m_root;
    EXPECT_FALSE(CheckFolderChanges(&progress, root));

    auto all = items(m_root.FolderNo);
    ASSERT_EQ(all.size(), 2u);
    const ItemData camera = all.at(QStringLiteral("camera.jpg"));
    EXPECT_EQ(camera.ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
        QStringLiteral("2006:07:08 09:10:11"));
    const QString side = ExifSideFilePath(m_dbPath, camera.ItemNo);
    EXPECT_TRUE(QFile::exists(side));
    EXPECT_FALSE(QFile::exists(ExifSideFilePath(m_dbPath, all.at(QStringLiteral("plain.jpg")).ItemNo)));
    ItemTextData text;
    text.ItemNo = all.at(QStringLiteral("plain.jpg")).ItemNo;
    bool found = false;
    ASSERT_TRUE(db().GetItemText(text, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(text.Text, QStringLiteral("海の写真"));

    const QString prefix = QStringLiteral("検索中...\n") + m_albumDir;
    EXPECT_EQ(progress.texts.value(0), prefix);
    EXPECT_TRUE(progress.texts.contains(prefix + QStringLiteral("\nファイル確認")));
    EXPECT_TRUE(progress.texts.contains(prefix + QStringLiteral("\n削除ファイル確認")));
    EXPECT_TRUE(progress.texts.contains(prefix + QStringLiteral("/CAMERA.JPG\n確認中...")));
    EXPECT_TRUE(progress.texts.contains(prefix + QStringLiteral("/CAMERA.JPG\n追加中...")));

    // The side file deleted by hand comes back on the next check; a JPEG without
    // EXIF data gets none.
    ASSERT_TRUE(QFile::remove(side));
    root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_TRUE(QFile::exists(side));
    const QString plainSide = ExifSideFilePath(m_dbPath, all.at(QStringLiteral("plain.jpg")).ItemNo);
    EXPECT_FALSE(QFile::exists(plainSide));

    // The JPEG without EXIF data, once checked, is not read again while it stays
    // as it was; when it is rewritten with EXIF data, the next check reads it and
    // writes its side file.
    root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_FALSE(QFile::exists(plainSide));
    WriteExifJpeg(m_albumDir + QStringLiteral("/plain.jpg"), "2007:01:02 03:04:05");
    root = m_root;
    EXPECT_FALSE(CheckFolderChanges(nullptr, root));
    EXPECT_TRUE(QFile::exists(plainSide));

    // A cancel before anything is done stops the check.
    RecordingRefresh cancelling;
    cancelling.cancelAfter = 0;
    root = m_root;
    EXPECT_TRUE(CheckFolderChanges(&cancelling, root));
    EXPECT_TRUE(RefreshFolderTree(&cancelling, root));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(FolderSyncRules, RefreshableItemTypes)
{
    const std::pair<int, bool> cases[] = {{IT_OTHER, false}, {IT_STACK, false}, {IT_TEXT, true},
        {IT_WEB, true}, {IT_DOCUMENT, false}, {IT_PICTURE, true}, {IT_VIDEO, true}, {IT_SOUND, false},
        {IT_PDF, false}, {IT_ENCRYPTED_PICTURE, false}};
    for (const auto& [type, refreshable] : cases)
        EXPECT_EQ(IsRefreshableItemType(type), refreshable) << type;
}

// A check no longer wanted (a later selection) stops its scan of the disk and
// hands back nothing; the same scan wanted lists every new file.
TEST_F(FolderSyncTest, AScanNoLongerWantedStopsAndKeepsNothing)
{
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(picture.save(m_albumDir + QStringLiteral("/new%1.jpg").arg(i), "JPEG"));
    for (const bool superseded : {false, true}) {
        SCOPED_TRACE(superseded);
        FolderData node = m_root;
        FolderCheckPlan plan;
        ASSERT_EQ(PrepareFolderCheck(nullptr, node, &plan), FolderCheckStep::Next);
        const std::atomic<bool> stop{superseded};
        FolderCheckScan scan;
        const FolderCheckStep step = ScanFolderCheck(nullptr, plan, &scan, &stop);
        EXPECT_EQ(step, superseded ? FolderCheckStep::Stop : FolderCheckStep::Next);
        EXPECT_EQ(scan.added.size(), superseded ? 0 : 200);
        EXPECT_TRUE(scan.removed.empty());
    }
}
