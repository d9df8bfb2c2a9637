#include "shell/progress/progressdialogs.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ProgressDialogs, CreateDisablesTheOwnerAndDestroyEnablesItAgain)
{
    QMainWindow owner;
    owner.show();
    {
        CDlgProgress dlg;
        ASSERT_EQ(dlg.Create(&owner), 1);
        EXPECT_FALSE(owner.isEnabled());
        dlg.DestroyWindow();
        EXPECT_TRUE(owner.isEnabled());
    }
    {
        // The destructor ends a dialog that is still shown.
        CDlgCopyProgress dlg;
        dlg.Create(&owner);
        EXPECT_FALSE(owner.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());

    // An owner that was already disabled stays disabled afterwards.
    owner.setEnabled(false);
    {
        CDlgImportProgress dlg;
        dlg.Create(&owner);
        dlg.DestroyWindow();
    }
    EXPECT_FALSE(owner.isEnabled());
}

TEST(ProgressDialogs, CancelIsReportedOnceAndSeenWhileEventsAreDispatched)
{
    CDlgProgress dlg;
    dlg.Create(nullptr);
    EXPECT_EQ(dlg.CheckCancel(), 0);
    // The press arrives as an event; CheckCancel dispatches it before it answers.
    QTimer::singleShot(0, &dlg, [&] { dlg.findChild<QPushButton*>()->click(); });
    EXPECT_EQ(dlg.CheckCancel(), 1);
    EXPECT_EQ(dlg.CheckCancel(), 0);
}

TEST(ProgressDialogs, BarPercentAndTexts)
{
    CDlgProgress bar;
    bar.SetRange(0, 200);
    bar.SetPos(50);
    EXPECT_EQ(bar.PercentText(), QStringLiteral("25%"));
    bar.SetRange(0, 100000); // the bar is 16-bit
    EXPECT_EQ(bar.High(), 32767);

    CDlgProgressText text;
    text.SetText(QStringLiteral("検索中..."));
    EXPECT_EQ(text.Text(), QStringLiteral("検索中..."));

    CDlgCopyProgress copy;
    copy.SetOperation(4);
    EXPECT_EQ(copy.windowTitle(), QStringLiteral("移動"));
    EXPECT_EQ(copy.OperationText(), QStringLiteral("データの移動中..."));
    copy.SetOperation(9); // unknown codes change nothing
    EXPECT_EQ(copy.windowTitle(), QStringLiteral("移動"));
    copy.SetTexts(QStringLiteral("キャンセル処理中..."), QString());
    EXPECT_EQ(copy.NameText(), QStringLiteral("キャンセル処理中..."));

    CDlgImportProgress imp;
    imp.SetFileCount(2, 5);
    imp.SetFileName(QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(imp.Text(), QStringLiteral("5ファイル中の2ファイル目\nIMG_0001.JPG をインポート中です。"));
    imp.SetImportingText(QStringLiteral("(1ページ)"));
    EXPECT_EQ(
        imp.Text(), QStringLiteral("5ファイル中の2ファイル目\nIMG_0001.JPG(1ページ) をインポート中です。"));
    imp.SetFileCount(1, 1); // a single file shows no count line
    imp.SetFileStatusText(QStringLiteral(" 保存中"));
    EXPECT_EQ(imp.Text(), QStringLiteral("IMG_0001.JPG 保存中"));
    imp.SetPos(40);
    EXPECT_EQ(imp.PercentText(), QStringLiteral("40%"));
}
