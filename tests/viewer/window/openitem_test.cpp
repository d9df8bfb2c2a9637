// Opening items in the viewer: what each kind leaves in the records, the nine
// fields of the information pane and the canvas or the player, in view and edit
// mode; the encrypted picture's private copy and its failures.
#include "output/movieplayer/movieplayerwnd.h"
#include "shell/controls/contextmenuedit.h"
#include "shell/controls/numedit.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"
#include "support/orientation_fixture.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/info/viewerinfownd.h"
#include "viewer/strip/viewerthumbwnd.h"
#include "viewer/viewerfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <sys/stat.h>

using namespace viewertest;

namespace {

const QString kNoExif = QStringLiteral("Exif情報はありません。");
const QString kLoadFailed = QStringLiteral("画像の読み込みに失敗しました。");

class OpenItemTest : public ViewerAlbumTest
{
protected:
    void expectFields(CViewerWnd& v, const ItemData& item, bool exifExpected)
    {
        CViewerInfoWnd* info = v.Info();
        EXPECT_EQ(info->CreatorField()->text(), item.Creator);
        EXPECT_EQ(info->CommentField()->toPlainText(), item.Comment);
        const COleDateTime& t = item.ItemDateTime;
        const int parts[6]
            = {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(info->DateField(i)->GetValue(), parts[i]) << i;
        const QString exif = info->ExifField()->toPlainText();
        if (exifExpected) {
            EXPECT_NE(exif, kNoExif);
            EXPECT_TRUE(exif.contains(QStringLiteral("TX-1"))) << qPrintable(exif);
        } else {
            EXPECT_EQ(exif, kNoExif);
        }
        EXPECT_FALSE(info->AnyModified());
    }
};

// Every kind of item in both modes: the picture kinds load into the canvas with
// their format, the video goes to the player, other kinds show nothing and
// leave the records as they were.
TEST_F(OpenItemTest, EachKindInViewAndEditMode)
{
    testsupport::MessageRecorder messages;
    ItemData jpeg = importJpeg(QStringLiteral("shot.jpg"), 640, 480);
    jpeg.Creator = QStringLiteral("撮影者");
    jpeg.Comment = QStringLiteral("一行目\n二行目");
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_CREATOR | CdbDatabase::UPD_COMMENT, jpeg));
    const ItemData png = importPng(QStringLiteral("flat.png"), 300, 200, qRgb(0, 128, 255));
    const ItemData encrypted = importEncrypted(QStringLiteral("secret.jpg"), QStringLiteral("pw1"));
    const ItemData video
        = import(QStringLiteral("clip.mp4"), [](const QString& p) { return MakeVideo(p, "red", 1.0); });
    const ItemData text
        = addFileItem(QStringLiteral("report"), QStringLiteral("doc"), IT_DOCUMENT, "a document");
    const ItemData tiff
        = import(QStringLiteral("page.tif"), [](const QString& p) { return MakeTiff(p, 1, 120, 90); });
    // Three pictures made one stack.
    qint32 pages[3];
    for (int i = 0; i < 3; ++i)
        pages[i] = importPng(QStringLiteral("p%1.png").arg(i), 90, 60, qRgb(40 * i, 0, 0)).ItemNo;
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("pages");
    ASSERT_TRUE(db().MakeStack(pages, 3, stack)) << qPrintable(db().m_strError);
    ASSERT_EQ(record(stack.ItemNo).ItemType, IT_STACK);
    ItemData page2;
    ASSERT_TRUE(db().GetStackPage(stack.ItemNo, 2, page2));

    struct Case {
        ItemData item;
        QString password;
        bool picture; // shown on the canvas
        bool movie;
        bool exif;
        short format;
    };
    const Case cases[] = {
        {record(jpeg.ItemNo), {}, true, false, true, 101},
        {record(png.ItemNo), {}, true, false, false, 75},
        {record(encrypted.ItemNo), QStringLiteral("pw1"), true, false, true, 101},
        {record(tiff.ItemNo), {}, true, false, false,
            record(tiff.ItemNo).ItemType == IT_PICTURE ? short(3) : short(0)},
        {record(page2.ItemNo), {}, true, false, false, 75},
        {record(video.ItemNo), {}, false, true, false, 0},
    };
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("mode %1 %2").arg(mode).arg(c.item.Title).toStdString());
            CViewerWnd& v = viewer(mode);
            ASSERT_TRUE(open(v, c.item, c.password));
            EXPECT_EQ(v.CurrentItem().ItemNo, c.item.ItemNo);
            EXPECT_EQ(v.OpenedItemNo(), c.item.ItemNo);
            EXPECT_EQ(v.IsMovie(), c.movie);
            EXPECT_EQ(v.Canvas()->isVisible(), c.picture);
            EXPECT_EQ(v.Player()->isVisible(), c.movie);
            if (c.picture) {
                EXPECT_TRUE(v.Canvas()->HasPicture());
            }
            if (c.picture) {
                if (c.format == 3)
                    EXPECT_TRUE(IsTiffFamilyFormat(v.FileFormat())) << v.FileFormat();
                else
                    EXPECT_EQ(v.FileFormat(), c.format);
                EXPECT_FALSE(v.Canvas()->m_bReadOnly);
            }
            if (c.movie) {
                EXPECT_EQ(v.Player()->GetFileName(), c.item.Title + QStringLiteral(".mp4"));
            }
            expectFields(v, c.item, c.exif);
        }
    }
    EXPECT_EQ(messages.count(), 0u);

    // A stack and a document show nothing: the records stay those of the item
    // shown before.
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(png.ItemNo)));
    for (const ItemData& other : {record(stack.ItemNo), record(text.ItemNo)}) {
        ASSERT_TRUE(open(v, other));
        EXPECT_EQ(v.CurrentItem().ItemNo, png.ItemNo);
    }
    EXPECT_EQ(messages.count(), 0u);
}

// A file without write bits opens write-protected; the canvas then greys the
// tools that change the picture and keeps drag and zoom.
TEST_F(OpenItemTest, WriteProtection)
{
    const ItemData png = importPng(QStringLiteral("locked.png"), 200, 100, qRgb(10, 20, 30));
    const QString path = m_albumDir + u'/' + png.Title + u'.' + png.Ext;
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(png.ItemNo)));
    EXPECT_TRUE(v.Canvas()->m_bReadOnly);
    EXPECT_FALSE(v.Canvas()->OnUpdateToolCommand(3015).enabled); // trimming
    EXPECT_FALSE(v.Canvas()->OnUpdateToolCommand(3067).enabled); // freehand
    EXPECT_TRUE(v.Canvas()->OnUpdateToolCommand(3010).enabled); // drag
    EXPECT_TRUE(v.Canvas()->OnUpdateToolCommand(3014).enabled); // zoom
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(open(v, record(importPng(QStringLiteral("free.png"), 20, 20, 0).ItemNo)));
    EXPECT_FALSE(v.Canvas()->m_bReadOnly);
}

// The right password shows the picture through a copy in a private folder; the
// copy goes with the next opening, with the end of viewer mode and with the
// window.
TEST_F(OpenItemTest, EncryptedPictureThroughAPrivateCopy)
{
    testsupport::MessageRecorder messages;
    const ItemData secret = importEncrypted(QStringLiteral("secret.jpg"), QStringLiteral("right"));
    const ItemData plain = importPng(QStringLiteral("plain.png"), 50, 50, qRgb(255, 0, 0));

    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(secret.ItemNo), QStringLiteral("right")));
    EXPECT_TRUE(v.Canvas()->HasPicture());
    EXPECT_EQ(messages.count(), 0u);
    const QString copy = v.DecryptedPath();
    const QString folder = v.DecryptFolder();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("v_decrypt.jpg"));
    EXPECT_TRUE(copy.startsWith(g_DesktopManager.GetTmpDir() + u'/'));
    struct stat st {
    };
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(v.HasPassword());

    // The next opening takes the copy and the password away.
    ASSERT_TRUE(open(v, record(plain.ItemNo)));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(v.HasPassword());

    // Leaving viewer mode does too, and so does the window's end.
    ASSERT_TRUE(open(v, record(secret.ItemNo), QStringLiteral("right")));
    const QString second = v.DecryptedPath();
    ASSERT_TRUE(QFileInfo::exists(second));
    v.LeaveViewerMode();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(v.HasPassword());
    ASSERT_TRUE(open(v, record(secret.ItemNo), QStringLiteral("right")));
    const QString third = v.DecryptedPath();
    ASSERT_TRUE(QFileInfo::exists(third));
    m_viewer.reset();
    EXPECT_FALSE(QFileInfo::exists(third));
}

// A wrong or empty password is a load failure, whatever decrypted file of
// another picture lies in the work folder: nothing stale is shown.
TEST_F(OpenItemTest, WrongPasswordNeverShowsAStaleCopy)
{
    const ItemData secret = importEncrypted(QStringLiteral("secret.jpg"), QStringLiteral("right"));
    // Another picture's decrypted copy where the old program kept its one.
    QImage other(64, 64, QImage::Format_RGB32);
    other.fill(Qt::green);
    ASSERT_TRUE(other.save(g_DesktopManager.GetTmpDir() + QStringLiteral("/v_decrypt.jpg"), "JPEG"));

    for (const QString& password : {QStringLiteral("wrong"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        testsupport::MessageRecorder messages;
        for (int mode : {0, 1}) {
            CViewerWnd& v = viewer(mode);
            ASSERT_TRUE(open(v, record(secret.ItemNo), password));
            EXPECT_FALSE(v.Canvas()->HasPicture());
            EXPECT_EQ(v.CurrentItem().ItemNo, secret.ItemNo);
            EXPECT_FALSE(QFileInfo::exists(v.DecryptedPath()));
        }
        ASSERT_EQ(messages.count(), 2u);
        EXPECT_EQ(messages.lastText(), kLoadFailed);
    }
}

// A picture stored turned or mirrored with an Exif Orientation tag opens upright
// in both modes, for each of the eight tags, and its file is left as it is.
TEST_F(OpenItemTest, EveryOrientationOpensUpright)
{
    testsupport::MessageRecorder messages;
    for (const int mode : {0, 1}) {
        for (int tag = 1; tag <= 8; ++tag) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " tag " << tag);
            const ItemData item = import(QStringLiteral("o%1%2.jpg").arg(mode).arg(tag),
                [&](const QString& p) { return orientationtest::MakeOrientedJpeg(p, tag, tag % 2 == 0); });
            CViewerWnd& v = viewer(mode);
            ASSERT_TRUE(open(v, record(item.ItemNo)));
            const QImage shown = imagingtest::Pixels(v.Canvas()->Picture());
            EXPECT_EQ(shown.size(), QSize(96, 64));
            EXPECT_EQ(orientationtest::QuadrantsShown(shown), orientationtest::kUpright);
            // What the window draws: the canvas's own pixels.
            const QImage drawn = v.Canvas()->Picture().View().GetWindow()->grab().toImage();
            const QRectF at = v.Canvas()->Picture().View().DisplayRect();
            EXPECT_NEAR(at.width() / at.height(), 1.5, 0.05);
            EXPECT_EQ(orientationtest::QuadrantsShown(drawn, at.toRect()), orientationtest::kUpright);
            EXPECT_EQ(
                orientationtest::OrientationTagOf(m_albumDir + u'/' + item.Title + u'.' + item.Ext), tag);
        }
    }
    EXPECT_EQ(messages.count(), 0u) << qPrintable(messages.lastText());
}

// A message posted twice for the same item opens it once; a gone item is left
// alone.
TEST_F(OpenItemTest, OpeningByNumber)
{
    testsupport::MessageRecorder messages;
    const ItemData a = importPng(QStringLiteral("a.png"), 40, 40, qRgb(1, 2, 3));
    const ItemData b = importPng(QStringLiteral("b.png"), 40, 40, qRgb(4, 5, 6));
    CViewerWnd& v = viewer(0);
    ASSERT_TRUE(open(v, record(a.ItemNo)));
    v.OpenItemByNumber(b.ItemNo, IT_PICTURE);
    EXPECT_EQ(v.CurrentItem().ItemNo, b.ItemNo);
    const qint32 handle = v.Canvas()->Picture().PictureHandle();
    v.OpenItemByNumber(b.ItemNo, IT_PICTURE);
    EXPECT_EQ(v.Canvas()->Picture().PictureHandle(), handle);
    ASSERT_TRUE(QFile::remove(m_albumDir + u'/' + a.Title + u'.' + a.Ext));
    v.OpenItemByNumber(a.ItemNo, IT_PICTURE);
    EXPECT_EQ(v.CurrentItem().ItemNo, b.ItemNo);
    EXPECT_EQ(messages.count(), 0u);
}

} // namespace

namespace {

// View mode draws the item's stored annotations into the picture it shows; edit
// mode keeps the picture as stored and holds the annotations as records.
TEST_F(OpenItemTest, ViewModeBurnsInTheAnnotations)
{
    const ItemData png = importPng(QStringLiteral("noted.png"), 200, 100, qRgb(255, 255, 255));
    AnnotationData fill;
    fill.Kind = AnnRedact;
    fill.Left = 20;
    fill.Top = 10;
    fill.Right = 80;
    fill.Bottom = 60;
    fill.Color = 0x0000FF; // red
    ItemAnnotations rows;
    rows.ItemNo = png.ItemNo;
    rows.Lines << QString();
    ASSERT_TRUE(FormatAnnotationText(fill, rows.Lines[0]));
    ASSERT_TRUE(db().AddAnnotations(rows));

    CViewerWnd& view = viewer(0);
    ASSERT_TRUE(open(view, record(png.ItemNo)));
    QTest::qWait(20);
    const QImage shown = imagingtest::Pixels(view.Canvas()->Picture());
    ASSERT_EQ(shown.size(), QSize(200, 100)); // small enough: never enlarged
    EXPECT_EQ(shown.pixel(50, 30), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(150, 80), qRgb(255, 255, 255));

    CViewerWnd& edit = viewer(1);
    ASSERT_TRUE(open(edit, record(png.ItemNo)));
    EXPECT_EQ(imagingtest::Pixels(edit.Canvas()->Picture()).pixel(50, 30), qRgb(255, 255, 255));
    ASSERT_EQ(edit.Canvas()->AnnotationEditor().Annotations().size(), 1u);
    const AnnotationData held = edit.Canvas()->AnnotationEditor().Annotations()[0];
    EXPECT_EQ(held.Kind, fill.Kind);
    EXPECT_EQ(QRect(QPoint(held.Left, held.Top), QPoint(held.Right, held.Bottom)),
        QRect(QPoint(20, 10), QPoint(80, 60)));
    EXPECT_EQ(held.Color, fill.Color);
}

} // namespace

namespace {

// The text pane's Edit commands: paste is off in every field (all read-only),
// copy comes on with a selection; nothing is handled without a focused field.
TEST_F(OpenItemTest, InfoPaneEditCommands)
{
    ItemData jpeg = importJpeg(QStringLiteral("shot.jpg"));
    jpeg.Creator = QStringLiteral("撮影者");
    jpeg.Comment = QStringLiteral("海辺で");
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_CREATOR | CdbDatabase::UPD_COMMENT, jpeg));
    CViewerWnd& v = viewer(0);
    v.SetPaneModeImageText();
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(open(v, record(jpeg.ItemNo)));
    CViewerInfoWnd* info = v.Info();
    ASSERT_TRUE(info->isVisible());
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    EXPECT_FALSE(info->OnUpdateEditCommand(3042).handled);
    for (QWidget* field : std::initializer_list<QWidget*>{
             info->CreatorField(), info->CommentField(), info->DateField(0), info->ExifField()}) {
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return info->HasEditFocus(); }, 60000));
        EXPECT_TRUE(v.InfoHasEditFocus());
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        EXPECT_FALSE(info->OnUpdateEditCommand(3043).enabled);
        info->OnEditCommand(3045); // select all
        const auto copy = info->OnUpdateEditCommand(3042);
        EXPECT_TRUE(copy.handled);
        EXPECT_TRUE(copy.enabled) << field->metaObject()->className();
        info->OnEditCommand(3042);
        EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
    }
    EXPECT_EQ(QApplication::clipboard()->text(), info->ExifField()->toPlainText());
}

} // namespace

namespace {

// A picture larger than the screen is shown in view mode as a copy reduced to
// it, the annotations drawn into that copy where they lie on the picture; the
// picture as loaded stays whole and is let go of when viewer mode ends.
TEST_F(OpenItemTest, ViewModeReducesFirstAndDrawsTheAnnotationsAtItsScale)
{
    const ItemData png = importPng(QStringLiteral("wide.png"), 3200, 1600, qRgb(255, 255, 255));
    AnnotationData fill;
    fill.Kind = AnnRedact;
    fill.Left = 800;
    fill.Top = 400;
    fill.Right = 2400;
    fill.Bottom = 1200;
    fill.Color = 0x0000FF; // red
    ItemAnnotations rows;
    rows.ItemNo = png.ItemNo;
    rows.Lines << QString();
    ASSERT_TRUE(FormatAnnotationText(fill, rows.Lines[0]));
    ASSERT_TRUE(db().AddAnnotations(rows));

    CViewerWnd& view = viewer(0);
    ASSERT_TRUE(open(view, record(png.ItemNo)));
    QTest::qWait(20);
    CImageCanvas* canvas = view.Canvas();
    const QImage shown = imagingtest::Pixels(canvas->Picture());
    ASSERT_LT(shown.width(), 1600);
    ASSERT_NEAR(shown.width(), 2 * shown.height(), 1);
    EXPECT_EQ(canvas->StatusText(CImageCanvas::PANE_SIZE), QStringLiteral("3200 x 1600"));
    // The red area is the middle quarter of the copy, wherever its scale put it.
    const int w = shown.width(), h = shown.height();
    EXPECT_EQ(shown.pixel(w / 2, h / 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(w / 4 + 2, h / 4 + 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(3 * w / 4 - 3, 3 * h / 4 - 3), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(w / 4 - 3, h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(w / 2, 3 * h / 4 + 2), qRgb(255, 255, 255));
    EXPECT_EQ(canvas->Picture().PictureBits(), 24);

    view.LeaveViewerMode();
    EXPECT_FALSE(canvas->HasPicture());
    EXPECT_EQ(canvas->UndoPicture().PictureHandle(), 0);
    // The same item opens again.
    ASSERT_TRUE(open(view, record(png.ItemNo)));
    EXPECT_TRUE(canvas->HasPicture());
    EXPECT_EQ(imagingtest::Pixels(canvas->Picture()), shown);
}

} // namespace
