// Deleting items: their files go to the bin, the rows follow the files.
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"

#include <QDirIterator>
#include <QFile>

namespace {

// Checks a deletion in the places that must agree afterwards: the album directory, the bin, the
// database rows and the shown entries in g_ItemArray. The tests import pictures first and then
// show the root folder, because cells can be selected by item number once the folder is listed.
// The deletion is then requested by a queued command, a key or a direct call, and Settle runs
// before the results are read. Message boxes are recorded in m_boxes, whose count runs on through
// a test; an answer other than consent has to be queued before the box appears.
class DeleteItemsTest : public FolderDisplayTest
{
protected:
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    // Reads the bin's directory anew on each call, so it must be called after the deletion has
    // settled. A bin directory that does not exist yet gives an empty list.
    static QStringList Trashed()
    {
        QStringList names;
        QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files"));
        while (it.hasNext()) {
            it.next();
            names.append(it.fileName());
        }
        return names;
    }
    // The title is passed without its extension, which is a separate key. A failed query fails the
    // test by itself, so false can't pass unnoticed for "no such item".
    bool Registered(const QString& title, const QString& ext = QStringLiteral("jpg"))
    {
        bool found = false;
        int no = 0;
        EXPECT_TRUE(db().FindItemByName(m_root.FolderNo, title, ext, found, no));
        return found;
    }
    // Takes item numbers, which stay valid when positions shift, and turns them into cell
    // positions at the time of the call. The old selection is cleared first, so exactly the given
    // items end up selected.
    void Select(const std::vector<qint32>& itemNos)
    {
        thumbs().Input().SelectNone();
        for (const qint32 no : itemNos)
            thumbs().Cell(IndexOf(no))->SetSelected(true);
    }
    // Puts a file in the album directory without importing it, so it has no item of its own. The
    // file is closed, and its content flushed, when f goes out of scope.
    void WriteText(const QString& name)
    {
        QFile f(m_albumDir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("memo");
    }
};

TEST_F(DeleteItemsTest, CompanionTextsAndStackPagesGoToTheBinWithTheirRows)
{
    const ItemData single = Import(Picture(QStringLiteral("single.jpg")));
    const ItemData b = Import(Picture(QStringLiteral("pageb.jpg")));
    const ItemData c = Import(Picture(QStringLiteral("pagec.jpg")));
    const ItemData kept = Import(Picture(QStringLiteral("kept.jpg")));
    WriteText(QStringLiteral("single.jpg.txt"));
    WriteText(QStringLiteral("pagec.jpg.txt"));
    ItemData stack;
    stack.Title = QStringLiteral("束");
    stack.FolderNo = m_root.FolderNo;
    const qint32 pages[]{b.ItemNo, c.ItemNo};
    ASSERT_TRUE(db().MakeStack(pages, 2, stack));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // Four pictures make three entries: the two pages are shown as the one stack, beside single
    // and kept.
    ASSERT_EQ(g_ItemArray.GetSize(), 3);
    Select({single.ItemNo, stack.ItemNo});

    // The command works on the selection, not on the index 0 passed here: both selected entries
    // go, and with nothing selected the same call is refused.
    QueueItemCommand(pane(), itemcmd::Delete, 0);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u) << "the confirmation only";
    EXPECT_TRUE(m_boxes.lastText().contains(QStringLiteral("ごみ箱")));
    for (const char* name : {"single.jpg", "single.jpg.txt", "pageb.jpg", "pagec.jpg", "pagec.jpg.txt"}) {
        EXPECT_FALSE(OnDisk(QString::fromUtf8(name))) << name;
        EXPECT_TRUE(Trashed().contains(QString::fromUtf8(name))) << name;
    }
    EXPECT_FALSE(Registered(QStringLiteral("single")));
    EXPECT_FALSE(Registered(QStringLiteral("pageb")));
    EXPECT_FALSE(Registered(QStringLiteral("pagec")));
    // The stack's own entry is gone from the list, and no page may still point to its number.
    EXPECT_EQ(db().CountStackPages(stack.ItemNo), 0);
    EXPECT_TRUE(OnDisk(QStringLiteral("kept.jpg")));
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.ItemNo, kept.ItemNo);
    EXPECT_EQ(thumbs().CellCount(), 1);
}

TEST_F(DeleteItemsTest, AFileTheBinRefusesKeepsItsItemWhileTheOthersGo)
{
    const ItemData gone = Import(Picture(QStringLiteral("gone.jpg")));
    // The bin keeps a note named after the file plus ".trashinfo": a name this
    // long leaves the note no room, so the bin refuses this one file.
    const QString longTitle(246, u'L');
    // The file's own name is 246 + 4 = 250 characters and fits the usual limit of 255 bytes, while
    // the note's name would need 250 + 10 = 260.
    const ItemData stays = Import(Picture(longTitle + QStringLiteral(".jpg")));
    ASSERT_GT(stays.ItemNo, 0);
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    thumbs().Input().SelectNone();
    thumbs().Cell(IndexOf(gone.ItemNo))->SetSelected(true);
    thumbs().Cell(IndexOf(stays.ItemNo))->SetSelected(true);
    // The refused file comes last, so the bin has taken the other first.
    itemcmd::DeleteItems(pane(), {IndexOf(gone.ItemNo), IndexOf(stays.ItemNo)});
    Settle();

    EXPECT_FALSE(OnDisk(QStringLiteral("gone.jpg")));
    EXPECT_FALSE(Registered(QStringLiteral("gone")));
    EXPECT_TRUE(OnDisk(longTitle + QStringLiteral(".jpg")));
    EXPECT_TRUE(Registered(longTitle));
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.ItemNo, stays.ItemNo);
    // The user is told which file stayed.
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("データの削除"));
    // The full path must be the last line of the message, so no other file is named after it.
    EXPECT_TRUE(m_boxes.lastText().endsWith(u'\n' + m_albumDir + u'/' + longTitle + QStringLiteral(".jpg")))
        << qPrintable(m_boxes.lastText());
}

// Delete released over the preview asks for the deletion, except while the
// thumbnail pane's selection rectangle is being drawn.
TEST_F(DeleteItemsTest, DeleteInThePreviewWaitsForTheRubberBand)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    Select({a.ItemNo});
    QWidget* preview = m_view->PreviewPane();
    ASSERT_NE(preview, nullptr);
    const QPoint background = thumbs().viewport()->rect().bottomRight() - QPoint(4, 4);
    // The press has to land below the picture, on empty background, or it would not start a
    // selection rectangle.
    ASSERT_LT(thumbs().Cell(0)->GetPictureRect().bottom(), background.y());

    QTest::mousePress(thumbs().viewport(), Qt::LeftButton, Qt::NoModifier, background);
    ASSERT_TRUE(thumbs().Input().IsBandActive());
    QTest::keyRelease(preview, Qt::Key_Delete);
    Settle();
    EXPECT_EQ(m_boxes.count(), 0u) << "nothing asked while the band is drawn";
    QTest::mouseRelease(thumbs().viewport(), Qt::LeftButton, Qt::NoModifier, background);
    ASSERT_FALSE(thumbs().Input().IsBandActive());

    // Drawing the rectangle may have changed the selection. With nothing selected, the command
    // would show its refusal instead, and the count of one box below would be met by the wrong
    // box.
    Select({a.ItemNo});
    m_boxes.queueAnswer(IDNO);
    QTest::keyRelease(preview, Qt::Key_Delete);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u) << "the deletion's question";
    EXPECT_TRUE(OnDisk(QStringLiteral("a.jpg")));
}

TEST_F(DeleteItemsTest, NoDeletesNothing)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    Select({a.ItemNo});
    m_boxes.queueAnswer(IDNO);
    QueueItemCommand(pane(), itemcmd::Delete, 0);
    Settle();
    EXPECT_TRUE(OnDisk(QStringLiteral("a.jpg")));
    EXPECT_TRUE(Registered(QStringLiteral("a")));
    EXPECT_EQ(g_ItemArray.GetSize(), 1);
}

TEST_F(DeleteItemsTest, RefusalsOfTheCommand)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);

    thumbs().Input().SelectNone();
    QueueItemCommand(pane(), itemcmd::Delete, 0);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("データが選択されていません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("データの削除"));

    // The Delete key of the view reaches the command on a read-only album too.
    g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo)->ReadOnly = 1;
    Select({a.ItemNo});
    thumbs().setFocus();
    QTest::keyClick(thumbs().viewport(), Qt::Key_Delete);
    QTest::keyClick(&thumbs(), Qt::Key_Delete);
    Settle();
    // The key is sent to the viewport and to the view itself. At least one of the two must bring a
    // second box after the refusal above.
    ASSERT_GE(m_boxes.count(), 2u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("このメディアは書き込みできません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("データの削除"));
    EXPECT_TRUE(OnDisk(QStringLiteral("a.jpg")));
    EXPECT_TRUE(Registered(QStringLiteral("a")));
}

} // namespace
