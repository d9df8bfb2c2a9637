/*
 * Checks how the main view splits its area between the tab, data and preview panes. The first test
 * feeds plain numbers to the layout functions; the others drag the separators of a real frame and
 * read the results from the view and the profile. Separator positions pass from one frame to the
 * next through the profile, so a frame has to be destroyed before its stored values are read or
 * replaced.
 */
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/mainview/panelayout.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "support/testenv.h"

#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(PaneLayoutTest, SeparatorRules)
{
    struct Case {
        const char* name;
        PaneLayoutInput in;
        int pos1, pos2;
    };
    // The saved position 300 lies off the row grid, so a result of 300 can't be mistaken for a
    // snapped one such as 218 or 319. Fields not set here keep the struct's defaults.
    auto input = [](int cx, int cy, int pos1, int pos2, bool preview, int row = 101) {
        PaneLayoutInput in;
        in.cx = cx;
        in.cy = cy;
        in.windowHeight = cy;
        in.separatePos1 = pos1;
        in.separatePos2 = pos2;
        in.savedPos2 = 300;
        in.previewShown = preview;
        in.rowHeight = row;
        return in;
    };
    // The expected heights fit rounding (pos2 - 10) / row to whole rows and adding 16: 227 gives
    // 217 / 101, so two rows and 218.
    const Case cases[]{
        {"300 wide", input(300, 600, 230, 227, true), 100, 218},
        {"200 wide", input(200, 600, 230, 227, true), 16, 218},
        {"snap to rows", input(1000, 700, 230, 227, true), 230, 218},
        {"half a row rounds up", input(1000, 700, 230, 10 + 150, true, 100), 230, 2 * 100 + 16},
        {"under half a row", input(1000, 700, 230, 10 + 149, true, 100), 230, 100 + 16},
        {"tiny separator", input(1000, 700, 230, 40, true), 230, 16},
        {"near the bottom", input(1000, 700, 230, 690, true), 230, 684},
        {"preview hidden", input(1000, 700, 230, 227, false), 230, 700},
    };
    for (const Case& c : cases) {
        const PaneLayout out = ComputePaneLayout(c.in);
        EXPECT_TRUE(out.placed) << c.name;
        EXPECT_EQ(out.separatePos1, c.pos1) << c.name;
        EXPECT_EQ(out.separatePos2, c.pos2) << c.name;
    }
    // The saved position is taken as it is, unsnapped, only while the folder is empty; with items
    // the current one is snapped as usual.
    PaneLayoutInput back = input(1000, 700, 230, 227, true);
    back.keepPosition = false;
    EXPECT_EQ(ComputePaneLayout(back).separatePos2, 300) << "an empty folder on return from the viewer";
    back.itemsEmpty = false;
    EXPECT_EQ(ComputePaneLayout(back).separatePos2, 218);
    EXPECT_FALSE(ComputePaneLayout(input(0, 700, 230, 227, true)).placed);

    // Panes keep 8 pixels from the edges and 2 from each separator: the tab pane is 230 - 2 - 8 =
    // 220 wide, the data pane 218 - 2 - 8 = 208 high.
    const PaneLayout l = ComputePaneLayout(input(1000, 700, 230, 227, true));
    EXPECT_EQ(l.tabPane, QRect(8, 8, 220, 684));
    EXPECT_EQ(l.dataPane, QRect(232, 8, 760, 208));
    EXPECT_EQ(l.previewPane, QRect(232, 220, 760, 472));
    EXPECT_TRUE(l.sourceImagePane.isNull());

    EXPECT_EQ(ThumbnailRowHeight(2, false, true, true, true, true), 71);
    EXPECT_EQ(ThumbnailRowHeight(3, true, false, false, false, false), 105);
    EXPECT_EQ(ThumbnailRowHeight(4, true, true, true, true, true), 119 + 60 + 16 + 16 + 20);
    EXPECT_EQ(ThumbnailRowHeight(7, false, false, false, false, false), 101);
}

class MainViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        Profile().clear();
        // Thumbnail rows of 101 pixels: no parts shown.
        for (const char* key : {"ShowTitle", "ShowComment", "ShowDateTime", "ShowImageSize"})
            (void)WriteProfileInt(QStringLiteral("Browser"), QString::fromLatin1(key), 0);
        Make();
    }
    void Make()
    {
        // The frame owns the view. m_view only borrows it, so it is valid until m_frame is reset
        // and is set again by the next Make().
        m_frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            m_view = v.get();
            return v;
        });
        ASSERT_TRUE(m_frame->Create());
        m_frame->resize(1100, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        QApplication::processEvents();
    }
    std::unique_ptr<CMainFrame> m_frame;
    CMainView* m_view = nullptr;
    testsupport::MessageRecorder m_boxes;
};

TEST_F(MainViewTest, SeparatorDragMovesPanesAndIsSavedAtDestruction)
{
    EXPECT_EQ(m_view->Panes().SeparatePos1(), 230);
    EXPECT_EQ(m_view->Panes().SeparatePos2(), 218);
    EXPECT_EQ(m_view->DataPane()->geometry(), QRect(232, 8, m_view->width() - 8 - 232, 208));
    EXPECT_EQ(m_view->Panes().CursorAt(QPoint(230, 400)), Qt::SizeHorCursor);
    EXPECT_EQ(m_view->Panes().CursorAt(QPoint(600, 218)), Qt::SizeVerCursor);
    EXPECT_EQ(m_view->Panes().CursorAt(QPoint(230, 218)), Qt::SizeAllCursor);

    // The tab pane's new width is 300 - 2 - 8 = 290.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(230, 400));
    QTest::mouseMove(m_view, QPoint(300, 400));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 400));
    EXPECT_EQ(m_view->Panes().SeparatePos1(), 300);
    EXPECT_EQ(m_view->TabPane()->geometry().width(), 290);

    // Released at 340, the separator settles at 319: 330 / 101 rounds to three rows.
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(600, 218));
    QTest::mouseMove(m_view, QPoint(600, 340));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(600, 340));
    EXPECT_EQ(m_view->Panes().SeparatePos2(), 3 * 101 + 16) << "snapped to whole rows";

    // Hiding the preview gives the data pane the height; showing it restores.
    m_frame->OnCommand(cmd::ViewPreviewPane);
    EXPECT_FALSE(m_view->IsPreviewPaneShown());
    EXPECT_EQ(m_view->Panes().SeparatePos2(), m_view->height());
    // With the preview hidden, the place of the old separator no longer offers a drag.
    EXPECT_EQ(m_view->Panes().CursorAt(QPoint(600, 319)), Qt::ArrowCursor);
    m_frame->close();
    m_frame.reset();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("SeparatePos1"), 0), 300);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("SeparatePos2"), 0), 319)
        << "the position from before the preview was hidden";
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("ShowPreviewPane"), 1), 0);

    // The new frame starts from the profile alone, so both the hidden preview and the 319 to
    // return to must have been stored.
    Make();
    EXPECT_FALSE(m_view->IsPreviewPaneShown());
    m_frame->OnCommand(cmd::ViewPreviewPane);
    EXPECT_EQ(m_view->Panes().SeparatePos2(), 319);
}

TEST_F(MainViewTest, StoredZeroSeparatorsTakeTheDefaults)
{
    m_frame->close();
    m_frame.reset();
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("SeparatePos1"), 0);
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("SeparatePos2"), 0);
    // Written again by the close above; set them after it.
    Make();
    // A stored zero counts as no position, not as a separator at the edge; 218 is again two rows
    // of 101 plus 16.
    EXPECT_EQ(m_view->Panes().SeparatePos1(), 230);
    EXPECT_EQ(m_view->Panes().SeparatePos2(), 218);
}

} // namespace
