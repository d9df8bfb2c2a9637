// The shake and defocus correction dialog opened from a correction dialog,
// driven offscreen through its sliders and buttons with counting stand-ins for
// the analysis and the correction: the verdict, the values handed to the
// correction, a change made while it computes, a failed recompute, the opening
// and closing with the host's remembered positions, and the analysis once.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgdeshakcorrect.h"
#include "platform/imaging/leadex.h"
#include "support/currentalbumtest.h"
#include "support/testenv.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>

namespace {

struct Call {
    double length, angle, radius, strength;
};
std::vector<Call> g_corrections;
int g_analyses = 0;
int g_correctStatus = 0;
int g_analyzeStatus = 0;
std::function<void()> g_duringCorrection;

int CountingCorrect(CLead& source, CLead& target, IProgress*, double length, double angle, double radius,
    double strength, bool)
{
    g_corrections.push_back({length, angle, radius, strength});
    if (g_duringCorrection)
        g_duringCorrection();
    if (g_correctStatus != 0)
        return g_correctStatus;
    // A picture of its own, so that the preview can be told from the source.
    QImage img = source.ToImage();
    img.invertPixels();
    return target.SetImage(img);
}

int CountingAnalyze(CLead&, IProgress*, double* length, double* angle, double* radius, bool)
{
    ++g_analyses;
    *length = 6;
    *angle = 45;
    *radius = 2;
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

struct Host : IDeshakCorrectHost {
    CLead before;
    CLead after;
    qint32 itemNo = 0;
    DeshakMeasures measures;
    std::array<int, 4> positions{10, -1, 10, 0};
    int tops = 0;
    const CLead& BeforePicture() override { return before; }
    qint32 CorrectItemNo() const override { return itemNo; }
    DeshakMeasures& Measures() override { return measures; }
    std::array<int, 4>& Positions() override { return positions; }
    void TakeAfterPicture(const CLead& picture) override { after.SetPictureHandle(picture.PictureHandle()); }
    void BringToTop() override { ++tops; }
};

class DeshakCorrectTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        g_corrections.clear();
        g_analyses = 0;
        g_correctStatus = g_analyzeStatus = 0;
        g_duringCorrection = nullptr;
        CDlgDeshakCorrect::s_correctBlur = CountingCorrect;
        CDlgDeshakCorrect::s_analyzeBlur = CountingAnalyze;
        QImage img(1000, 600, QImage::Format_RGB32);
        img.fill(QColor(120, 90, 60));
        ASSERT_EQ(m_host.before.SetImage(img), 0);
    }
    qint32 Item(float length, float angle, float radius)
    {
        ItemData item;
        item.Title = QStringLiteral("picture");
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        item.TebureLen = length;
        item.TebureAngle = angle;
        item.PinbokeRadius = radius;
        EXPECT_TRUE(db().UpdateItem(CdbDatabase::UPD_BLUR, item));
        return item.ItemNo;
    }
    // Runs the dialog; body acts in its modal loop once the opening recompute
    // has run and must end it.
    int Run(const std::function<void(CDlgDeshakCorrect&)>& body)
    {
        WhenIdle<CDlgDeshakCorrect>("CDlgDeshakCorrect", body);
        CDlgDeshakCorrect dlg(m_host);
        return dlg.DoModal();
    }
    static void Release(CDlgDeshakCorrect& dlg, int slider, int value)
    {
        dlg.Slider(slider)->setValue(value); // as the thumb is let go
        QTest::qWait(20);
    }
    static void Press(CDlgDeshakCorrect& dlg, int id) { dlg.GetDlgItem<QPushButton>(id)->click(); }

    Host m_host;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST(DeshakVerdict, ThresholdByTheLongerSide)
{
    const QString tooMuch
        = QStringLiteral("この画像は手ぶれ幅、ピンぼけの量が大きすぎる為、修整の効果は期待できません。");
    const QString none = QStringLiteral("この画像はほとんど手ぶれ幅、ピンぼけの量がありません。");
    const QString some = QStringLiteral("この画像はある程度の修整の効果が得られると予想します。");
    struct Row {
        double w, h, length, radius;
        QString text;
    };
    const Row rows[] = {
        {533, 400, 4.0, 0, some}, // 4.0 up to 533 pixels
        {400, 533, 2.0, 1.01, tooMuch},
        {534, 400, 4.0, 0, some}, // 0.0075 x 534 = 4.005
        {534, 400, 4.01, 0, tooMuch},
        {4000, 3000, 10, 10, some}, // 30 at 4000 pixels
        {4000, 3000, 0, 0, none},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CDlgDeshakCorrect::Verdict(r.w, r.h, r.length, r.radius), r.text) << r.w << " " << r.length;
}

TEST_F(DeshakCorrectTest, SlidersSteerTheCorrectionAndOkHandsThePreviewBack)
{
    m_host.itemNo = Item(4, 30, 1);
    const int result = Run([&](CDlgDeshakCorrect& dlg) {
        EXPECT_EQ(g_analyses, 0) << "the stored measures are used";
        EXPECT_EQ(dlg.VerdictText()->text(), CDlgDeshakCorrect::Verdict(1000, 600, 4, 1));
        EXPECT_EQ(dlg.Positions(), (std::array<int, 4>{10, 30, 10, 0})) << "direction from the analysis";
        EXPECT_EQ(dlg.DirectionText()->text(), QStringLiteral("30°"));
        EXPECT_TRUE(g_corrections.empty()) << "strength 0 corrects nothing";
        EXPECT_FALSE(dlg.Slider(0)->hasTracking());

        Release(dlg, 3, 5);
        ASSERT_EQ(g_corrections.size(), 1u);
        EXPECT_DOUBLE_EQ(g_corrections[0].length, 4.0);
        EXPECT_DOUBLE_EQ(g_corrections[0].strength, 5.0);
        // k = 1000 x 0.0003125: two steps of shake width add 0.625 pixels.
        Release(dlg, 0, 12);
        EXPECT_NEAR(g_corrections.back().length, 4.625, 1e-6);
        Release(dlg, 1, 270);
        EXPECT_DOUBLE_EQ(g_corrections.back().angle, 90.0) << "270 is handed on as 90";
        EXPECT_EQ(dlg.DirectionText()->text(), QStringLiteral("270°"));
        Release(dlg, 1, 180);
        EXPECT_DOUBLE_EQ(g_corrections.back().angle, 180.0);
        // Widths below the measures never go under 0.
        Release(dlg, 2, 0);
        EXPECT_DOUBLE_EQ(g_corrections.back().radius, 0.0);
        const size_t calls = g_corrections.size();
        Release(dlg, 2, 0);
        EXPECT_EQ(g_corrections.size(), calls) << "the same position asks for nothing";
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, int(IDOK));
    EXPECT_EQ(m_host.positions, (std::array<int, 4>{12, 180, 0, 5})) << "remembered for the next opening";
    ASSERT_NE(m_host.after.PictureHandle(), 0);
    EXPECT_NE(m_host.after.ToImage().pixel(0, 0), m_host.before.ToImage().pixel(0, 0)) << "the corrected one";
}

TEST_F(DeshakCorrectTest, ChangesWhileComputingSnapBackAndFailuresRestore)
{
    m_host.itemNo = Item(4, 30, 1);
    m_host.positions = {10, -1, 10, 5};
    const int result = Run([&](CDlgDeshakCorrect& dlg) {
        ASSERT_EQ(g_corrections.size(), 1u) << "the opening recompute";
        // A slider moved while the preview is computed goes back.
        g_duringCorrection = [&] {
            EXPECT_TRUE(dlg.IsBusy());
            dlg.Slider(2)->setValue(20);
        };
        Release(dlg, 0, 14);
        g_duringCorrection = nullptr;
        EXPECT_EQ(dlg.Slider(2)->value(), 10);
        EXPECT_EQ(g_corrections.size(), 2u);
        const QRgb corrected = dlg.Pair().After().ToImage().pixel(0, 0);

        // A failed recompute puts the sliders and the preview back.
        g_correctStatus = -1;
        Release(dlg, 3, 8);
        EXPECT_EQ(dlg.Slider(3)->value(), 5);
        EXPECT_EQ(dlg.Positions(), (std::array<int, 4>{14, 30, 10, 5}));
        EXPECT_EQ(dlg.Pair().After().ToImage().pixel(0, 0), corrected);
        g_correctStatus = 0;

        // The reset shows the before picture and asks for nothing.
        const size_t calls = g_corrections.size();
        Press(dlg, CDlgDeshakCorrect::IDC_RESET);
        EXPECT_EQ(dlg.Positions(), (std::array<int, 4>{10, 30, 10, 0}));
        EXPECT_EQ(dlg.Pair().After().ToImage().pixel(0, 0), dlg.Pair().Before().ToImage().pixel(0, 0));
        QTest::qWait(20);
        EXPECT_EQ(g_corrections.size(), calls);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, int(IDCANCEL));
    EXPECT_EQ(m_host.positions, (std::array<int, 4>{10, 30, 10, 5})) << "Cancel restores those at opening";
    EXPECT_EQ(m_host.after.PictureHandle(), 0);
}

TEST_F(DeshakCorrectTest, AnUnanalysedPictureIsAnalysedOnceAndStopsEndTheDialog)
{
    m_host.itemNo = Item(-1, -1, -1);
    int result = Run([&](CDlgDeshakCorrect& dlg) {
        EXPECT_EQ(g_analyses, 1);
        EXPECT_EQ(dlg.Positions()[1], 45);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(result, int(IDOK));
    ItemData stored;
    stored.ItemNo = m_host.itemNo;
    ASSERT_TRUE(db().GetItem(stored));
    EXPECT_EQ(stored.TebureLen, 6.0f);
    EXPECT_EQ(stored.TebureAngle, 45.0f);
    EXPECT_EQ(stored.PinbokeRadius, 2.0f);
    EXPECT_TRUE(m_host.measures.analysed);

    // The host keeps the measures: no second analysis.
    result = Run([&](CDlgDeshakCorrect& dlg) { Press(dlg, IDOK); });
    EXPECT_EQ(g_analyses, 1);

    // A stopped analysis ends quietly, another failure with the message.
    struct Row {
        int status;
        size_t boxes;
    };
    for (const Row r : {Row{-16002, 0u}, Row{-5, 1u}}) {
        m_host.measures = DeshakMeasures();
        m_host.itemNo = Item(-1, -1, -1);
        g_analyzeStatus = r.status;
        m_boxes.clear();
        CDlgDeshakCorrect dlg(m_host);
        EXPECT_EQ(dlg.DoModal(), int(IDCANCEL)) << r.status;
        EXPECT_EQ(m_boxes.count(), r.boxes) << r.status;
        if (r.boxes) {
            EXPECT_EQ(
                m_boxes.lastText(), QStringLiteral("手ぶれ・ピンぼけの解析を行うことができませんでした。"));
        }
        EXPECT_FALSE(m_host.measures.analysed);
    }

    // A correction stopped at opening gives the picture up.
    g_analyzeStatus = 0;
    g_correctStatus = -16002;
    m_host.positions = {10, -1, 10, 5};
    m_host.measures = DeshakMeasures();
    m_host.itemNo = Item(4, 30, 1);
    CDlgDeshakCorrect dlg(m_host);
    EXPECT_EQ(dlg.DoModal(), int(IDCANCEL));
    EXPECT_EQ(m_host.tops, 1);
}
