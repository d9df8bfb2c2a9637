// Saving the viewer's edits on a generated album: what reaches the picture file,
// its kept first version, the annotations, the thumbnail and the shown items;
// the confirmation and save-as dialogs driven through their buttons; encrypted
// pictures; the standby-image maker's new items.
#include "correction/dialogs/dlgsaveas.h"
#include "correction/dialogs/dlgsaveconfirm.h"
#include "correction/originals/firstversionrestore.h"
#include "pipeline/crypto/encryptfile.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/itemptrarray.h"
#include "store/records/siderows.h"
#include "store/sidefiles/sidefiles.h"
#include "support/hostilerows.h"
#include "viewer/annotation/annedit.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/dialogs/dlgtrimming.h"
#include "viewer/save/viewereditsave.h"
#include "viewer/viewerfixture.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace viewertest;

namespace {

AnnotationData FillAnnotation(int left, int top, int right, int bottom, int colour)
{
    AnnotationData a;
    a.Kind = 2;
    a.Left = left;
    a.Top = top;
    a.Right = right;
    a.Bottom = bottom;
    a.Color = quint32(colour);
    return a;
}

class SaveEditsTest : public ViewerAlbumTest
{
protected:
    void SetUp() override
    {
        ViewerAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        MainFrame().Settings().KankyoViewerConfirm = 0;
        MainFrame().Settings().KankyoEditOriginal = 1;
    }

    QString pathOf(const ItemData& item) const { return m_albumDir + u'/' + item.Title + u'.' + item.Ext; }
    QString keptOf(const ItemData& item) const
    {
        QString kept;
        return FindOriginalFile(item.ItemNo, &kept) ? kept : QString();
    }
    QByteArray thumbOf(qint32 itemNo)
    {
        ThumbData t;
        t.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbnail(t, found));
        return found ? t.ThumbData : QByteArray();
    }
    QStringList annotationsOf(qint32 itemNo)
    {
        ItemAnnotations rows;
        rows.ItemNo = itemNo;
        EXPECT_TRUE(db().GetAnnotations(rows));
        return rows.Lines;
    }
    // The folder's items as the browser would show them.
    void showFolder(const std::vector<ItemData>& items)
    {
        g_ItemArray.RemoveAll();
        for (const ItemData& item : items) {
            auto e = std::make_unique<ItemEntry>();
            e->Item = record(item.ItemNo);
            (void)g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(e));
        }
    }
    // The picture of the canvas changed as an edit would change it.
    static void invert(CViewerWnd& v)
    {
        ASSERT_EQ(v.Canvas()->Picture().InvertColors(), 0);
        v.Canvas()->m_bModified = true;
    }
    static void addAnnotation(CViewerWnd& v, const AnnotationData& a)
    {
        std::vector<AnnotationData> all = v.Canvas()->AnnotationEditor().Annotations();
        all.push_back(a);
        v.Canvas()->AnnotationEditor().DestroyAnnotations();
        v.Canvas()->AnnotationEditor().SetAnnotations(all);
        v.Canvas()->AnnotationEditor().CreateAnnotationWindows();
        v.Canvas()->m_bAnnModified = true;
    }
};

// An annotation alone rewrites the annotations and the thumbnail; the file is
// not touched and no first version is kept.
TEST_F(SaveEditsTest, AnnotationOnlyChangeLeavesTheFile)
{
    const ItemData item = importPng(QStringLiteral("flat.png"), 200, 150, qRgb(0, 128, 255));
    const QByteArray bytes = testsupport::ReadBytes(pathOf(item));
    const QByteArray thumb = thumbOf(item.ItemNo);
    WriteProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerShowThumbPane"), 1);
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, item));
    addAnnotation(v, FillAnnotation(10, 10, 120, 90, 0x0000FF));
    v.SaveEdits();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_EQ(testsupport::ReadBytes(pathOf(item)), bytes);
    EXPECT_TRUE(keptOf(item).isEmpty());
    const QStringList lines = annotationsOf(item.ItemNo);
    ASSERT_EQ(lines.size(), 1);
    AnnotationData stored;
    ASSERT_TRUE(ParseAnnotationText(lines[0], stored));
    EXPECT_EQ(stored.Kind, 2);
    EXPECT_EQ(stored.Right, 120);
    const QByteArray after = thumbOf(item.ItemNo);
    EXPECT_FALSE(after.isEmpty());
    EXPECT_NE(after, thumb);
    // The red fill is in the new thumbnail.
    QImage t;
    ASSERT_TRUE(t.loadFromData(after));
    EXPECT_GT(qRed(t.pixel(t.width() / 4, t.height() / 4)), 200);
    EXPECT_EQ(v.Canvas()->AnnotationEditor().AnnotationCount(), 0);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Viewer"), QStringLiteral("ViewerShowThumbPane"), 1), 0);
}

// A memo still being typed into is saved with the text it holds.
TEST_F(SaveEditsTest, AMemoBeingTypedIsSavedWithItsText)
{
    const ItemData item = importPng(QStringLiteral("note.png"), 200, 150, qRgb(250, 250, 250));
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, item));
    AnnotationData memo;
    memo.Kind = AnnTextBox;
    memo.Right = 120;
    memo.Bottom = 60;
    memo.Text = QStringLiteral("  ");
    addAnnotation(v, memo);
    v.Canvas()->AnnotationEditor().BeginTextEdit(v.Canvas()->AnnotationEditor().Annotation(0));
    ASSERT_TRUE(v.Canvas()->AnnotationEditor().IsTextEditing());
    v.Canvas()->AnnotationEditor().TextEdit()->setPlainText(QStringLiteral("買い物メモ"));
    v.SaveEdits();
    const QStringList lines = annotationsOf(item.ItemNo);
    ASSERT_EQ(lines.size(), 1);
    AnnotationData stored;
    ASSERT_TRUE(ParseAnnotationText(lines[0], stored));
    EXPECT_EQ(stored.Text, QStringLiteral("買い物メモ"));
}

// Two saves of one picture keep the first version from the first save only;
// the model shows the item changed without a reload.
TEST_F(SaveEditsTest, TwoSavesKeepTheFirstVersionOnce)
{
    const ItemData item = importJpeg(QStringLiteral("shot.jpg"), 320, 240);
    const QByteArray original = testsupport::ReadBytes(pathOf(item));
    showFolder({item});
    CViewerWnd& v = viewer(1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(open(v, record(item.ItemNo)));
        invert(v);
        v.SaveEdits();
        EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
        const QString kept = keptOf(item);
        ASSERT_FALSE(kept.isEmpty()) << round;
        EXPECT_TRUE(kept.endsWith(QStringLiteral("/%1.jpg").arg(item.ItemNo))) << qPrintable(kept);
        EXPECT_EQ(testsupport::ReadBytes(kept), original) << round;
        EXPECT_NE(testsupport::ReadBytes(pathOf(item)), original) << round;
        EXPECT_TRUE(testsupport::ReadBytes(pathOf(item)).contains("TX-1")) << "the EXIF fields stay";
    }
    EXPECT_EQ(QDir(OriginalFolderOf(m_dbPath)).entryList(QDir::Files).size(), 1);
    const ItemData after = record(item.ItemNo);
    EXPECT_EQ(after.TebureLen, -1.0f);
    // The written picture is the inverted one, still a JPEG with its EXIF data.
    CLeadEx check;
    ASSERT_EQ(check.Info().ReadFileInfo(pathOf(item), 0, 0), 0);
    EXPECT_TRUE(check.Info().InfoFormat() == 10
        || (check.Info().InfoFormat() >= 96 && check.Info().InfoFormat() <= 101))
        << check.Info().InfoFormat();
    EXPECT_EQ(g_ItemArray.GetSize(), 1);
}

// A correction of a region, saved: the file holds exactly the corrected pixels
// and the undo level ends with the save, its copy of the picture let go of.
TEST_F(SaveEditsTest, ASavedCorrectionWritesItsPixelsAndEndsTheUndoLevel)
{
    const ItemData item = importPng(QStringLiteral("flat.png"), 300, 200, qRgb(0, 128, 255));
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(item.ItemNo)));
    CImageCanvas* canvas = v.Canvas();
    canvas->SaveUndo(false);
    CLeadEx& picture = canvas->Picture();
    ASSERT_EQ(picture.Region().SetRegionRect(50, 40, 100, 60, 0), 0);
    ASSERT_EQ(picture.InvertColors(), 0);
    ASSERT_EQ(picture.Region().FreeRegion(), 0);
    canvas->m_bModified = true;
    ASSERT_NE(canvas->UndoPicture().PictureHandle(), 0);
    const QImage edited = imagingtest::Pixels(picture).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(edited.pixel(75, 70), qRgb(255, 127, 0));
    ASSERT_EQ(edited.pixel(10, 10), qRgb(0, 128, 255));

    v.SaveEdits();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_EQ(QImage(pathOf(item)).convertToFormat(QImage::Format_RGB32), edited);
    EXPECT_EQ(canvas->GetUndoState(), 0);
    EXPECT_EQ(canvas->UndoPicture().PictureHandle(), 0);
    EXPECT_FALSE(thumbOf(item.ItemNo).isEmpty());
}

// "いいえ" in the confirmation writes nothing at all.
TEST_F(SaveEditsTest, ConfirmationNoWritesNothing)
{
    MainFrame().Settings().KankyoViewerConfirm = 1;
    const ItemData item = importPng(QStringLiteral("flat.png"), 120, 90, qRgb(10, 200, 30));
    const QByteArray bytes = testsupport::ReadBytes(pathOf(item));
    const QByteArray thumb = thumbOf(item.ItemNo);
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, item));
    invert(v);
    addAnnotation(v, FillAnnotation(1, 1, 50, 50, 0xFF0000));
    bool asked = false;
    testsupport::WhenModal("CDlgSaveConfirm", [&](QWidget* w) {
        asked = true;
        QTest::mouseClick(w->findChild<QPushButton*>(QString::number(IDCANCEL)), Qt::LeftButton);
    });
    v.SaveEdits();
    EXPECT_TRUE(asked);
    EXPECT_EQ(testsupport::ReadBytes(pathOf(item)), bytes);
    EXPECT_TRUE(keptOf(item).isEmpty());
    EXPECT_TRUE(annotationsOf(item.ItemNo).isEmpty());
    EXPECT_EQ(thumbOf(item.ItemNo), thumb);
    EXPECT_EQ(v.Canvas()->AnnotationEditor().AnnotationCount(), 0);
}

// "名前を付けて保存" gives a new item beside the source with the picture and the
// annotations; the source keeps its file and its own annotations, and the
// shown items hold the new one without a reload.
TEST_F(SaveEditsTest, SaveAsGivesANewItemWithTheAnnotations)
{
    MainFrame().Settings().KankyoViewerConfirm = 1;
    const ItemData item = importJpeg(QStringLiteral("shot.jpg"), 320, 240);
    const QByteArray bytes = testsupport::ReadBytes(pathOf(item));
    QString own;
    ASSERT_TRUE(FormatAnnotationText(FillAnnotation(5, 5, 20, 20, 0x00FF00), own));
    ItemAnnotations rows;
    rows.ItemNo = item.ItemNo;
    rows.Lines << own;
    ASSERT_TRUE(db().AddAnnotations(rows));
    showFolder({item});
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(item.ItemNo)));
    invert(v);
    addAnnotation(v, FillAnnotation(30, 30, 90, 90, 0x0000FF));
    testsupport::WhenModal("CDlgSaveConfirm", [&](QWidget* w) {
        testsupport::WhenModal("CDlgSaveAs", [&](QWidget* s) {
            QTest::mouseClick(s->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
        });
        QTest::mouseClick(
            w->findChild<QPushButton*>(QString::number(CDlgSaveConfirm::IDC_SAVE_AS)), Qt::LeftButton);
    });
    v.SaveEdits();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_EQ(testsupport::ReadBytes(pathOf(item)), bytes);
    EXPECT_TRUE(keptOf(item).isEmpty());
    EXPECT_EQ(annotationsOf(item.ItemNo), QStringList{own});

    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    const ItemData copy = g_ItemArray.GetAt(1)->Item;
    EXPECT_EQ(copy.Title, QStringLiteral("shotのコピー"));
    EXPECT_NE(copy.ItemNo, item.ItemNo);
    const QString copyPath = pathOf(copy);
    ASSERT_TRUE(QFileInfo::exists(copyPath));
    CLeadEx written;
    ASSERT_EQ(written.LoadImageGuarded(copyPath, 0, 1, 1, 1), 0);
    CLeadEx source;
    ASSERT_EQ(source.LoadImageGuarded(pathOf(item), 0, 1, 1, 1), 0);
    const QImage a = written.ToImage(), b = source.ToImage();
    EXPECT_NEAR(qRed(a.pixel(160, 120)), 255 - qRed(b.pixel(160, 120)), 16);
    const QStringList lines = annotationsOf(copy.ItemNo);
    ASSERT_EQ(lines.size(), 2); // the copied one and the new one
    AnnotationData last;
    ASSERT_TRUE(ParseAnnotationText(lines.back(), last));
    EXPECT_EQ(last.Right, 90);
    // The comment fields of the new file are the source picture's, and so is
    // its EXIF side file.
    EXPECT_TRUE(testsupport::ReadBytes(copyPath).contains("TX-1"));
    EXPECT_TRUE(QFileInfo(ExifSideFilePath(m_dbPath, copy.ItemNo)).isFile());
}

// A save-as under the name of another item replaces its file, and that
// item's row goes although no view shows it.
TEST_F(SaveEditsTest, SaveAsOverAnotherItemRemovesItsRow)
{
    MainFrame().Settings().KankyoViewerConfirm = 1;
    const ItemData item = importPng(QStringLiteral("blue.png"), 80, 60, qRgb(0, 0, 255));
    const ItemData other = importPng(QStringLiteral("green.png"), 80, 60, qRgb(0, 255, 0));
    showFolder({item});
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(item.ItemNo)));
    invert(v);
    testsupport::WhenModal("CDlgSaveConfirm", [&](QWidget* w) {
        testsupport::WhenModal("CDlgSaveAs", [&](QWidget* s) {
            s->findChild<QLineEdit*>(QString::number(CDlgSaveAs::IDC_NAME))->setText(QStringLiteral("green"));
            QTest::mouseClick(s->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
        });
        QTest::mouseClick(
            w->findChild<QPushButton*>(QString::number(CDlgSaveConfirm::IDC_SAVE_AS)), Qt::LeftButton);
    });
    v.SaveEdits();
    ASSERT_EQ(m_messages.count(), 1u); // the question before the file is replaced
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("”green”はすでに存在します。上書きしますか？"));
    ItemData gone;
    gone.ItemNo = other.ItemNo;
    EXPECT_FALSE(db().GetItem(gone));
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    const ItemData made = g_ItemArray.GetAt(1)->Item;
    EXPECT_EQ(made.Title, QStringLiteral("green"));
    QImage written;
    ASSERT_TRUE(written.load(pathOf(made)));
    EXPECT_EQ(written.pixel(10, 10), qRgb(255, 255, 0)); // the inverted blue
}

// A TIFF whose compression cannot take the edited picture is written as a
// plain TIFF under the same name.
TEST_F(SaveEditsTest, UnwritableTiffCompressionFallsBackToPlainTiff)
{
    const ItemData item = import(QStringLiteral("fax.tif"), [](const QString& p) {
        QImage img(64, 48, QImage::Format_Mono);
        img.fill(0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 32; ++x)
                img.setPixel(x, y, 1);
        TIFF* tif = TIFFOpen(QFile::encodeName(p).constData(), "w");
        if (!tif)
            return false;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 48);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        std::vector<unsigned char> row(8);
        for (int y = 0; y < 48; ++y) {
            for (int i = 0; i < 8; ++i)
                row[size_t(i)] = i < 4 ? 0xFF : 0x00;
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFClose(tif);
        return true;
    });
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, item));
    ASSERT_TRUE(IsTiffFamilyFormat(v.FileFormat())) << v.FileFormat();
    ASSERT_NE(v.FileFormat(), 3);
    // A colour edit: the fax compressions hold one bit only.
    ASSERT_EQ(v.Canvas()->Picture().SetColorResolution(24, IMG_PALETTE_OPTIMIZED, 0, 0), 0);
    v.Canvas()->m_bModified = true;
    v.SaveEdits();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    CLead info;
    ASSERT_EQ(info.Info().ReadFileInfo(pathOf(item), 0, 0), 0);
    EXPECT_EQ(info.Info().InfoFormat(), 3);
    EXPECT_EQ(record(item.ItemNo).Ext, item.Ext);
}

// An encrypted picture stays encrypted with its password; its first version is
// kept encrypted and decrypts to the original bytes; no thumbnail is made.
TEST_F(SaveEditsTest, EncryptedPictureStaysEncrypted)
{
    const QString password = QStringLiteral("pw1");
    const ItemData item = importEncrypted(QStringLiteral("secret.jpg"), password);
    const QByteArray encrypted = testsupport::ReadBytes(pathOf(item));
    const QString plain = m_sources + QStringLiteral("/plain.jpg");
    ASSERT_EQ(EncryptImageFile(pathOf(item), plain, password, true, false), 0);
    const QByteArray plainBytes = testsupport::ReadBytes(plain);
    const QByteArray thumb = thumbOf(item.ItemNo);
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(item.ItemNo), password));
    const QString decrypted = v.DecryptedPath();
    ASSERT_FALSE(decrypted.isEmpty());
    invert(v);
    v.SaveEdits();
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_EQ(GetEncryptState(pathOf(item)), 1);
    EXPECT_EQ(CheckEncryptPassword(pathOf(item), password), 0);
    EXPECT_NE(testsupport::ReadBytes(pathOf(item)), encrypted);
    const QString back = m_sources + QStringLiteral("/back.jpg");
    ASSERT_EQ(EncryptImageFile(pathOf(item), back, password, true, false), 0);
    CLeadEx check;
    EXPECT_EQ(check.LoadImageGuarded(back, 0, 1, 1, 1), 0);

    const QString kept = keptOf(item);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(GetEncryptState(kept), 1);
    EXPECT_EQ(testsupport::ReadBytes(kept), encrypted);
    const QString keptPlain = m_sources + QStringLiteral("/kept.jpg");
    ASSERT_EQ(EncryptImageFile(kept, keptPlain, password, true, false), 0);
    EXPECT_EQ(testsupport::ReadBytes(keptPlain), plainBytes);
    EXPECT_EQ(thumbOf(item.ItemNo), thumb);
    EXPECT_FALSE(QFileInfo::exists(decrypted));
    // Nothing of the encryption is left beside the item.
    EXPECT_EQ(
        QDir(m_albumDir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".enc")).size(), 0);
}

// An encryption that fails, or writes something the password does not open,
// leaves the item's file byte for byte and says so.
TEST_F(SaveEditsTest, FailedEncryptionLeavesTheOldFile)
{
    const QString password = QStringLiteral("pw2");
    const ItemData item = importEncrypted(QStringLiteral("secret.jpg"), password);
    const QByteArray encrypted = testsupport::ReadBytes(pathOf(item));
    CViewerWnd& v = viewer(1);
    ASSERT_TRUE(open(v, record(item.ItemNo), password));
    invert(v);
    const std::vector<std::pair<const char*, EncryptFunction>> failures{
        {"error", [](const QString&, const QString&, const QString&) { return 7; }},
        {"wrong password",
            [](const QString& s, const QString& d, const QString&) {
                return EncryptImageFile(s, d, QStringLiteral("other"), false, false);
            }},
    };
    for (const auto& [name, encrypt] : failures) {
        ViewerEditSave edit;
        edit.picture = &v.Canvas()->Picture();
        edit.source = record(item.ItemNo);
        edit.folder = m_albumDir + u'/';
        edit.decryptedPath = v.DecryptedPath();
        edit.password = password;
        edit.format = v.FileFormat();
        edit.bits = v.FileBits();
        edit.pictureChanged = true;
        edit.encrypt = encrypt;
        const ViewerSaveOutcome out = SaveViewerEdits(edit);
        EXPECT_FALSE(out.saved) << name;
        EXPECT_EQ(out.message, QStringLiteral("画像の保存を行うことができませんでした。")) << name;
        EXPECT_EQ(testsupport::ReadBytes(pathOf(item)), encrypted) << name;
        EXPECT_TRUE(QFileInfo::exists(v.DecryptedPath())) << name;
        EXPECT_EQ(
            QDir(m_albumDir).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".enc")).size(), 0)
            << name;
    }
}

// Standby images of one picture: "の待ち受け画像", then "その1", "その2", each
// at the standby size, each a new item of the folder shown at once.
TEST_F(SaveEditsTest, StandbyImagesAreNumberedAndSized)
{
    MainFrame().Settings().KeitaiSizeW = 96;
    MainFrame().Settings().KeitaiSizeH = 128;
    const ItemData item = importPng(QStringLiteral("face.png"), 300, 400, qRgb(200, 100, 50));
    showFolder({item});
    CViewerWnd& v = viewer(2);
    const QStringList expected{QStringLiteral("faceの待ち受け画像"),
        QStringLiteral("faceの待ち受け画像その1"), QStringLiteral("faceの待ち受け画像その2")};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(open(v, record(item.ItemNo)));
        v.Canvas()->m_bModified = true;
        v.SaveEdits();
        EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
        ASSERT_EQ(g_ItemArray.GetSize(), i + 2);
        const ItemData made = g_ItemArray.GetAt(i + 1)->Item;
        EXPECT_EQ(made.Title, expected[i]);
        CLead info;
        ASSERT_EQ(info.Info().ReadFileInfo(pathOf(made), 0, 0), 0) << qPrintable(pathOf(made));
        EXPECT_EQ(int(info.Info().InfoWidth()), 96);
        EXPECT_EQ(int(info.Info().InfoHeight()), 128);
        EXPECT_TRUE(hasThumbnail(made.ItemNo));
    }
    // The source is as it was and has no kept version.
    CLead info;
    ASSERT_EQ(info.Info().ReadFileInfo(pathOf(item), 0, 0), 0);
    EXPECT_EQ(int(info.Info().InfoWidth()), 300);
    EXPECT_TRUE(keptOf(item).isEmpty());
}

} // namespace

namespace {

// The centre of the pixels of exactly one colour; (-1, -1) when there are none.
QPointF MarkCentre(const QImage& image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                sx += x;
                sy += y;
                ++n;
            }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

// A picture trimmed in the viewer and given a memo, an arrow and a marker on
// its marks (and perhaps trimmed again in a later session) comes back whole
// from its kept first version with every annotation on the same mark.
TEST_F(SaveEditsTest, RestoredFirstVersionKeepsAnnotationsOnTheirMarks)
{
    const QRgb red = qRgb(250, 20, 20), green = qRgb(20, 240, 30), blue = qRgb(30, 40, 250);
    struct Case {
        const char* name;
        // Each trim is dragged in its own session, at actual size.
        std::vector<QRect> trims;
    };
    const Case cases[] = {
        {"one trim", {QRect(QPoint(130, 90), QPoint(370, 270))}},
        {"two sessions", {QRect(QPoint(100, 60), QPoint(380, 280)), QRect(QPoint(30, 25), QPoint(230, 190))}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("marks%1.png").arg(index++);
        const ItemData item = import(name, [&](const QString& p) {
            QImage img(420, 320, QImage::Format_RGB32);
            img.fill(qRgb(90, 90, 90));
            QPainter painter(&img);
            painter.fillRect(198, 148, 5, 5, red);
            painter.fillRect(258, 198, 5, 5, green);
            painter.fillRect(318, 128, 5, 5, blue);
            painter.end();
            return img.save(p, "PNG");
        });
        CViewerWnd& v = viewer(1);
        for (size_t round = 0; round < c.trims.size(); ++round) {
            ASSERT_TRUE(open(v, record(item.ItemNo)));
            CImageCanvas* canvas = v.Canvas();
            while (canvas->GetZoomStep() > 20 && canvas->StepZoom(-1)) { }
            while (canvas->GetZoomStep() < 20 && canvas->StepZoom(+1)) { }
            ASSERT_EQ(canvas->GetZoom(), 1000);
            const QSize whole(int(canvas->Picture().PictureWidth()), int(canvas->Picture().PictureHeight()));
            const QRect trim = c.trims[round];
            testsupport::WhenModal(
                "CDlgTrimming", [](QWidget* w) { static_cast<CDlgTrimming*>(w)->EndDialog(IDOK); });
            canvas->SetToolMode(3061);
            QWidget* control = canvas->Picture().View().GetWindow();
            QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, trim.topLeft());
            QTest::mouseMove(control, trim.center());
            QTest::mouseMove(control, trim.bottomRight());
            QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, trim.bottomRight());
            const QSize cut(int(canvas->Picture().PictureWidth()), int(canvas->Picture().PictureHeight()));
            ASSERT_LT(cut.width(), whole.width());
            ASSERT_LT(cut.height(), whole.height());
            if (round == 0) {
                // The annotations are placed on the marks as the trimmed picture shows them.
                const QImage shown = imagingtest::Pixels(canvas->Picture());
                const QPointF r = MarkCentre(shown, red), g = MarkCentre(shown, green),
                              b = MarkCentre(shown, blue);
                ASSERT_GE(std::min({r.x(), r.y(), g.x(), g.y(), b.x(), b.y()}), 0.0);
                AnnotationData memo;
                memo.Kind = AnnTextBox;
                memo.Text = QStringLiteral("赤い印");
                memo.Left = qRound(r.x()), memo.Top = qRound(r.y());
                memo.Right = memo.Left + 60, memo.Bottom = memo.Top + 30;
                AnnotationData arrow; // from the green mark up to the blue one
                arrow.Kind = AnnPointer;
                arrow.Flags = AnnHeadTopRight;
                arrow.LineWidth = 3;
                arrow.Left = qRound(g.x()), arrow.Bottom = qRound(g.y());
                arrow.Right = qRound(b.x()), arrow.Top = qRound(b.y());
                AnnotationData marker;
                marker.Kind = AnnHilite;
                marker.Color = 0x00FFFF;
                marker.Left = qRound(b.x()) - 8, marker.Top = qRound(b.y()) - 6;
                marker.Right = qRound(b.x()) + 8, marker.Bottom = qRound(b.y()) + 6;
                for (const AnnotationData& a : {memo, arrow, marker})
                    addAnnotation(v, a);
            }
            v.SaveEdits();
            EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
            QImage saved;
            ASSERT_TRUE(saved.load(pathOf(item)));
            ASSERT_EQ(saved.size(), cut);
        }

        const RestoreOutcome outcome = RestoreFirstVersion(item.ItemNo);
        ASSERT_EQ(outcome.status, RestoreStatus::Restored) << qPrintable(outcome.message);
        QImage restored;
        ASSERT_TRUE(restored.load(pathOf(item)));
        ASSERT_EQ(restored.size(), QSize(420, 320));
        const QPointF r = MarkCentre(restored, red), g = MarkCentre(restored, green),
                      b = MarkCentre(restored, blue);
        const QStringList lines = annotationsOf(item.ItemNo);
        ASSERT_EQ(lines.size(), 3);
        AnnotationData memo, arrow, marker;
        ASSERT_TRUE(ParseAnnotationText(lines[0], memo));
        ASSERT_TRUE(ParseAnnotationText(lines[1], arrow));
        ASSERT_TRUE(ParseAnnotationText(lines[2], marker));
        EXPECT_NEAR(memo.Left, r.x(), 1.5);
        EXPECT_NEAR(memo.Top, r.y(), 1.5);
        EXPECT_EQ(memo.Right - memo.Left, 60);
        EXPECT_NEAR(arrow.Left, g.x(), 1.5);
        EXPECT_NEAR(arrow.Bottom, g.y(), 1.5);
        EXPECT_NEAR(arrow.Right, b.x(), 1.5);
        EXPECT_NEAR(arrow.Top, b.y(), 1.5);
        EXPECT_NEAR((marker.Left + marker.Right) / 2.0, b.x(), 1.5);
        EXPECT_NEAR((marker.Top + marker.Bottom) / 2.0, b.y(), 1.5);
        // The record of the place went with the kept first version.
        EXPECT_FALSE(QFileInfo::exists(FirstVersionPlacePath(m_dbPath, item.ItemNo)));
        EXPECT_TRUE(keptOf(item).isEmpty());
    }
}

// Rows whose Title or Ext lead out of the folder (a separator, "..", a NUL, an
// absolute path), opened and edited one after the other in one viewer with a
// sound item last: the save of each hostile one names the item and writes
// nothing, the picture beside the album that the names lead to stays as it was
// to the nanosecond, and the sound item's edit is saved.
TEST_F(SaveEditsTest, HostileRowsAreNamedAndTheirPictureOutsideIsNeverWritten)
{
    const QString above = QFileInfo(m_albumDir).absolutePath();
    const QString decoyPath = above + QStringLiteral("/outside.png");
    QImage scene(120, 90, QImage::Format_RGB32);
    scene.fill(qRgb(30, 160, 90));
    ASSERT_TRUE(scene.save(decoyPath, "PNG"));
    const testsupport::Decoy decoy(decoyPath);
    QDir().mkpath(m_albumDir + QStringLiteral("/sub"));
    std::vector<ItemData> items;
    for (ItemData row : testsupport::HostileItemRows(m_root.FolderNo, QStringLiteral("outside"),
             QStringLiteral("png"), QStringLiteral("sub"), above + QStringLiteral("/outside"))) {
        ASSERT_TRUE(db().AddItem(row));
        items.push_back(record(row.ItemNo));
    }
    const size_t hostile = items.size();
    // Unusual but sound: a leading dot, a space, Japanese.
    items.push_back(importPng(QStringLiteral(".夏 の空.png"), 120, 90, qRgb(30, 160, 90)));
    const QByteArray soundBefore = testsupport::ReadBytes(pathOf(items.back()));
    showFolder(items);
    CViewerWnd& v = viewer(1);
    for (const ItemData& item : items) {
        SCOPED_TRACE(item.ItemNo);
        (void)open(v, item);
        // The window shows nothing of a file outside the album; what an edit
        // would save is then whatever the canvas is given.
        if (&item - items.data() < std::ptrdiff_t(hostile)) {
            EXPECT_FALSE(v.Canvas()->HasPicture());
            if (!v.Canvas()->HasPicture()) {
                ASSERT_EQ(v.Canvas()->LoadPicture(decoyPath), 0);
            }
        }
        invert(v);
        v.SaveEdits();
    }
    QStringList told;
    for (const MessageRequest& box : m_messages.messages())
        told << box.text;
    for (size_t i = 0; i < hostile; ++i) {
        SCOPED_TRACE(items[i].ItemNo);
        EXPECT_TRUE(told.contains(UnsafeItemFileNameText(items[i]))) << qPrintable(told.join(u'|'));
        EXPECT_TRUE(keptOf(items[i]).isEmpty());
        const ItemData now = record(items[i].ItemNo);
        EXPECT_EQ(now.Title, items[i].Title);
    }
    EXPECT_EQ(decoy.Changes(), "");
    EXPECT_EQ(QDir(above).entryList({QStringLiteral("outside*")}, QDir::Files),
        QStringList{QStringLiteral("outside.png")});
    // The sound item's edit reached its file: its colours are turned over.
    const ItemData sound = record(items.back().ItemNo);
    EXPECT_EQ(sound.Title, QStringLiteral(".夏 の空"));
    EXPECT_NE(testsupport::ReadBytes(pathOf(sound)), soundBefore);
    const QImage saved(pathOf(sound));
    ASSERT_FALSE(saved.isNull());
    EXPECT_NEAR(qGreen(saved.pixel(60, 45)), 255 - 160, 2);
    QFile::remove(decoyPath);
}
