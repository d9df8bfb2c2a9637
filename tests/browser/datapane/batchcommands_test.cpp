// Numbered titles, favourite marks and shooting dates of the selected items.
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgfavoriteregist.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/dialogs/dlgshotdateall.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>

namespace {

// Runs the batch commands on selected items (numbered titles, favourite marks, one shooting date)
// through their real dialogs and checks what they leave behind. A test puts pictures into the
// album, shows a folder or the search results, selects everything and registers a WhenModal
// handler before it starts the command, so that the handler is waiting when the dialog opens.
// Results are read back from the database and the album folder, not from the widgets; the date
// test also compares the shared g_ItemArray. Settings that shape the view or the dialog have to be
// written before Show or before the command.
class BatchCommandsTest : public FolderDisplayTest
{
protected:
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    // Reads the stored row and not g_ItemArray, so a title changed only in memory would not pass.
    // A failed read is recorded but does not stop the test.
    QString RowTitle(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item.Title;
    }
    // Makes a file with no database row, as a user might leave one in the album folder. The ASSERT
    // ends only this helper, so the calling test runs on after a failure.
    void WriteFile(const QString& name)
    {
        QFile f(m_albumDir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user's own");
    }
    // Runs the batch title change over the whole view with the base, digits
    // index and start number.
    void RenameAll(const QString& base, int place, int start)
    {
        // The dialog handler below only presses OK, so the base, digits index and start number
        // reach the command through these settings alone.
        MainFrameSettings& s = m_frame->Settings();
        s.RenameAllStr = base;
        s.RenameAllPlace = place;
        s.RenameAllStartNum = start;
        thumbs().Input().SelectAll();
        testsupport::WhenModal("CDlgRenameAll",
            [](QWidget* w) { static_cast<CDlgRenameAll*>(w)->GetDlgItem<QPushButton>(IDOK)->click(); });
        itemcmd::ChangeTitlesBatch(pane(), -1);
        // Limited to 20 rounds, so a dialog that stays open leads to failed checks instead of an
        // endless wait.
        for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
            Settle();
        Settle();
    }
    // Looks in the album folder itself, not in its subfolders, and matches the ending of the whole
    // file name. A user's file such as memo.xxx is therefore listed too.
    QStringList ParkedLeftovers() const
    {
        QStringList names;
        QDirIterator it(m_albumDir, QDir::Files);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().endsWith(QStringLiteral("xxx")))
                names.append(it.fileName());
        }
        return names;
    }
};

TEST_F(BatchCommandsTest, SerialNumbersWithTheirDigits)
{
    const std::vector<ItemData> items = AddPictureRows(3);
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // Digits index 3 pads to four digits, so start number 1 gives Name0001, Name0002 and Name0003
    // in import order.
    RenameAll(QStringLiteral("Name"), 3, 1);
    ASSERT_GE(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.messages().front().text,
        QStringLiteral("この処理を行うと元のタイトルに戻すことができません。よろしいですか？"));
    for (int i = 0; i < 3; ++i) {
        const QString title = QStringLiteral("Name000%1").arg(i + 1);
        EXPECT_EQ(RowTitle(items[size_t(i)].ItemNo), title);
        EXPECT_TRUE(OnDisk(title + QStringLiteral(".jpg"))) << qPrintable(title);
    }
    EXPECT_FALSE(OnDisk(QStringLiteral("p00.jpg")));

    // A number wider than the padding is kept whole: 12345 has five digits, and the third item
    // gets 12345 + 2 = 12347.
    RenameAll(QStringLiteral("Name"), 3, 12345);
    EXPECT_EQ(RowTitle(items[0].ItemNo), QStringLiteral("Name12345"));
    EXPECT_EQ(RowTitle(items[2].ItemNo), QStringLiteral("Name12347"));
}

TEST_F(BatchCommandsTest, ASwapPassesThroughParkedNamesAndLeavesTheUsersOwn)
{
    m_frame->Settings().LastSort = 8; // newest first: p01, then p00
    const std::vector<ItemData> items = AddPictureRows(2);
    WriteFile(QStringLiteral("memo.xxx"));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    ASSERT_EQ(g_ItemArray.GetAt(0)->Item.Title, QStringLiteral("p01"));
    // Index 1 pads to two digits. p01 is first in the view and must become p00 while the other
    // item still holds that name, and p00 must become p01, so neither rename can go straight to
    // its target.
    RenameAll(QStringLiteral("p"), 1, 0);
    EXPECT_EQ(RowTitle(items[1].ItemNo), QStringLiteral("p00"));
    EXPECT_EQ(RowTitle(items[0].ItemNo), QStringLiteral("p01"));
    EXPECT_TRUE(OnDisk(QStringLiteral("p00.jpg")));
    EXPECT_TRUE(OnDisk(QStringLiteral("p01.jpg")));
    // The temporary names must be gone, while the user's file with the same ending is untouched.
    EXPECT_EQ(ParkedLeftovers(), QStringList{QStringLiteral("memo.xxx")});
}

TEST_F(BatchCommandsTest, ANameTakenOnTheDiskGetsACopySuffix)
{
    const std::vector<ItemData> items = AddPictureRows(2);
    WriteFile(QStringLiteral("Name0001.jpg"));
    WriteFile(QStringLiteral("Name0002.jpg"));
    // Only the plain name is taken for the first item, so one copy suffix is enough. For the
    // second the first suffix is taken as well, which forces the numbered one.
    WriteFile(QStringLiteral("Name0002のコピー.jpg"));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    RenameAll(QStringLiteral("Name"), 3, 1);
    EXPECT_EQ(RowTitle(items[0].ItemNo), QStringLiteral("Name0001のコピー"));
    EXPECT_EQ(RowTitle(items[1].ItemNo), QStringLiteral("Name0002のコピーその2"));
    EXPECT_TRUE(OnDisk(QStringLiteral("Name0001のコピー.jpg")));
    EXPECT_TRUE(OnDisk(QStringLiteral("Name0002のコピーその2.jpg")));
}

TEST_F(BatchCommandsTest, SearchResultsAreRenamedEachInItsOwnFolder)
{
    const ItemData top = Import(Picture(QStringLiteral("top.jpg")));
    FolderData sub;
    sub.Kind = NK_LOCAL_FOLDER;
    sub.DesktopNo = m_albumNo;
    sub.Path = QStringLiteral("sub");
    ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/sub")));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), sub, false));
    QString src = Picture(QStringLiteral("inner.jpg"));
    QString folderPath = m_albumDir + QStringLiteral("/sub/");
    FolderData node = sub;
    bool created = false;
    ItemData inner;
    ASSERT_EQ(ImportFile(&db(), nullptr, &inner, nullptr, src, folderPath, nullptr, nullptr, false, nullptr,
                  &node, &created, &sub, true, false),
        IMPORT_DONE);
    // The search view shows the stored hits, so old ones are cleared first. The two hits lie in
    // different folders, the album's root and "sub".
    ASSERT_TRUE(db().ClearSearchHits());
    ASSERT_TRUE(db().AddSearchHit(top.ItemNo));
    ASSERT_TRUE(db().AddSearchHit(inner.ItemNo));
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(search);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    m_frame->Settings().RenameAllStr = QStringLiteral("S");
    RenameAll(QStringLiteral("S"), 0, 1);
    // The order of the hits is not fixed here, so the titles are read back rather than predicted.
    // What counts is that they differ and that each file stays in its item's folder.
    const QString topTitle = RowTitle(top.ItemNo), innerTitle = RowTitle(inner.ItemNo);
    EXPECT_NE(topTitle, innerTitle);
    EXPECT_TRUE(OnDisk(topTitle + QStringLiteral(".jpg")));
    EXPECT_TRUE(OnDisk(QStringLiteral("sub/") + innerTitle + QStringLiteral(".jpg")));
    EXPECT_FALSE(OnDisk(innerTitle + QStringLiteral(".jpg"))) << "no file moved into the first item's folder";
    EXPECT_FALSE(OnDisk(QStringLiteral("sub/inner.jpg")));
}

TEST_F(BatchCommandsTest, FavouriteMarksFollowTheDialog)
{
    const std::vector<ItemData> items = AddPictureRows(2);
    ItemData marked = items[0];
    // Tag n is bit 0x10 << (n - 1), so tag 3 is 0x40. The row is written before Show so that the
    // list is read with the mark in it.
    marked.ExtFlag = 0x40; // tag 3
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_EXTFLAG, marked));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    thumbs().Input().SelectAll();
    testsupport::WhenModal("CDlgFavoriteRegist", [](QWidget* w) {
        auto* dlg = static_cast<CDlgFavoriteRegist*>(w);
        // Check boxes count from 0, so box 2 is tag 3. One of the two selected items has it, hence
        // the partial state.
        EXPECT_EQ(dlg->CheckBox(2)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(dlg->CheckBox(0)->checkState(), Qt::Unchecked);
        // Box 2 is left partial, which must keep each item's own bit: 0x40 | 0x10 = 0x50 for the
        // first item, 0x10 alone for the second.
        dlg->CheckBox(0)->setCheckState(Qt::Checked);
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    itemcmd::RegisterFavorites(pane(), -1);
    auto flags = [&](qint32 no) {
        ItemData item;
        item.ItemNo = no;
        EXPECT_TRUE(db().GetItem(item));
        return item.ExtFlag;
    };
    EXPECT_EQ(flags(items[0].ItemNo), 0x50u) << "tag 3 kept, tag 1 set";
    EXPECT_EQ(flags(items[1].ItemNo), 0x10u);
}

TEST_F(BatchCommandsTest, OneShootingDateForTheSelection)
{
    const std::vector<ItemData> items = AddPictureRows(2);
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    thumbs().Input().SelectAll();
    testsupport::WhenModal("CDlgShotDateAll", [](QWidget* w) {
        auto* dlg = static_cast<CDlgShotDateAll*>(w);
        // 29 February exists in 2004, a leap year. Minutes are not filled in, and the expected
        // time is 13:00:00.
        const std::pair<int, const char*> fields[]{{CDlgShotDateAll::IDC_YEAR, "2004"},
            {CDlgShotDateAll::IDC_MONTH, "2"}, {CDlgShotDateAll::IDC_DAY, "29"},
            {CDlgShotDateAll::IDC_HOUR, "13"}};
        for (const auto& [id, text] : fields)
            dlg->GetDlgItem<QLineEdit>(id)->setText(QString::fromUtf8(text));
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    QueueItemCommand(pane(), itemcmd::SetShootingDates, 0);
    // The queued command may not have opened its dialog yet when this condition is first tested;
    // the Settle after the loop still gives it a turn.
    for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
        Settle();
    Settle();
    for (const ItemData& it : items) {
        ItemData row;
        row.ItemNo = it.ItemNo;
        ASSERT_TRUE(db().GetItem(row));
        EXPECT_EQ(row.ItemDateTime, COleDateTime(2004, 2, 29, 13, 0, 0));
        // The list entry is compared as well as the row, since a view drawn from an old entry
        // would go on showing the former date.
        EXPECT_EQ(
            g_ItemArray.GetAt(IndexOf(it.ItemNo))->Item.ItemDateTime, COleDateTime(2004, 2, 29, 13, 0, 0));
    }
}

} // namespace
