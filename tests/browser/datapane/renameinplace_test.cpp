// Operation code 13 opens the title edit on the active view, and both views'
// edits end in the title change.
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "shell/controls/titleedit.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/modeaccelerators.h"

#include <QFile>
#include <QLineEdit>
#include <functional>

namespace {

// Adds views of an item's name on disk and in its row, because a title change has to rename the
// file and update the database together.
class RenameInPlaceTest : public FolderDisplayTest
{
protected:
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    QString RowName(qint32 itemNo)
    {
        // Read afresh from the database and not from g_ItemArray, so the result shows what was
        // really stored.
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item.Title + u'.' + item.Ext;
    }
    testsupport::MessageRecorder m_boxes;
};

// One item goes through a refused title, an accepted one and a cancelled edit; each stage starts
// from what the one before left.
TEST_F(RenameInPlaceTest, TheCellsEditEndsInTheTitleChange)
{
    const ItemData a = Import(Picture(QStringLiteral("beach.jpg")));
    Import(Picture(QStringLiteral("hill.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    const int index = IndexOf(a.ItemNo);
    ASSERT_GE(index, 0);

    // Keep is needed here: handing the focus back to the cells after the command would take it
    // away from the editor just opened.
    QueueItemCommand(pane(), itemcmd::RenameInPlace, index, CommandFocus::Keep);
    Settle();
    // The editor is a child of the viewport, so finding none means that no edit is open.
    auto* edit = thumbs().viewport()->findChild<CTitleEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("beach"));
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 133) << "the text-editing keys";

    // A title taken by the other item (any case): the message and the edit again.
    edit->setText(QStringLiteral("HILL"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("タイトルの変更"));
    EXPECT_TRUE(m_boxes.lastText().startsWith(QStringLiteral("フォルダ内に同名のタイトル「 HILL 」")));
    // Looked up again, because the pointer to the first editor must not be used once that edit has
    // ended.
    edit = thumbs().viewport()->findChild<CTitleEdit*>();
    ASSERT_NE(edit, nullptr) << "reopened";
    edit->setText(QStringLiteral("夕暮れ"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(OnDisk(QStringLiteral("夕暮れ.jpg")));
    EXPECT_FALSE(OnDisk(QStringLiteral("beach.jpg")));
    EXPECT_EQ(RowName(a.ItemNo), QStringLiteral("夕暮れ.jpg"));
    // The disk, the row and the loaded entry must all carry the new title. The item also keeps its
    // index, which the next edit uses again.
    EXPECT_EQ(g_ItemArray.GetAt(index)->Item.Title, QStringLiteral("夕暮れ"));
    // Table 133 was in force during the edit; closing it has to bring back the table for the
    // ordinary view.
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 128);
    EXPECT_EQ(thumbs().viewport()->findChild<CTitleEdit*>(), nullptr);

    // A cancelled edit renames nothing.
    QueueItemCommand(pane(), itemcmd::RenameInPlace, index, CommandFocus::Keep);
    Settle();
    edit = thumbs().viewport()->findChild<CTitleEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("other"));
    QTest::keyClick(edit, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(OnDisk(QStringLiteral("夕暮れ.jpg")));
    EXPECT_FALSE(OnDisk(QStringLiteral("other.jpg")));
}

TEST_F(RenameInPlaceTest, TheListsEditEndsInTheTitleChange)
{
    const ItemData a = Import(Picture(QStringLiteral("T.jpg")));
    Show(m_root);
    // The switch comes after the folder is shown, so the list has to present entries that are
    // already loaded.
    pane().Modes().ChangeDisplayMode(DM_LIST);
    Settle();
    CDataListCtrl* list = pane().ListCtrl();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->Model().rowCount(), 1);
    const int index = IndexOf(a.ItemNo);
    // A selection made in the list must also be what the pane reports. The Enter at the end of the
    // test opens this selected item.
    list->SelectOnly(index);
    EXPECT_EQ(pane().SelectedIndices(), std::vector<int>{index});

    QueueItemCommand(pane(), itemcmd::RenameInPlace, index, CommandFocus::Keep);
    Settle();
    auto* edit = list->findChild<QLineEdit*>(QStringLiteral("DataListEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("U"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(OnDisk(QStringLiteral("U.jpg")));
    EXPECT_EQ(RowName(a.ItemNo), QStringLiteral("U.jpg"));
    // FindRow turns an entry index into a list row, as the two need not be equal; column 0 holds
    // the title.
    EXPECT_EQ(list->Model().Text(list->FindRow(index), 0), QStringLiteral("U"));
    // The Enter that ended the edit belongs to the edit: the item does not open.
    EXPECT_FALSE(m_view->IsViewerMode());
    EXPECT_TRUE(list->isVisible());
    // Enter on the list itself still opens the selected item.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(m_view->IsViewerMode());
}

// A thumbnail chosen with the mouse is the one the title command and F2 edit.
TEST_F(RenameInPlaceTest, MenuAndF2EditTheClickedThumbnail)
{
    // The second item shows up a mistake: an edit opened on the wrong cell would start with
    // "beach".
    Import(Picture(QStringLiteral("beach.jpg")));
    const ItemData b = Import(Picture(QStringLiteral("hill.jpg")));
    Show(m_root);
    ASSERT_TRUE(pane().IsThumbnailViewActive());
    const int index = IndexOf(b.ItemNo);
    ASSERT_GE(index, 0);
    struct Way {
        const char* name;
        std::function<void()> start;
    };
    const Way ways[]{
        {"menu", [this] { m_frame->OnCommand(cmd::Rename); }},
        {"F2", [this] { QTest::keyClick(&thumbs(), Qt::Key_F2); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Cleared in each round, so that F2 cannot pass on the selection left by the menu round.
        thumbs().Input().SelectNone();
        // The click goes to the middle of the picture, in viewport coordinates, so it lands on the
        // cell and not in the space between cells.
        QTest::mouseClick(thumbs().viewport(), Qt::LeftButton, Qt::NoModifier,
            thumbs().Cell(index)->GetPictureRect().center());
        Settle();
        ASSERT_EQ(pane().SelectedIndices(), std::vector<int>{index});
        thumbs().setFocus();
        way.start();
        Settle();
        auto* edit = thumbs().viewport()->findChild<CTitleEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("hill"));
        // Cancelling leaves the title "hill" and no open editor, which is the state the next round
        // expects.
        QTest::keyClick(edit, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(thumbs().viewport()->findChild<CTitleEdit*>(), nullptr);
    }
    EXPECT_FALSE(m_view->IsViewerMode());
    EXPECT_EQ(m_boxes.count(), 0u);
}

TEST_F(RenameInPlaceTest, ReadOnlyAlbumIsNotEdited)
{
    const ItemData a = Import(Picture(QStringLiteral("T.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // Set only after the import and the display, since the import itself has to write to the
    // album.
    g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo)->ReadOnly = 1;
    QueueItemCommand(pane(), itemcmd::RenameInPlace, IndexOf(a.ItemNo), CommandFocus::Keep);
    Settle();
    // The refusal comes before the editor opens: one message, and no edit left behind it.
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("このメディアは書き込みできません。"));
    EXPECT_EQ(thumbs().viewport()->findChild<CTitleEdit*>(), nullptr);
}

} // namespace
