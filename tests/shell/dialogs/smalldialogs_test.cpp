// The small dialogs, run modally and answered through their buttons.
#include "shell/dialogs/dlgdebuginfo.h"
#include "shell/dialogs/dlgmediaswap.h"
#include "shell/dialogs/dlgtakeovernotice.h"
#include "shell/dialogs/dlgyesnoall.h"
#include "support/testenv.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(SmallDialogs, YesNoAllReturnsTheButtonsCode)
{
    QMainWindow owner;
    owner.show();
    // 6 and 7 are the Windows values of IDYES and IDNO. The button texts contain the "&" of their
    // shortcut key, because QPushButton::text() returns it too.
    const struct {
        const char* button;
        int result;
    } cases[] = {
        {"はい(&Y)", 6},
        {"すべてはい(&A)", 10},
        {"いいえ(&N)", 7},
        {"すべていいえ(&L)", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CDlgYesNoAll dlg(&owner);
        dlg.m_strMessage = QStringLiteral("ドライブ E: が見つかりません。\n登録を削除しますか?");
        dlg.m_strCaption = QStringLiteral("Orrindav.2.0");
        QString shownMessage, shownCaption;
        // Starts as true, so the check after DoModal also fails if the callback never ran.
        bool ownerEnabled = true;
        testsupport::WhenModal("CDlgYesNoAll", [&](QWidget* w) {
            shownCaption = w->windowTitle();
            // The dialogs' child widgets carry their numeric control id as object name, which is
            // how these tests find them.
            shownMessage = w->findChild<QLabel*>(QStringLiteral("574"))->text();
            ownerEnabled = owner.isEnabled();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(c.button))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(shownCaption, QStringLiteral("Orrindav.2.0"));
        EXPECT_EQ(shownMessage, dlg.m_strMessage);
        // The owner is locked only while the dialog runs: disabled inside the callback, enabled
        // again once DoModal has returned.
        EXPECT_FALSE(ownerEnabled);
        EXPECT_TRUE(owner.isEnabled());
    }
}

TEST(SmallDialogs, MediaSwapShowsLabelAndSerialAndAnswersOkOrCancel)
{
    // The serial is padded to eight hex digits and split in the middle: 0x1a2b3c becomes 001A2B3C,
    // then "001A-2B3C".
    EXPECT_EQ(CDlgMediaSwap::FormatSerial(0x1a2b3c), QStringLiteral("001A-2B3C"));
    // A value with the top bit set must be formatted as unsigned, without a sign.
    EXPECT_EQ(CDlgMediaSwap::FormatSerial(0xDEADBEEF), QStringLiteral("DEAD-BEEF"));
    for (const int answer : {IDOK, IDCANCEL}) {
        CDlgMediaSwap dlg;
        // The dialog shows the string it is given, so the caller formats the serial first.
        dlg.m_strSerial = CDlgMediaSwap::FormatSerial(0x1234ABCD);
        dlg.m_strLabel = QStringLiteral("PHOTO_2006");
        QString serial, label;
        testsupport::WhenModal("CDlgMediaSwap", [&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("リムーバブルメディアの交換"));
            serial = w->findChild<QLabel*>(QStringLiteral("3192"))->text();
            label = w->findChild<QLabel*>(QStringLiteral("3191"))->text();
            // The buttons are named after their result codes, so the answer picks the button and
            // is also the value DoModal has to return.
            QTest::mouseClick(w->findChild<QPushButton*>(QString::number(answer)), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_EQ(serial, QStringLiteral("1234-ABCD"));
        EXPECT_EQ(label, QStringLiteral("PHOTO_2006"));
    }
}

TEST(SmallDialogs, DebugInfoAndTakeOverNotice)
{
    CDlgDebugInfo dlg;
    dlg.m_strItemNo = QStringLiteral("42");
    dlg.m_strItemType = QStringLiteral("1");
    dlg.m_strFolderNo = QStringLiteral("7");
    QStringList shown;
    testsupport::WhenModal("CDlgDebugInfo", [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("デバッグ用詳細表示"));
        // The ids are in the order item number, item type, folder number, so swapped labels would
        // show up in the list.
        for (const char* id : {"561", "562", "563"})
            shown << w->findChild<QLabel*>(QString::fromLatin1(id))->text();
        // The key goes to the dialog itself, not to a button, and still has to end it with IDOK.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("42"), QStringLiteral("1"), QStringLiteral("7")}));

    CDlgTakeOverNotice notice;
    // Create returns at once and leaves the notice open without a modal loop, so no callback is
    // needed and its labels can be read directly.
    EXPECT_TRUE(notice.Create());
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(notice.windowFlags() & Qt::FramelessWindowHint);
    QStringList texts;
    for (QLabel* l : notice.findChildren<QLabel*>())
        texts << l->text();
    // The message only has to be among the label texts, so the notice may have other labels as
    // well.
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Orrindaの\n旧バージョンのデータを引き継いでいます。\nしばらくお待ちください。")));
}
