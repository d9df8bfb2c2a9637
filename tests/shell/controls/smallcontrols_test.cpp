// The edit menu's enabled entries, the close button and the icon list's frame.
#include "shell/controls/closebutton.h"
#include "shell/controls/contextmenuedit.h"
#include "shell/controls/drophighlightlistctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives the command ids of the entries that can be chosen, in menu order. Each action carries its
// id as its data, so the check does not depend on the entry texts.
QStringList enabledEntries(CContextMenuEdit& edit)
{
    // Built without a parent, the menu has no Qt owner, so the pointer deletes it.
    std::unique_ptr<QMenu> menu(edit.BuildMenu(nullptr));
    QStringList on;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            on << QString::number(a->data().toInt());
    return on;
}

} // namespace

TEST(ContextMenuEdit, EntriesEnabledOnlyWhenTheyCanAct)
{
    // Text left on the clipboard would enable the paste entry, 3043, and spoil the empty list
    // expected first.
    QApplication::clipboard()->clear();
    CContextMenuEdit edit;
    EXPECT_EQ(enabledEntries(edit), QStringList());

    edit.setText(QStringLiteral("夏の写真"));
    // 3045 needs only some text; 3041, 3042 and 3044 also need a selection.
    EXPECT_EQ(enabledEntries(edit), QStringList{QStringLiteral("3045")});

    edit.selectAll();
    EXPECT_EQ(enabledEntries(edit),
        (QStringList{
            QStringLiteral("3041"), QStringLiteral("3042"), QStringLiteral("3044"), QStringLiteral("3045")}));

    edit.RunCommand(CContextMenuEdit::ID_EDIT_CUT);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("夏の写真"));
    // Something to undo and something to paste.
    EXPECT_EQ(enabledEntries(edit), (QStringList{QStringLiteral("3038"), QStringLiteral("3043")}));
    // The clipboard still holds the cut text, so only the read-only state can take 3043 away.
    edit.setReadOnly(true);
    EXPECT_FALSE(enabledEntries(edit).contains(QStringLiteral("3043")));
    edit.setReadOnly(false);
    edit.RunCommand(CContextMenuEdit::ID_EDIT_PASTE);
    EXPECT_EQ(edit.text(), QStringLiteral("夏の写真"));
}

TEST(CloseButton, PressCancelsTheDialogAtOnce)
{
    QDialog dialog;
    CCloseButton button(&dialog);
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Only the press is sent, no release, so the press alone has to cancel.
    QTest::mousePress(&button, Qt::LeftButton);
    // The wait counts only signals that arrive while it runs, so the rejection has to come from
    // the event loop after the press handler has returned.
    EXPECT_TRUE(rejected.wait(1000));
    EXPECT_EQ(rejected.count(), 1);
}

TEST(DropHighlightListCtrl, FramesTheSelectedOrForcedItem)
{
    CDropHighlightListCtrl list;
    list.resize(300, 200);
    for (int i = 0; i < 4; ++i)
        list.addItem(QStringLiteral("項目%1").arg(i));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(2);
    list.viewport()->repaint();
    EXPECT_EQ(list.HighlightedItem(), 2);
    // A forced item goes before the current row, which is still 2.
    list.SetHighlightItem(3);
    EXPECT_EQ(list.HighlightedItem(), 3);
    const QRect r = list.visualRect(list.model()->index(3, 0));
    const QImage shot = list.viewport()->grab().toImage();
    // Two pixels in from the item's corner lies on the dark red frame.
    EXPECT_EQ(shot.pixel(r.left() + 2, r.top() + 2), qRgb(0xBA, 0, 0));
    list.ForgetHighlight();
    // Forgetting gives 0 and does not fall back to row 2, which was made current above.
    EXPECT_EQ(list.HighlightedItem(), 0);
}
