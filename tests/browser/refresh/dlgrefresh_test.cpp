/*
 * Tests the small dialog shown during a refresh: its status line, its cancel button and its hold
 * on the owner window. A caller sets texts and polls CheckCancel, which handles waiting events and
 * reports a press once. Cancelling leaves the dialog up; DestroyWindow takes it down and gives the
 * owner back.
 */
#include "browser/refresh/dlgrefresh.h"
#include "shell/controls/closebutton.h"
#include "shell/controls/colorstatic.h"

#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the widget still handle the event, so counting does not change what
        // is drawn.
        return false;
    }
};

TEST(DlgRefreshTest, StatusLineIsDrawnAtOnceAndOnlyOnChange)
{
    CDlgRefresh dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("最新の情報に更新"));
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("最新の情報に更新..."));
    EXPECT_EQ(dlg.GetDlgItem(CDlgRefresh::IDC_STATUS), dlg.StatusLine());
    // Paints left over from creating the dialog are handled before counting starts, or they would
    // add to the one paint expected for the new text.
    QCoreApplication::processEvents();

    PaintCounter counter;
    dlg.StatusLine()->installEventFilter(&counter);
    dlg.SetStatusText(QStringLiteral("再表示処理中"));
    EXPECT_EQ(counter.paints, 1) << "a new text is drawn before the call returns";
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("再表示処理中"));
    dlg.SetStatusText(QStringLiteral("再表示処理中"));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1) << "the same text again draws nothing";
    dlg.DestroyWindow();
}

TEST(DlgRefreshTest, CancelPressIsReportedOnceAndKeepsTheDialog)
{
    CDlgRefresh dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.CheckCancel(), 0);
    QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.CheckCancel(), 1) << "the posted cancel is taken by the pump";
    EXPECT_EQ(dlg.CheckCancel(), 0) << "one press, one report";
    EXPECT_TRUE(dlg.isVisible()) << "cancel only notes; the owner takes the dialog down";

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.CheckCancel(), 1);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.CheckCancel(), 0) << "Enter is no cancel";
    EXPECT_TRUE(dlg.isVisible());

    // Without its button (the walk of a new album) nothing cancels.
    dlg.ShowCancelButton(false);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.CheckCancel(), 0);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.isVisible());
}

TEST(DlgRefreshTest, OwnerIsHeldOffWhileShown)
{
    QWidget owner;
    owner.show();
    {
        CDlgRefresh dlg;
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_FALSE(owner.isEnabled());
        // The dialog's own button has to stay usable although its owner is disabled, or the user
        // could not cancel.
        EXPECT_TRUE(dlg.CancelButton()->isEnabled());
        dlg.DestroyWindow();
        // The owner is freed by DestroyWindow itself; the dialog object is still alive at this
        // point.
        EXPECT_TRUE(owner.isEnabled());
    }
}

} // namespace
