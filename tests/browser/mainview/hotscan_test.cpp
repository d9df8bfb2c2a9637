// A scan asked for by another start (the hot scan), served by the frame's
// dispatcher into the folder the main view shows, with SANE's test backend as
// the scanner: the browser ends as after a scan from the menu.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/scansession.h"
#include "shell/requests/requestbusy.h"
#include "support/currentalbumtest.h"
#include "support/platformfakes.h"
#include "support/scantestdevice.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class HotScanTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        scantest::UseTestScanners("mode Color\ndepth 8\nthree-pass false\n");
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        ResetProfileForTests();
        Profile().clear();
        g_DesktopManager.ClearItemArray();
        scantest::UseTestDevice(SCAN_MODE_COLOUR);
        ScanSettings s = LoadScanSettings();
        s.source = QStringLiteral("Automatic Document Feeder");
        SaveScanSettings(s);
        m_frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            m_view = v.get();
            return v;
        });
        ASSERT_TRUE(m_frame->Create());
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        auto tree = std::make_unique<testsupport::FakeDesktopTree>();
        m_view->SetTree(std::move(tree));
        MainFrameSettings& settings = m_frame->Settings();
        settings.KankyoScanNameBase = QStringLiteral("頁");
        settings.KankyoScanNameDate = 0;
        settings.KankyoScanNameTime = 0;
        settings.KankyoImportDate = 0;
        m_view->RedisplayItems(m_root);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_frame.reset();
        g_DesktopManager.ClearItemArray();
        scantest::ForgetScanSettings();
        CurrentAlbumTest::TearDown();
    }

    std::unique_ptr<CMainFrame> m_frame;
    CMainView* m_view = nullptr;
    testsupport::MessageRecorder m_boxes;
};

} // namespace

// The feeder's ten pages come in; the last is selected, current and in sight,
// as a scan from the menu leaves it, after the dispatcher has shown the folder
// again.
TEST_F(HotScanTest, TheLastPageOfAScanAskedForByAnotherStartIsSelectedAndShown)
{
    m_frame->Requests().m_bHotScanRequest = true;
    g_bRequestBusy = 0;
    m_frame->ProcessExternalRequests();
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(g_bRequestBusy, 0);
    ASSERT_EQ(m_frame->Scanner().m_nScanPageNo, 11);
    QApplication::processEvents();

    CBrowserContext& context = m_view->DataPane()->Context();
    ASSERT_EQ(int(g_ItemArray.GetSize()), 10);
    // The last page by its title, read from the album.
    qint32 last = 0;
    for (int i = 0; i < int(g_ItemArray.GetSize()); ++i)
        if (g_ItemArray.GetAt(i)->Item.Title == QStringLiteral("頁の10頁目"))
            last = g_ItemArray.GetAt(i)->Item.ItemNo;
    ASSERT_GT(last, 0);
    EXPECT_EQ(context.SelectedItemNos(), QList<qint32>{last});
    EXPECT_EQ(context.CurrentItemNo(), last);
    // Its cell lies in the pane's sight, and the pane draws.
    CDataThumbWnd* thumbs = m_view->DataPane()->ThumbWnd();
    const int index = g_ItemArray.IndexOfItemNo(last);
    const CThumbCell* cell = thumbs->Cell(index);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->IsSelected());
    const QRect onPane = cell->ContentRect().translated(-thumbs->Layout().ScrollOffset());
    EXPECT_TRUE(thumbs->viewport()->rect().contains(onPane)) << onPane.x() << ',' << onPane.y();
    for (QWidget* w : m_view->findChildren<QWidget*>())
        EXPECT_TRUE(w->updatesEnabled()) << qPrintable(w->metaObject()->className());
}
