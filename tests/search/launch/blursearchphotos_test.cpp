// The shake and defocus search as a user runs it, through the main window's
// command and its real criteria sheet, with the correction engine's own
// analysis, over an album folder of camera-sized pictures made from the free
// photographs: sharp ones, defocused ones and shaken ones. What it stores for
// each picture, what it shows as hits, and the bar of its progress dialog.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/blurservices.h"
#include "correction/blur/bluranalysisservice.h"
#include "correction/blur/camerafaults.h"
#include "search/blur/blursearchservice.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogresstext.h"

#include <QFile>
#include <QProgressBar>
#include <QTimer>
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
    // A 4000 x 3000 camera JPEG of the photograph, imported into the album.
    qint32 Camera(const char* photo, int fault, quint32 seed)
    {
        QImage picture = blurtest::Picture4000(blurtest::Picture640(QString::fromLatin1(photo), 1), true);
        if (fault == 1)
            picture = blurtest::Defocus(picture, 3.0);
        else if (fault == 2)
            picture = blurtest::Shake(picture, 15.0, 30.0);
        const QString path
            = m_sources + QStringLiteral("/%1-%2.jpg").arg(QString::fromLatin1(photo)).arg(fault);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_GT(file.write(blurtest::CameraJpeg(picture, seed)), 0);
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
