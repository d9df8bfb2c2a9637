// The shake and defocus search as a user runs it, through the main window's
// command and its real criteria sheet, with the correction engine's own
// analysis, over an album folder of camera-sized pictures made from the free
// photographs: sharp ones, defocused ones and shaken ones. What it stores for
// each picture, what it shows as hits, and the bar of its progress dialog.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/blurservices.h"
#include "correction/blur/bluranalysisservice.h"
#include "search/blur/blursearchservice.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogresstext.h"
#include "support/camerafaults.h"
#include "support/videofixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <set>

namespace {

using Items = std::set<qint32>;

class BlurSearchOfPhotographs : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        m_seamsOfSearch = std::make_unique<ScopedSeams>(
            SeamSet().set<IBlurSearch>(&m_blur).set<IBlurAnalysis>(&m_analysis));
    }
    void TearDown() override
    {
        m_seamsOfSearch.reset();
        FolderDisplayTest::TearDown();
    }
    // A 4000 x 3000 camera JPEG of the photograph (or 640 x 480 when not
    // large), imported into the album.
    qint32 Camera(const char* photo, int fault, quint32 seed, bool large = true)
    {
        QImage picture = camerafaults::Picture640(QString::fromLatin1(photo), 1);
        if (large)
            picture = camerafaults::Picture4000(picture, true);
        if (fault == 1)
            picture = camerafaults::Defocus(picture, 3.0);
        else if (fault == 2)
            picture = camerafaults::Shake(picture, 15.0, 30.0);
        const QString path = m_sources
            + QStringLiteral("/%1-%2-%3.jpg").arg(QString::fromLatin1(photo)).arg(fault).arg(seed);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_GT(file.write(camerafaults::CameraJpeg(picture, seed)), 0);
        file.close();
        return Import(path).ItemNo;
    }
    static Items Shown()
    {
        Items out;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            out.insert(g_ItemArray.GetAt(i)->Item.ItemNo);
        return out;
    }
    static ItemData Stored(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    // The search's bar and line as its dialog shows them, read whenever the
    // run lets the window's events through.
    struct Watched {
        std::vector<int> bar;
        int barMaximum = -1;
        int foundBeforeTheEnd = 0; // the hit line shown while the bar was short
        bool shown = false;
    };
    static void Watch(Watched& w)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CDlgProgressText*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            w.shown = true;
            for (QProgressBar* b : dialog->findChildren<QProgressBar*>()) {
                w.barMaximum = b->maximum();
                if (w.bar.empty() || w.bar.back() != b->value())
                    w.bar.push_back(b->value());
                if (dialog->Text().contains(QStringLiteral("件見つかりました")) && b->value() < b->maximum())
                    ++w.foundBeforeTheEnd;
            }
        }
    }
    // The search run from the main window's command through its sheet.
    void RunFromTheSheet()
    {
        testsupport::WhenModal("CDlgDeshakSearchPropertySheet", [](QWidget* w) {
            auto* sheet = qobject_cast<CDlgSearchPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            sheet->SearchButton()->click();
        });
        m_frame->OnCommand(cmd::BlurSearch);
    }
    static bool ProgressShown()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<CDlgProgressText*>(top) && top->isVisible())
                return true;
        return false;
    }

    CBlurSearchService m_blur;
    CBlurAnalysisService m_analysis;
    std::unique_ptr<ScopedSeams> m_seamsOfSearch;
};

TEST_F(BlurSearchOfPhotographs, FindsTheDefocusedAndShakenPicturesAndStoresTheirMeasures)
{
    const qint32 sharp[2] = {Camera("grass.png", 0, 1), Camera("camera.png", 0, 2)};
    const qint32 defocused[2] = {Camera("gravel.png", 1, 3), Camera("coffee.png", 1, 4)};
    const qint32 shaken[2] = {Camera("astronaut.png", 2, 5), Camera("rocket.jpg", 2, 6)};
    for (const qint32 no : {sharp[0], sharp[1], defocused[0], defocused[1], shaken[0], shaken[1]})
        ASSERT_GT(no, 0);

    // The bar as the dialog shows it, read whenever the run lets events through.
    std::vector<int> bar;
    int barMaximum = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CDlgProgressText*>(w);
            if (!dialog)
                continue;
            for (QProgressBar* b : dialog->findChildren<QProgressBar*>()) {
                barMaximum = b->maximum();
                if (bar.empty() || bar.back() != b->value())
                    bar.push_back(b->value());
            }
        }
    });
    watch.start();
    testsupport::WhenModal("CDlgDeshakSearchPropertySheet", [](QWidget* w) {
        auto* sheet = qobject_cast<CDlgSearchPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        sheet->SearchButton()->click();
    });
    m_frame->OnCommand(cmd::BlurSearch);
    watch.stop();
    Settle();

    for (const qint32 no : sharp) {
        EXPECT_EQ(Stored(no).TebureLen, 0.0f) << no;
        EXPECT_EQ(Stored(no).PinbokeRadius, 0.0f) << no;
    }
    for (const qint32 no : defocused) {
        // A Gaussian of sigma 3 falls off as a disc of about 5 pixels.
        EXPECT_EQ(Stored(no).TebureLen, 0.0f) << no;
        EXPECT_GE(Stored(no).PinbokeRadius, 3.0f) << no;
        EXPECT_LE(Stored(no).PinbokeRadius, 7.5f) << no;
    }
    for (const qint32 no : shaken) {
        EXPECT_GE(Stored(no).TebureLen, 10.0f) << no;
        EXPECT_LE(Stored(no).TebureLen, 20.0f) << no;
        EXPECT_LT(Stored(no).PinbokeRadius, 0.5f * Stored(no).TebureLen) << no;
        const double angle = Stored(no).TebureAngle;
        EXPECT_LE(std::min(std::fabs(angle - 30.0), 180.0 - std::fabs(angle - 30.0)), 10.0) << angle;
    }
    EXPECT_EQ(Shown(), (Items{defocused[0], defocused[1], shaken[0], shaken[1]}));
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());

    // The bar counted the pictures one by one up to the last, never ahead.
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(barMaximum, 6);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(bar.back(), 6);
    EXPECT_GE(std::count_if(bar.begin(), bar.end(), [](int v) { return v > 0 && v < 6; }), 3)
        << "the bar moves as the pictures are analysed";
}

} // namespace

namespace {

// The correction engine's analysis, with the search dialog's キャンセル pressed
// as soon as the first picture's analysis lets the window's events through.
struct StopDuringTheAnalysis final : IBlurAnalysis {
    bool IsAvailable() const override { return true; }
    int AnalyzeBlur(CLead& image, IProgress* progress, double* shakeLength, double* shakeAngle,
        double* defocusRadius, bool showMessages) override
    {
        if (statuses.empty())
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* dialog = qobject_cast<CDlgProgressText*>(top);
                            dialog && dialog->isVisible())
                            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                                if (b->text() == QStringLiteral("キャンセル"))
                                    b->click();
                },
                Qt::QueuedConnection);
        const int status
            = real.AnalyzeBlur(image, progress, shakeLength, shakeAngle, defocusRadius, showMessages);
        statuses.push_back(status);
        return status;
    }
    int BlurProgressCallback(IProgress* progress, int percent) override
    {
        return real.BlurProgressCallback(progress, percent);
    }
    CBlurAnalysisService real;
    std::vector<int> statuses;
};

} // namespace

TEST_F(BlurSearchOfPhotographs, AStopDuringAPicturesAnalysisEndsTheSearch)
{
    const qint32 pictures[3]
        = {Camera("gravel.png", 1, 11), Camera("astronaut.png", 2, 12), Camera("coffee.png", 0, 13)};
    for (const qint32 no : pictures)
        ASSERT_GT(no, 0);
    StopDuringTheAnalysis stopping;
    ScopedSeams seams(SeamSet().set<IBlurAnalysis>(&stopping));
    RunFromTheSheet();
    Settle();

    // The press was seen inside the first picture's analysis, which stopped
    // there; no picture after it was looked at, none got measures, and the
    // dialog is gone with the window usable again.
    EXPECT_EQ(stopping.statuses, std::vector<int>{-16002});
    for (const qint32 no : pictures) {
        EXPECT_EQ(Stored(no).TebureLen, -1.0f) << no;
        EXPECT_EQ(Stored(no).PinbokeRadius, -1.0f) << no;
    }
    EXPECT_FALSE(ProgressShown());
    EXPECT_TRUE(m_frame->isEnabled());
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("見つかりませんでした。"));
}

TEST_F(BlurSearchOfPhotographs, AFolderOfSeventyFiveItemsCountsItsPicturesUpToTheEnd)
{
    // A new user's folder: 14 camera pictures of 12 megapixels (sharp,
    // defocused, shaken), 55 pictures of 640 x 480 with the same faults, and
    // six videos among them.
    const char* photos[]
        = {"astronaut.png", "camera.png", "coffee.png", "grass.png", "gravel.png", "rocket.jpg"};
    std::map<qint32, int> faults;
    quint32 seed = 20;
    for (int i = 0; i < 69; ++i) {
        const int fault = i % 3;
        const qint32 no = Camera(photos[i % 6], fault, seed++, i < 14);
        ASSERT_GT(no, 0);
        faults[no] = fault;
        if (i % 12 == 5) {
            const QString video = m_sources + QStringLiteral("/clip%1.mpg").arg(i);
            ASSERT_TRUE(testsupport::WriteTestVideo(video));
            ASSERT_GT(Import(video).ItemNo, 0);
        }
    }

    Watched watched;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { Watch(watched); });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    RunFromTheSheet();
    const qint64 ms = clock.elapsed();
    watch.stop();
    Settle();

    int right = 0;
    for (const auto& [no, fault] : faults) {
        const ItemData item = Stored(no);
        const bool sharp = item.TebureLen <= 1.0f && item.PinbokeRadius < 1.5f;
        const bool defocused = item.TebureLen <= 1.0f && !sharp;
        const bool shaken = item.TebureLen >= 4.0f && item.PinbokeRadius < 0.5f * item.TebureLen;
        right += fault == 0 ? sharp : fault == 1 ? defocused : shaken;
    }
    RecordProperty("seconds", std::to_string(double(ms) / 1000.0));
    RecordProperty("classes right", std::to_string(right) + " of " + std::to_string(faults.size()));
    EXPECT_EQ(right, int(faults.size()));

    // The bar counted the 75 items as they were looked at, never ahead and
    // never told the hits before the last; once the work ended the dialog went.
    ASSERT_TRUE(watched.shown);
    EXPECT_EQ(watched.barMaximum, 75);
    EXPECT_TRUE(std::is_sorted(watched.bar.begin(), watched.bar.end()));
    EXPECT_EQ(watched.bar.back(), 75);
    EXPECT_GE(
        std::count_if(watched.bar.begin(), watched.bar.end(), [](int v) { return v > 0 && v < 14; }), 10)
        << "the bar moves with each of the big pictures";
    EXPECT_EQ(watched.foundBeforeTheEnd, 0);
    EXPECT_FALSE(ProgressShown());
    EXPECT_EQ(Shown().size(),
        size_t(std::count_if(faults.begin(), faults.end(), [](const auto& f) { return f.second != 0; })));
}
