// Through the real main view: a title change, shooting dates, encryption, a
// format conversion, stacks and dropped or pasted files change, remove or insert their
// entries in the shown list, and the thumbnail view, the list view, the
// preview and the status bar follow without the folder being read again.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datapanedroptarget.h"
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgshotdateall.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/preview/previewpane.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgfileconvert.h"
#include "pipeline/dialogs/dlgpasswordbase.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framestatusbar.h"

#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

namespace {

// Each test starts with a, b and c imported and shown, and then edits them through the pane or the
// frame. A spy on modelReset of g_ItemArray tells whether the list was read again, while the views
// are compared with that same list.
class NoReloadEditsTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            m_items.push_back(Import(Picture(QString::fromUtf8(name), 200, 100)));
        Show(m_root);
        ASSERT_EQ(g_ItemArray.GetSize(), 3);
    }
    CPreviewPane& preview() { return *m_view->Preview(); }
    CBrowserContext& context() { return m_view->Context(); }
    // Selects one item as a user would and returns once the browser context names it as current.
    // The tests call it before an edit so that the edit and the preview start from a known item.
    void Choose(qint32 itemNo)
    {
        thumbs().Input().SelectOnly(IndexOf(itemNo));
        // The selection is followed up through a timer, so the current item is checked only after
        // it has run out.
        QTRY_VERIFY(!thumbs().Input().IsFocusTimerActive());
        Settle();
        ASSERT_EQ(context().CurrentItemNo(), itemNo);
    }
    // Runs the event loop until no modal dialog is left, for at most 20 rounds so that a dialog
    // that stays open cannot hang the test. The last round lets the work after the dialog finish.
    static void SettleModal()
    {
        for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
            Settle();
        Settle();
    }
    // Has to be called before the command that opens the dialog, since it only registers the
    // answer. The hour is always set to 9, and the minutes are left as the dialog has them.
    static void AnswerShotDate(const char* year, const char* month, const char* day)
    {
        // Copies the pointers and not the texts, so the strings must still exist when the dialog
        // opens; the callers pass literals.
        testsupport::WhenModal("CDlgShotDateAll", [year, month, day](QWidget* w) {
            auto* dlg = static_cast<CDlgShotDateAll*>(w);
            const std::pair<int, const char*> fields[]{{CDlgShotDateAll::IDC_YEAR, year},
                {CDlgShotDateAll::IDC_MONTH, month}, {CDlgShotDateAll::IDC_DAY, day},
                {CDlgShotDateAll::IDC_HOUR, "9"}};
            for (const auto& [id, text] : fields)
                dlg->GetDlgItem<QLineEdit>(id)->setText(QString::fromUtf8(text));
            dlg->GetDlgItem<QPushButton>(IDOK)->click();
        });
    }
    // Answers the next password dialog with the text, once it shows.
    static void AnswerPassword(const QString& password)
    {
        // On the heap because it must outlive this call: it polls every 5 ms from inside the
        // dialog's own event loop, then stops and deletes itself after one answer. Each dialog
        // therefore needs a call of its own, made before the command.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, password] {
            auto* dlg = qobject_cast<CDlgPasswordBase*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            poll->stop();
            poll->deleteLater();
            // A dialog without a confirmation field yields null for it and is skipped, so the same
            // helper answers both encryption and decryption.
            for (int id : {IDC_EDIT_PASSWORD, IDC_EDIT_PASSWORD_CONFIRM})
                if (auto* edit = dlg->GetDlgItem<QLineEdit>(id))
                    edit->setText(password);
            dlg->OnOK();
        });
        poll->start(5);
    }
    QStringList ListTitles()
    {
        QStringList titles;
        for (int row = 0; row < pane().ListCtrl()->Model().rowCount(); ++row)
            titles.append(pane().ListCtrl()->Model().Text(row, 0));
        // Sorted here, so the expected titles do not depend on how the list view orders its rows.
        titles.sort();
        return titles;
    }
    // Copies of the rows as imported, in the order a, b, c. Edits made through the pane do not
    // reach them, but their item numbers stay valid for lookups.
    std::vector<ItemData> m_items;
};

} // namespace

TEST_F(NoReloadEditsTest, ATitleAndShootingDatesChangeTheirEntriesInEveryView)
{
    Choose(m_items[1].ItemNo);
    const int index = IndexOf(m_items[1].ItemNo);
    // Kept to compare the pointer after the rename: the same pointer means the cell was updated in
    // place and not built anew.
    CThumbCell* cell = thumbs().Cell(index);
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&g_ItemArray, &QAbstractItemModel::dataChanged);

    // The end of an in-place title edit.
    EXPECT_EQ(pane().RenameItem(index, QStringLiteral("夏"), QStringLiteral("b")), 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).value<QModelIndex>().row(), index);
    EXPECT_EQ(g_ItemArray.GetAt(index)->Item.Title, QStringLiteral("夏"));
    EXPECT_EQ(thumbs().Cell(index), cell) << "the cell stays";
    EXPECT_TRUE(QFile::exists(m_albumDir + QStringLiteral("/夏.jpg")));
    EXPECT_EQ(preview().CurrentItemNo(), m_items[1].ItemNo);
    EXPECT_EQ(m_frame->StatusPanes().StatusItem(), index)
        << "the status bar shows the item from its new file";

    // One date for all, in the list view: the rows show it.
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    EXPECT_EQ(ListTitles(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("夏")}));
    pane().ListCtrl()->SelectAll();
    Settle();
    // Cleared after the switch to the list view, so that only resets caused by the date change are
    // counted.
    reloads.clear();
    AnswerShotDate("2004", "2", "29");
    // The command is queued, so the dialog opens only once SettleModal runs the event loop, by
    // which time its answer is registered.
    QueueItemCommand(pane(), itemcmd::SetShootingDates, 0);
    SettleModal();
    EXPECT_EQ(reloads.count(), 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(pane().ListCtrl()->Model().Text(row, 3).contains(QStringLiteral("2004")))
            << qPrintable(pane().ListCtrl()->Model().Text(row, 3));
    EXPECT_EQ(pane().SelectedIndices().size(), 3u) << "the selection stays";
}

TEST_F(NoReloadEditsTest, InTheCalendarAReDatedItemLeavesTheDayWithoutAReload)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // The same day at 9:00, 9:01 and 9:02, which gives the three items distinct times within
        // it.
        m_items[i].ItemDateTime = COleDateTime(2009, 5, 17, 9, int(i), 0);
        ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_DATE, m_items[i]));
    }
    m_frame->Settings().m_bCalendarView = 1;
    m_view->SetCalendarSelectedDay(QDate(2009, 5, 17));
    FolderData node = m_root;
    // Keeps the low byte of the root's kind and replaces the bits above it with 0x1000.
    node.Kind = (m_root.Kind & 0xFF) | 0x1000; // the calendar's day of the album
    // Taken after the selected day is set, since the filter is built for that day.
    const ItemFilterData filter = pane().CalendarDayFilter();
    pane().RedisplayItems(node, 1, 0, false, -1, &filter);
    Settle();
    ASSERT_EQ(g_ItemArray.GetSize(), 3);
    Choose(m_items[2].ItemNo);
    // The spies start after the day is displayed, so filling the list is not counted as a reload.
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&g_ItemArray, &QAbstractItemModel::rowsRemoved);

    // Another time of the same day stays; another day leaves.
    AnswerShotDate("2009", "5", "17");
    QueueItemCommand(pane(), itemcmd::SetShootingDates, 0);
    SettleModal();
    EXPECT_EQ(g_ItemArray.GetSize(), 3);
    Choose(m_items[0].ItemNo);
    AnswerShotDate("2010", "1", "1");
    QueueItemCommand(pane(), itemcmd::SetShootingDates, 0);
    SettleModal();
    EXPECT_EQ(reloads.count(), 0);
    // Exactly one removal over both edits: the change within 17 May removed nothing, and only the
    // move to 2010 took an item out.
    EXPECT_EQ(removals.count(), 1);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    EXPECT_EQ(IndexOf(m_items[0].ItemNo), -1);
    EXPECT_EQ(thumbs().CellCount(), 2);
    EXPECT_EQ(preview().CurrentItemNo(), g_ItemArray.GetAt(0)->Item.ItemNo) << "the first of the day shows";
    ItemData row;
    row.ItemNo = m_items[0].ItemNo;
    ASSERT_TRUE(db().GetItem(row));
    EXPECT_EQ(row.ItemDateTime, COleDateTime(2010, 1, 1, 9, 0, 0));
    m_frame->Settings().m_bCalendarView = 0;
}

TEST_F(NoReloadEditsTest, EncryptionAndAFormatConversionShowTheNewFileWithoutAReload)
{
    Choose(m_items[0].ItemNo);
    const int index = IndexOf(m_items[0].ItemNo);
    CThumbCell* cell = thumbs().Cell(index);
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);

    AnswerPassword(QStringLiteral("SECRET"));
    // Runs the command directly, not queued: the dialog opens inside this call and the polling
    // timer answers it there, so a plain Settle is enough afterwards.
    pane().RunItemCommand(cmd::CellEncrypt, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(g_ItemArray.GetAt(index)->Item.ItemType, IT_ENCRYPTED_PICTURE);
    EXPECT_EQ(GetEncryptState(m_albumDir + QStringLiteral("/a.jpg")), 1);
    EXPECT_EQ(thumbs().Cell(index), cell);
    EXPECT_EQ(preview().CurrentItemNo(), 0) << "the preview shows no encrypted picture";

    AnswerPassword(QStringLiteral("SECRET"));
    pane().RunItemCommand(cmd::CellDecrypt, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(g_ItemArray.GetAt(index)->Item.ItemType, IT_PICTURE);
    EXPECT_EQ(GetEncryptState(m_albumDir + QStringLiteral("/a.jpg")), 0);
    EXPECT_EQ(preview().CurrentItemNo(), m_items[0].ItemNo) << "and the decrypted one again";

    // The conversion: the preview reads the file again and the status bar
    // names its new format.
    Choose(m_items[2].ItemNo);
    const QString formatBefore = m_frame->StatusPanes().PaneText(2101);
    ASSERT_FALSE(formatBefore.isEmpty());
    // Fires once, 50 ms from now, and asserts that the dialog is up by then, unlike the password
    // helper, which keeps polling until it finds one.
    QTimer::singleShot(50, [] {
        auto* dlg = qobject_cast<CDlgFileConvert*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* format = dlg->GetDlgItem<QComboBox>(IDC_COMBO_CONVERT_FORMAT);
        // Finds the format by its data value, so its position in the combo box does not matter.
        format->setCurrentIndex(format->findData(6)); // Windows BMP
        dlg->OnOK();
    });
    pane().RunItemCommand(cmd::CellConvertFormat, IndexOf(m_items[2].ItemNo));
    SettleModal();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(preview().CurrentItemNo(), m_items[2].ItemNo);
    EXPECT_NE(m_frame->StatusPanes().PaneText(2101), formatBefore);
}

TEST_F(NoReloadEditsTest, StacksAndPastedFilesComeAndGoWithoutAReload)
{
    thumbs().Input().SelectAll();
    Settle();
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    pane().MakeStack();
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    const ItemData stack = g_ItemArray.GetAt(0)->Item;
    EXPECT_EQ(stack.ItemType, IT_STACK);
    EXPECT_EQ(stack.PageCount, 3);
    ASSERT_EQ(thumbs().CellCount(), 1);
    EXPECT_EQ(thumbs().Cell(0)->ItemNo(), stack.ItemNo);
    // The new stack takes over the selection from the three items it replaced.
    EXPECT_EQ(thumbs().Input().SelectedIndices(), std::vector<int>{0});

    // The argument is the stack's index in the shown list. Its three pages come back as items, all
    // of them selected.
    pane().ReleaseAllPages(0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(g_ItemArray.GetSize(), 3);
    EXPECT_EQ(thumbs().CellCount(), 3);
    EXPECT_EQ(thumbs().Input().SelectedIndices().size(), 3u);

    // Files dropped on the thumbnail view get cells of their own.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(Picture(QStringLiteral("e.jpg"))),
        QUrl::fromLocalFile(Picture(QStringLiteral("f.jpg")))});
    ASSERT_EQ(pane().findChild<CDataPaneDropTarget*>()->OnDropEx(&dropped, QPoint(20, 20)), 1);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(g_ItemArray.GetSize(), 5);
    ASSERT_EQ(thumbs().CellCount(), 5);
    // Compares index by index, so cells that exist but stand in another order than the list also
    // fail.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(thumbs().Cell(i)->ItemNo(), g_ItemArray.GetAt(i)->Item.ItemNo);

    // Files pasted in the list view arrive as rows of their own.
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    reloads.clear();
    // On the heap because the clipboard takes ownership of the data, unlike the drop above, where
    // the local object only has to last for the call.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(Picture(QStringLiteral("d.jpg")))});
    QGuiApplication::clipboard()->setMimeData(data);
    QueueItemCommand(pane(), itemcmd::Paste, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(g_ItemArray.GetSize(), 6);
    EXPECT_EQ(ListTitles(),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
            QStringLiteral("e"), QStringLiteral("f")}));
}
