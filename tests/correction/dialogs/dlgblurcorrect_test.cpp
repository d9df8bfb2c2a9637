// The shake and defocus correction of the navigator's manual path over a
// generated album, driven offscreen through its buttons and the real save-as
// dialog, with a counting stand-in for the correction: pictures that are not
// 24-bit told one by one and summed up without a window, an overwrite and a
// save-as with the rows they changed, a skip and a cancel, a stopped analysis.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgblurcorrect.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/dialogbase.h"
#include "support/currentalbumtest.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>

namespace {

int g_corrections = 0;
int g_analyses = 0;
int g_analyzeStatus = 0;

int InvertingCorrect(CLead& source, CLead& target, IProgress*, double, double, double, double, bool)
{
    ++g_corrections;
    QImage img = source.ToImage();
    img.invertPixels();
    return target.SetImage(img);
}

int FixedAnalyze(CLead&, IProgress*, double* length, double* angle, double* radius, bool)
{
    ++g_analyses;
    *length = 5;
    *angle = 20;
    *radius = 1;
    return g_analyzeStatus;
}

// Runs body in the dialog's modal loop once the dialog is idle: a recompute's
// progress dialog lets events through, and the body must not run inside it. A
// dialog the body left open (a failed assertion) is closed, so that no test
// waits for ever.
template <class Dialog> void WhenIdle(const char* className, std::function<void(Dialog&)> body)
{
    testsupport::WhenModal(className, [className, body](QWidget* w) {
        auto* dlg = qobject_cast<Dialog*>(w);
        if (!dlg || dlg->IsBusy()) {
            WhenIdle<Dialog>(className, body);
            return;
        }
        QTest::qWait(20);
        const QPointer<Dialog> guard(dlg);
        body(*dlg);
        if (guard && guard->isVisible())
            guard->EndDialog(IDCANCEL);
    });
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BlurCorrectTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        g_corrections = g_analyses = g_analyzeStatus = 0;
        CDlgBlurCorrect::s_correctBlur = InvertingCorrect;
        CDlgBlurCorrect::s_analyzeBlur = FixedAnalyze;
    }
    // A picture of the album's root folder; grey ones are 8-bit PNGs.
    // palette: an 8-bit picture over a colour palette, which the correction
    // does not take (8-bit grey it does).
    qint32 Picture(const QString& title, bool palette = false, float length = 3)
    {
        QImage img(200, 150, QImage::Format_RGB32);
        img.fill(QColor(200, 120, 40));
        if (palette) {
            QVector<QRgb> table;
            for (int i = 0; i < 256; ++i)
                table << qRgb(i, 255 - i, (i * 7) & 0xFF);
            img = QImage(200, 150, QImage::Format_Indexed8);
            img.setColorTable(table);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.scanLine(y)[x] = uchar((x + y) & 0xFF);
        }
        const QString ext = palette ? QStringLiteral("png") : QStringLiteral("jpg");
        EXPECT_TRUE(img.save(m_albumDir + u'/' + title + u'.' + ext, palette ? "PNG" : "JPG", 95));
        ItemData item;
        item.Title = title;
        item.Ext = ext;
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        EXPECT_TRUE(db().AddItem(item));
        item.TebureLen = length;
        item.TebureAngle = length < 0 ? -1 : 40;
        item.PinbokeRadius = length < 0 ? -1 : 1;
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        return item.ItemNo;
    }
    QString File(const QString& title) const { return m_albumDir + u'/' + title + QStringLiteral(".jpg"); }
    ItemData Row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }
    static void Press(CDialogBase& dlg, int id) { dlg.GetDlgItem<QPushButton>(id)->click(); }

    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(BlurCorrectTest, PicturesThatAreNotTwentyFourBitAreToldWithoutAWindow)
{
    CDlgBlurCorrect dlg;
    for (const char* title : {"palette1", "palette2", "palette3"})
        dlg.m_auWorkItemsA.push_back(quint32(Picture(QString::fromLatin1(title), true)));
    EXPECT_EQ(dlg.DoModal(), int(IDOK));
    const QString tail
        = QStringLiteral(" は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができません。");
    ASSERT_EQ(m_boxes.count(), 4u);
    EXPECT_EQ(m_boxes.messages().at(0).text, QStringLiteral("palette1.png") + tail);
    EXPECT_EQ(m_boxes.messages().at(2).text, QStringLiteral("palette3.png") + tail);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("”手ぶれ・ピンぼけ修整”処理をできない画像がありました。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("手ぶれ・ピンぼけ修整"));
    EXPECT_EQ(g_analyses, 0);
    EXPECT_TRUE(dlg.m_auWorkItemsB.empty());
}

TEST_F(BlurCorrectTest, OverwriteAndSaveAsEachSaveTheirPictureAndMoveOn)
{
    const qint32 first = Picture(QStringLiteral("first"));
    const qint32 second = Picture(QStringLiteral("second"));
    const QByteArray secondBefore = Bytes(File(QStringLiteral("second")));
    CDlgBlurCorrect dlg;
    dlg.m_auWorkItemsA = {quint32(first), quint32(second)};
    WhenIdle<CDlgBlurCorrect>("CDlgBlurCorrect", [&](CDlgBlurCorrect&) {
        EXPECT_EQ(dlg.CurrentIndex(), 0);
        EXPECT_EQ(dlg.Positions(), (std::array<int, 4>{10, 40, 10, 0})) << "the defaults, direction measured";
        dlg.Slider(3)->setValue(5);
        QTest::qWait(20);
        EXPECT_EQ(g_corrections, 1);
        Press(dlg, IDOK); // overwrite
        QTest::qWait(20);
        EXPECT_EQ(dlg.CurrentIndex(), 1) << "on to the next picture";
        EXPECT_EQ(dlg.Positions()[3], 0) << "each picture starts at the defaults";
        dlg.Slider(3)->setValue(7);
        QTest::qWait(20);
        testsupport::WhenModal("CDlgSaveAs", [](QWidget* w) { static_cast<CDialogBase*>(w)->OnOK(); });
        Press(dlg, CDlgBlurCorrect::IDC_SAVE_AS);
    });
    EXPECT_EQ(dlg.DoModal(), int(IDOK)) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    ASSERT_EQ(dlg.m_auWorkItemsB.size(), 2u);
    EXPECT_EQ(dlg.m_auWorkItemsB[0], quint32(first));
    const qint32 copy = qint32(dlg.m_auWorkItemsB[1]);
    EXPECT_NE(copy, second) << "a new item";
    ASSERT_EQ(dlg.m_changes.inserted.size(), 1u);
    EXPECT_EQ(dlg.m_changes.inserted.front().ItemNo, copy);
    EXPECT_EQ(Row(first).TebureLen, -1.0f) << "a saved picture is analysed again";
    // The overwritten file holds the corrected (inverted) picture; the second
    // item's own file is untouched, its copy corrected.
    QImage saved(File(QStringLiteral("first")));
    EXPECT_LT(qRed(saved.pixel(10, 10)), 128);
    EXPECT_EQ(Bytes(File(QStringLiteral("second"))), secondBefore);
    const ItemData copyRow = Row(copy);
    QImage copied(m_albumDir + u'/' + copyRow.Title + u'.' + copyRow.Ext);
    EXPECT_LT(qRed(copied.pixel(10, 10)), 128);
}

TEST_F(BlurCorrectTest, SkipCancelAndAStoppedAnalysis)
{
    const qint32 stopped = Picture(QStringLiteral("stopped"), false, -1);
    const qint32 skipped = Picture(QStringLiteral("skipped"));
    const qint32 kept = Picture(QStringLiteral("kept"));
    const QByteArray keptBefore = Bytes(File(QStringLiteral("kept")));
    g_analyzeStatus = -16002;
    CDlgBlurCorrect dlg;
    dlg.m_auWorkItemsA = {quint32(stopped), quint32(skipped), quint32(kept)};
    WhenIdle<CDlgBlurCorrect>("CDlgBlurCorrect", [&](CDlgBlurCorrect&) {
        EXPECT_EQ(dlg.CurrentIndex(), 1) << "the stopped analysis passed over";
        EXPECT_TRUE(dlg.NotHandled());
        Press(dlg, CDlgBlurCorrect::IDC_SKIP);
        EXPECT_EQ(dlg.CurrentIndex(), 2);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), int(IDCANCEL));
    EXPECT_EQ(g_analyses, 1);
    EXPECT_EQ(m_boxes.count(), 0u) << "a stop is not told, a cancel says nothing";
    EXPECT_TRUE(dlg.m_auWorkItemsB.empty());
    EXPECT_EQ(Bytes(File(QStringLiteral("kept"))), keptBefore);
    EXPECT_EQ(Row(stopped).TebureLen, -1.0f);
}
