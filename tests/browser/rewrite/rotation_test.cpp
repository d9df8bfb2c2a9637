// Turning pictures (operation codes 30 to 32), the thumbnail refresh (34), the
// hidden format conversion (35) and the hidden item details (29).
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/listpane/datalistctrl.h"
#include "pipeline/dialogs/dlgfileconvert.h"
#include "platform/imaging/leadex.h"
#include "shell/dialogs/dlgdebuginfo.h"
#include "shell/mainframe/commandids.h"
#include "store/exif/exifxml.h"
#include "store/sidefiles/sidefiles.h"
#include "support/exif_fixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so two unreadable
// files would compare equal.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the sides from the file's header information, not from a decoded picture. A failed read
// gives the default QSize of -1 x -1, which equals none of the sizes expected here, so the
// comparison fails instead of passing by chance.
QSize FileSize(const QString& path)
{
    CLead info;
    if (info.Info().ReadFileInfo(path, 0, 0) != 0)
        return {};
    return QSize(int(info.Info().InfoWidth()), int(info.Info().InfoHeight()));
}

// The EXIF orientation of a file: 0 when it has none.
int Orientation(const QString& path)
{
    // Exiv2 reports an unreadable file by throwing. The -1 keeps that case apart from 0, so a
    // damaged file is not taken for one without the tag.
    try {
        auto img = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        img->readMetadata();
        const auto it = img->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        return it == img->exifData().end() ? 0 : int(it->toLong());
    } catch (const std::exception&) {
        return -1;
    }
}

// A picture's thumbnail row made of one colour, so that a turned row (same
// colour, sides swapped) tells itself apart from one made from the file.
ThumbData SolidThumb(qint32 itemNo, int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    ThumbData t;
    t.ItemNo = itemNo;
    // Newer than the file, so that no view takes it for stale and makes another.
    t.ThumbDateTime = COleDateTime(QDateTime::currentDateTime().addDays(1));
    t.ThumbSizeX = w;
    t.ThumbSizeY = h;
    QBuffer buffer(&t.ThumbData);
    buffer.open(QIODevice::WriteOnly);
    // PNG loses nothing, so the colour can later be compared exactly; a lossy format would need a
    // tolerance.
    img.save(&buffer, "PNG");
    return t;
}

// Drives the pane's commands and then reads the results from where they are stored: the file on
// disk, the item's row and the thumbnail's row. Items are named by their number and turned into a
// list index only when needed.
class RotationTest : public FolderDisplayTest
{
protected:
    void SelectOnly(qint32 itemNo)
    {
        const int index = IndexOf(itemNo);
        // A failed ASSERT leaves this helper only; the calling test runs on with the old
        // selection.
        ASSERT_GE(index, 0);
        pane().ShowItem(index, true);
        Settle();
    }
    // Turns whatever is selected at that moment, so the selection must be made first. Settle comes
    // before the caller looks at files or rows.
    void Rotate(int id)
    {
        pane().RunItemCommand(id, 0);
        Settle();
    }
    // Holds only for items directly in the album's folder. The extension comes from the record,
    // not from the file's contents, so the path still fits after the contents have changed format.
    QString FileOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    // Reads the row afresh from the database by its number, so it shows what was stored, not what
    // the shown list holds.
    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    void SetThumb(const ThumbData& t) { g_DesktopManager.StoreThumbnail(&db(), t); }
    // Bytes that cannot be decoded leave a null image of size 0 x 0, which the callers' size
    // checks catch.
    QImage ThumbImage(qint32 itemNo)
    {
        QImage img;
        img.loadFromData(ThumbRow(itemNo).ThumbData);
        return img;
    }
};

TEST_F(RotationTest, ACameraPictureTurnsWithEverythingThatDependsOnIt)
{
    const QString source = m_sources + QStringLiteral("/camera.jpg");
    exiftest::ExifFields fields;
    fields.extra.push_back({"Exif.Image.Orientation", "6"});
    fields.thumbnail = QImage(160, 80, QImage::Format_RGB32);
    fields.thumbnail.fill(Qt::gray);
    ASSERT_TRUE(exiftest::MakeJpeg(source, 240, 120, fields));
    ItemData item = Import(source);
    ASSERT_GT(item.ItemNo, 0);
    const QString file = FileOf(item);
    const QByteArray original = Bytes(file);
    QImage before;
    // QImage does not apply the orientation tag by default, so this holds the stored rows, 240 x
    // 120, and not the upright portrait.
    ASSERT_TRUE(before.load(file));

    // Values that the turn must drop: blur analysis and the similarity features.
    item.TebureLen = 3.5f;
    item.TebureAngle = 10.0f;
    item.PinbokeRadius = 2.0f;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
    // The feature file's contents do not matter here; the test only looks at whether the file is
    // still there after the turn.
    const QString feature = FeatureFilePath(m_dbPath, item.ItemNo);
    ASSERT_TRUE(QDir().mkpath(FeatureFolderOf(m_dbPath)));
    {
        QFile f(feature);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("features");
    }
    const QString side = ExifSideFilePath(m_dbPath, item.ItemNo);
    ASSERT_TRUE(QFileInfo::exists(side)) << "the import wrote the EXIF side file";
    // The picture is shown upright by its tag, a portrait: so is its thumbnail.
    SetThumb(SolidThumb(item.ItemNo, 80, 160, Qt::green));

    Show(m_root);
    SelectOnly(item.ItemNo);
    // The spy is set up after Show, so the reset that fills the list is not counted, only one
    // caused by the turn.
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    Rotate(cmd::CellRotateRight); // right, 90 degrees
    // The shown entry takes the turned item's row; the folder is not read again.
    EXPECT_EQ(reloads.count(), 0);
    // This is the entry in the shown list; the row in the database is checked separately further
    // down. Both must have been reset to -1.
    EXPECT_EQ(g_ItemArray.GetAt(IndexOf(item.ItemNo))->Item.TebureLen, -1.0f);

    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // The stored rows are shown turned a quarter clockwise (tag 6): the user saw
    // a 120 x 240 portrait, and turned right it is a 240 x 120 landscape, the
    // stored rows turned half round, with the tag saying "as stored".
    EXPECT_EQ(FileSize(file), QSize(240, 120));
    // A missing tag and the value 1 both make a viewer show the rows as they are stored, so either
    // is accepted.
    const int orientation = Orientation(file);
    EXPECT_TRUE(orientation == 0 || orientation == 1) << orientation;
    QImage after;
    ASSERT_TRUE(after.load(file));
    // One quarter turn stands for what the tag 6 already showed, the other for the command.
    // Together they make a half turn, so the sides stay 240 x 120.
    const QImage expected = before.transformed(QTransform().rotate(90)).transformed(QTransform().rotate(90));
    ASSERT_EQ(after.size(), expected.size());
    // One point near each corner tells a half turn from no turn: (5, 5) must now show what was at
    // (234, 114). The tolerance of 30 over red and green allows for the loss of saving as JPEG
    // again.
    for (const QPoint p : {QPoint(5, 5), QPoint(230, 5), QPoint(5, 110), QPoint(230, 110)}) {
        const QColor a = after.pixelColor(p), e = expected.pixelColor(p);
        EXPECT_LE(std::abs(a.red() - e.red()) + std::abs(a.green() - e.green()), 30) << p.x() << "," << p.y();
    }
    // Comments kept: the camera's make is still in the file.
    CLeadEx reader;
    EXPECT_EQ(reader.ReadComment(file, 0, 5).toString(), QStringLiteral("Tavrenco"));

    ExifXmlDocument doc;
    ASSERT_EQ(doc.ReadExifXML(side), 0);
    QString width, height;
    doc.GetStrExifData(kExifTagWidth, &width);
    doc.GetStrExifData(kExifTagHeight, &height);
    // The values are compared as numbers, so the way the side file writes them does not matter.
    // Text that is no number gives 0 and fails.
    EXPECT_EQ(width.toDouble(), 240.0);
    EXPECT_EQ(height.toDouble(), 120.0);

    QString kept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
    EXPECT_EQ(Bytes(kept), original);
    EXPECT_FALSE(QFileInfo::exists(feature));
    const ItemData row = Row(item.ItemNo);
    EXPECT_EQ(row.TebureLen, -1.0f);
    EXPECT_EQ(row.TebureAngle, -1.0f);
    EXPECT_EQ(row.PinbokeRadius, -1.0f);

    // The stored thumbnail was turned in place (no annotations).
    const ThumbData thumb = ThumbRow(item.ItemNo);
    // The planted row was 80 x 160, so a quarter turn makes it 160 x 80. The green centre shows
    // that the row itself was turned, as the picture in the file is not that colour.
    EXPECT_EQ(thumb.ThumbSizeX, 160);
    EXPECT_EQ(thumb.ThumbSizeY, 80);
    const QImage small = ThumbImage(item.ItemNo);
    EXPECT_EQ(small.size(), QSize(160, 80));
    EXPECT_EQ(small.pixelColor(80, 40), QColor(Qt::green));
    COleDateTime fileTime;
    ASSERT_TRUE(GetFileWriteTime(file, &fileTime));
    // The planted row was dated a day ahead. A date within a second of the file's write time shows
    // that the turn stamped the row anew, so it matches the rewritten file.
    EXPECT_LE(std::abs(thumb.ThumbDateTime.ToQDateTime().secsTo(fileTime.ToQDateTime())), 1);

    // A second turn keeps the first version as it was.
    SelectOnly(item.ItemNo);
    Rotate(cmd::CellRotateLeft); // left
    EXPECT_EQ(FileSize(file), QSize(120, 240));
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, item.ItemNo, &kept));
    // The kept file must still be the one from before the first turn, not the 240 x 120 version
    // that the second turn replaced. The single entry in the folder shows that no further copy was
    // added.
    EXPECT_EQ(Bytes(kept), original);
    EXPECT_EQ(QDir(OriginalFolderOf(m_dbPath)).entryList(QDir::Files).size(), 1);
}

// The cell's pixel-size caption tells the turned picture's sides at once, not
// those read before the turn.
TEST_F(RotationTest, TheCellsSizeCaptionFollowsTheTurn)
{
    const ItemData item = Import(Picture(QStringLiteral("wide.jpg"), 200, 100));
    ASSERT_GT(item.ItemNo, 0);
    Show(m_root);
    // Looks the cell up at each call and keeps no pointer, so it stays valid if the cells are
    // rebuilt while waiting. Without a cell it gives an empty text, which lets the wait go on.
    auto sizeText = [&] {
        const CThumbCell* cell = thumbs().Cell(IndexOf(item.ItemNo));
        return cell ? cell->SizeText() : QString();
    };
    // The old caption has to be there before the turn; otherwise the later wait could not tell an
    // updated caption from one filled in for the first time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeText() == QStringLiteral("200 × 100"); }, 60000))
        << qPrintable(sizeText());
    SelectOnly(item.ItemNo);
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    Rotate(cmd::CellRotateRight);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_EQ(FileSize(FileOf(item)), QSize(100, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sizeText() == QStringLiteral("100 × 200"); }, 60000))
        << qPrintable(sizeText());
    EXPECT_EQ(reloads.count(), 0) << "the folder is not read again";
}

// The preview menu's turns and export run the rows of the main menu's
// commands, on the item the menu was opened for; the selection stays as it is.
TEST_F(RotationTest, ThePreviewMenusTurnTurnsItsItemNotTheSelection)
{
    const ItemData shown = Import(Picture(QStringLiteral("shown.jpg"), 200, 100));
    const ItemData selected = Import(Picture(QStringLiteral("selected.jpg"), 200, 100));
    ASSERT_GT(shown.ItemNo, 0);
    ASSERT_GT(selected.ItemNo, 0);
    Show(m_root);
    SelectOnly(selected.ItemNo);
    // Both ids must lead to the same command row, so that a change to a main menu command reaches
    // the preview menu too.
    for (const int id :
        {cmd::PreviewRotateLeft, cmd::PreviewRotateRight, cmd::PreviewRotate180, cmd::PreviewExport})
        EXPECT_EQ(ItemCommandRowOfId(id),
            ItemCommandRowOfId(id == cmd::PreviewRotateLeft ? cmd::RotateLeft
                    : id == cmd::PreviewRotateRight         ? cmd::RotateRight
                    : id == cmd::PreviewRotate180           ? cmd::Rotate180
                                                            : cmd::Export))
            << id;

    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    // The item is given by its index while another one is selected, so a turn that went by the
    // selection would change the wrong file.
    m_view->RunPreviewCommand(cmd::PreviewRotateRight, IndexOf(shown.ItemNo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileSize(FileOf(shown)) == QSize(100, 200); }, 60000))
        << qPrintable(m_boxes.lastText());
    Settle();
    EXPECT_EQ(FileSize(FileOf(selected)), QSize(200, 100)) << "the selection is not turned";
    EXPECT_EQ(pane().SelectedIndices(), std::vector<int>{IndexOf(selected.ItemNo)});
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(reloads.count(), 0) << "the folder is not read again";
}

TEST_F(RotationTest, ARefusedOrFailedTurnLeavesTheFileAsItWas)
{
    const ItemData locked = Import(Picture(QStringLiteral("locked.jpg"), 200, 100));
    const ItemData other = Import(Picture(QStringLiteral("other.jpg"), 200, 100));
    SetThumb(SolidThumb(locked.ItemNo, 100, 50, Qt::red));
    const QString lockedFile = FileOf(locked);
    const QByteArray lockedBytes = Bytes(lockedFile);
    ASSERT_TRUE(QFile::setPermissions(lockedFile, QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray lockedThumb = ThumbRow(locked.ItemNo).ThumbData;

    Show(m_root);
    QueueItemCommand(pane(), itemcmd::SelectAll, 0);
    Settle();
    Rotate(cmd::CellRotate180); // 180 degrees
    // Two pictures are selected but only one message may appear: the refused one is reported and
    // the other goes through without a box.
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("ファイル locked.jpg は書込み禁止になっていますので、回転できません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("回転"));
    EXPECT_EQ(Bytes(lockedFile), lockedBytes);
    EXPECT_EQ(ThumbRow(locked.ItemNo).ThumbData, lockedThumb);
    EXPECT_NE(Bytes(FileOf(other)), QByteArray()) << "the other picture was still turned";
    QString kept;
    // A first version is kept for the picture that was turned and none for the locked one, so the
    // refusal comes before anything is copied.
    EXPECT_TRUE(FindOriginalFileIn(m_dbPath, other.ItemNo, &kept));
    EXPECT_FALSE(FindOriginalFileIn(m_dbPath, locked.ItemNo, &kept));

    // A save that fails (here: the file size limit of the process, which binds
    // root too) leaves the file byte for byte and says so. The first version is
    // kept already, so nothing else is written before the save.
    const QString otherFile = FileOf(other);
    const QByteArray otherBytes = Bytes(otherFile);
    SelectOnly(other.ItemNo);
    m_boxes.clear();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // Called directly and not through Rotate, so that no Settle runs other work, such as database
    // writes, under the tiny limit.
    itemcmd::RotateItems(pane(), 90, -1);
    // The limit goes back before the signal handler does; in the other order a write in between
    // could end the process.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);
    Settle();
    ASSERT_GE(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.messages().front().text, QStringLiteral("ファイル other.jpg を回転できませんでした。"));
    EXPECT_EQ(Bytes(otherFile), otherBytes);
    // The names start with a dot, so QDir lists them only with the Hidden flag. Without it the
    // list would be empty even if a temporary file had been left behind.
    EXPECT_TRUE(QDir(m_albumDir)
                    .entryList(QStringList{QStringLiteral(".orrinda-save-*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
}

TEST_F(RotationTest, AnAnnotatedPicturesThumbnailIsMadeFromTheFileAndListModeDoesNothing)
{
    const ItemData plain = Import(Picture(QStringLiteral("plain.jpg"), 200, 100));
    const ItemData marked = Import(Picture(QStringLiteral("marked.jpg"), 200, 100));
    // Both pictures start with the same green 100 x 50 row, so the annotation is the only planted
    // difference between them.
    SetThumb(SolidThumb(plain.ItemNo, 100, 50, Qt::green));
    SetThumb(SolidThumb(marked.ItemNo, 100, 50, Qt::green));
    ItemAnnotations rows;
    rows.ItemNo = marked.ItemNo;
    rows.Lines << QStringLiteral("a stored annotation");
    ASSERT_TRUE(db().AddAnnotations(rows));

    // In the list display mode nothing is turned.
    Show(m_root);
    pane().Modes().ChangeDisplayMode(DM_LIST);
    Settle();
    const QByteArray before = Bytes(FileOf(plain));
    pane().ListCtrl()->SelectAll();
    Rotate(cmd::CellRotateRight);
    EXPECT_EQ(Bytes(FileOf(plain)), before);
    EXPECT_EQ(ThumbRow(plain.ItemNo).ThumbSizeX, 100);

    pane().Modes().ChangeDisplayMode(DM_MEDIUM);
    Settle();
    QueueItemCommand(pane(), itemcmd::SelectAll, 0);
    Settle();
    Rotate(cmd::CellRotateRight);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    const QImage turned = ThumbImage(plain.ItemNo);
    // The plain picture's row is the planted one turned: 100 x 50 has become 50 x 100 and is still
    // exactly green.
    EXPECT_EQ(turned.size(), QSize(50, 100));
    EXPECT_EQ(turned.pixelColor(25, 50), QColor(Qt::green));
    const QImage remade = ThumbImage(marked.ItemNo);
    // The marked picture's file went from 200 x 100 to 100 x 200, so a thumbnail made from it is
    // higher than wide. Its centre shows the picture and not the planted green.
    EXPECT_GT(remade.height(), remade.width()) << "made from the turned file";
    EXPECT_NE(remade.pixelColor(remade.width() / 2, remade.height() / 2), QColor(Qt::green));
}

TEST_F(RotationTest, TheThumbnailRefreshRemakesTheSelectedRowsAndKeepsTheSelection)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg"), 200, 100, Qt::blue));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg"), 200, 100, Qt::blue));
    const ItemData c = Import(Picture(QStringLiteral("c.jpg"), 200, 100, Qt::blue));
    for (const ItemData& item : {a, b, c})
        SetThumb(SolidThumb(item.ItemNo, 30, 30, Qt::yellow));
    Show(m_root);
    pane().ShowItem(IndexOf(a.ItemNo), true);
    // Adds the third cell to the selection, leaving the second one out as the control.
    thumbs().Cell(IndexOf(c.ItemNo))->SetSelected(true);
    Settle();

    pane().RunItemCommand(cmd::RefreshThumbnail, 0);
    Settle();
    for (const ItemData& item : {a, c}) {
        const QImage img = ThumbImage(item.ItemNo);
        // The planted rows are square, so a width above the height can only come from the 200 x
        // 100 file.
        EXPECT_GT(img.width(), img.height()) << item.Title.toStdString();
        EXPECT_NE(img.pixelColor(img.width() / 4, img.height() * 3 / 4), QColor(Qt::yellow));
    }
    EXPECT_EQ(ThumbImage(b.ItemNo).size(), QSize(30, 30)) << "not selected";
    std::vector<qint32> selected;
    for (int i : pane().SelectedIndices())
        selected.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
    // Sorted, so the order in which the pane reports its selection does not matter. The expected
    // list relies on c, imported after a, having the higher number.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<qint32>{a.ItemNo, c.ItemNo}));
}

TEST_F(RotationTest, TheHiddenConversionRewritesTheFileAndTheDetailsShowTheNumbers)
{
    const ItemData item = Import(Picture(QStringLiteral("pic.jpg"), 120, 80));
    Show(m_root);
    const int index = IndexOf(item.ItemNo);

    QString shownFormat;
    // The dialog is modal, so its answer must be queued before the command is run; the timer then
    // fires inside the dialog's own event loop.
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<CDlgFileConvert*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* format = dlg->GetDlgItem<QComboBox>(IDC_COMBO_CONVERT_FORMAT);
        shownFormat = format->currentText();
        format->setCurrentIndex(format->findData(6)); // Windows BMP
        dlg->OnOK();
    });
    // This test selects nothing itself; the item is given by its index.
    pane().RunItemCommand(cmd::CellConvertFormat, index);
    Settle();
    EXPECT_FALSE(shownFormat.isEmpty());
    // A BMP file begins with the letters BM. The contents have changed format while the name still
    // ends in jpg, which is why FileOf finds the file.
    EXPECT_TRUE(Bytes(FileOf(item)).startsWith("BM"));
    EXPECT_EQ(FileSize(FileOf(item)), QSize(120, 80));
    EXPECT_EQ(Row(item.ItemNo).Ext, QStringLiteral("jpg")) << "the record stays";

    QStringList texts;
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<CDlgDebugInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        texts << dlg->m_strItemNo << dlg->m_strItemType << dlg->m_strFolderNo;
        // Closes the dialog so that the command can return; the texts are copied out first.
        dlg->EndDialog(IDOK);
    });
    pane().RunItemCommand(cmd::CellDebugDetails, index);
    Settle();
    EXPECT_EQ(texts,
        (QStringList{QString::number(item.ItemNo), QStringLiteral("5"), QString::number(m_root.FolderNo)}));
}

} // namespace
