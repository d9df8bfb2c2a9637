// The tab pane with its calendar, driven through the tabs and the day cells: the
// album's item days in bold, the bars of their counts, a day's items shown under
// the calendar-day kind, and the way back to the folder that was shown.
#include "albumtree/calendar/calendarctrl.h"
#include "albumtree/treeviewtest.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopdbaccess.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTextCharFormat>

namespace {

const QDate kFirstDay(2025, 3, 5); // one item
const QDate kFullDay(2025, 3, 20); // thirty items
const QDate kBeforeMonth(2025, 2, 27); // one item, on the page's first row

class FolderTabTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("cal")) + QStringLiteral("/Photos");
        QDir().mkpath(m_albumDir + QStringLiteral("/Trip"));
        m_albumNo = addLocalAlbum(m_albumDir);
        buildFromProfile();
        ASSERT_EQ(m_tree->SelectFolderByPath(m_albumDir + QStringLiteral("/Trip")), 0);
        FolderData trip = selection();
        ASSERT_GT(trip.FolderNo, 0);
        m_tripNo = trip.FolderNo;
        addItems(trip.FolderNo, kFirstDay, 1);
        addItems(trip.FolderNo, kFullDay, 30);
        addItems(trip.FolderNo, kBeforeMonth, 1);
        m_view->RedisplayItems(trip);
        if (m_takeCalendar)
            m_calendar = m_pane->Calendar();
    }
    void addItems(qint32 folderNo, const QDate& day, int count)
    {
        for (int i = 0; i < count; ++i) {
            ItemData item;
            item.Title = QStringLiteral("%1-%2").arg(day.toString(Qt::ISODate)).arg(i);
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = folderNo;
            item.ItemDateTime = COleDateTime(day.year(), day.month(), day.day(), 9, i % 60, 0);
            ASSERT_TRUE(g_DesktopManager.m_db.AddItem(item)) << qPrintable(g_DesktopManager.m_db.m_strError);
            m_itemNos[day].append(item.ItemNo);
        }
    }
    void clickTab(int index)
    {
        QTabBar* tabs = m_pane->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QApplication::processEvents();
    }
    // Paints the day cells and returns them as they look.
    QImage cells()
    {
        m_calendar->CellArea()->repaint();
        return m_calendar->CellArea()->grab().toImage();
    }
    void clickDay(const QDate& day)
    {
        cells();
        const QRect r = m_calendar->CellRect(day);
        ASSERT_FALSE(r.isEmpty()) << qPrintable(day.toString(Qt::ISODate));
        QTest::mouseClick(m_calendar->CellArea(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    static bool isBold(const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }

    QString m_albumDir;
    int m_albumNo = 0;
    qint32 m_tripNo = 0;
    CCalendarCtrl* m_calendar = nullptr;
    QHash<QDate, QList<qint32>> m_itemNos;
    // Whether the set-up asks the pane for its calendar (and so makes it).
    bool m_takeCalendar = true;
};

// The pane as the program starts it: nobody has asked for the calendar yet.
class FolderTabFirstShowTest : public FolderTabTest
{
protected:
    FolderTabFirstShowTest() { m_takeCalendar = false; }
};

} // namespace

TEST(CalendarBarTest, OneItemGivesTwoPixelsAndThirtyFillTheCell)
{
    for (int cell = 3; cell <= 31; ++cell) {
        EXPECT_EQ(CCalendarCtrl::BarHeight(cell, 1), 2) << cell;
        EXPECT_EQ(CCalendarCtrl::BarHeight(cell, 30), cell) << cell;
        EXPECT_EQ(CCalendarCtrl::BarHeight(cell, 300), cell) << cell;
        EXPECT_LE(CCalendarCtrl::BarHeight(cell, 15), cell);
        EXPECT_GE(CCalendarCtrl::BarHeight(cell, 15), CCalendarCtrl::BarHeight(cell, 1));
    }
    EXPECT_EQ(CCalendarCtrl::BarHeight(2, 1), 1);
    EXPECT_EQ(CCalendarCtrl::BarHeight(31, 15), 2 + 29 * 15 / 30);
}

TEST_F(FolderTabTest, DaysOfTheAlbumAreMarkedAndADayShowsItsItems)
{
    clickTab(1);
    ASSERT_EQ(m_mainFrame->Settings().m_bCalendarView, 1);
    EXPECT_TRUE(m_pane->CalendarFlag());
    EXPECT_TRUE(m_calendar->isVisible());
    EXPECT_FALSE(m_tree->isVisible());
    EXPECT_EQ(m_pane->PathEdit()->text(), m_albumDir);
    EXPECT_TRUE(m_pane->PathEdit()->isReadOnly());
    // The first show selects today and shows its (no) items under the day kind.
    EXPECT_EQ(m_calendar->selectedDate(), QDate::currentDate());
    EXPECT_EQ(currentKind(), 4114);

    m_calendar->setCurrentPage(2025, 3);
    QApplication::processEvents();
    EXPECT_EQ(m_calendar->FirstShownDay(), QDate(2025, 2, 23));
    EXPECT_EQ(m_calendar->LastShownDay(), QDate(2025, 4, 5));
    EXPECT_TRUE(isBold(m_calendar->dateTextFormat(kFirstDay)));
    EXPECT_TRUE(isBold(m_calendar->dateTextFormat(kFullDay)));
    EXPECT_TRUE(isBold(m_calendar->dateTextFormat(kBeforeMonth))) << "a day of the month before";
    EXPECT_FALSE(isBold(m_calendar->dateTextFormat(QDate(2025, 3, 6))));
    EXPECT_EQ(m_calendar->ShadeCount(kFirstDay), 1);
    EXPECT_EQ(m_calendar->ShadeCount(kFullDay), 30);
    EXPECT_EQ(m_calendar->ShadeCount(QDate(2025, 3, 6)), 0);

    // The bars: two pixels for one item, the whole cell for thirty, in the fill
    // that a white cell shows through.
    const QImage image = cells();
    const QRgb fill = qRgb(0xA0, 0xEB, 0xA3);
    const QRect one = m_calendar->CellRect(kFirstDay), full = m_calendar->CellRect(kFullDay);
    ASSERT_GE(one.height(), 3);
    EXPECT_EQ(image.pixel(one.left() + 3, one.bottom()), fill);
    EXPECT_NE(image.pixel(one.left() + 3, one.bottom() - 3), fill);
    EXPECT_EQ(image.pixel(full.left() + 3, full.top() + 3), fill);
    const QRect none = m_calendar->CellRect(QDate(2025, 3, 6));
    EXPECT_NE(image.pixel(none.left() + 3, none.bottom()), fill);

    // A day's items, under the album's calendar-day kind and a filter of the day.
    clickDay(kFullDay);
    int number = 0;
    EXPECT_EQ(currentKind(&number), 4114);
    EXPECT_EQ(number, m_albumNo);
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    EXPECT_EQ(filter.mode, ItemFilterData::DateRange);
    EXPECT_EQ(filter.from, COleDateTime(2025, 3, 20, 0, 0, 0));
    EXPECT_EQ(filter.to, COleDateTime(2025, 3, 20, 23, 59, 59));
    EXPECT_EQ(g_ItemArray.GetSize(), 30);
    clickDay(kFirstDay);
    EXPECT_EQ(g_ItemArray.GetSize(), 1);
    EXPECT_EQ(m_view->CalendarSelectedDay(), kFirstDay);

    // The day's last item goes: its bar goes when the change is reported.
    ASSERT_TRUE(g_DesktopManager.m_db.DeleteItem(m_itemNos[kFirstDay].first()));
    m_view->FolderPane()->UpdateDayShade(COleDateTime(2025, 3, 5, 0, 0, 0));
    EXPECT_EQ(m_calendar->ShadeCount(kFirstDay), 0);
    EXPECT_NE(cells().pixel(one.left() + 3, one.bottom()), fill);

    // Items added to a day without any: bold at once, a bar once the bars are
    // counted again.
    const QDate added(2025, 3, 11);
    addItems(m_tripNo, added, 2);
    m_view->FolderPane()->UpdateDayStates(true, false);
    EXPECT_TRUE(isBold(m_calendar->dateTextFormat(added)));
    EXPECT_EQ(m_calendar->ShadeCount(added), 0);
    m_view->FolderPane()->UpdateDayStates(true, true);
    EXPECT_EQ(m_calendar->ShadeCount(added), 2);
}

TEST_F(FolderTabFirstShowTest, TheCalendarIsMadeWhenItsTabIsFirstChosenAndShowsTheAlbumsDays)
{
    EXPECT_EQ(m_pane->findChild<CCalendarCtrl*>(), nullptr);
    // Changes reported before then have nothing to redraw.
    m_view->FolderPane()->UpdateDayStates(true, true);
    m_view->FolderPane()->UpdateDayShade(COleDateTime(2025, 3, 5, 0, 0, 0));
    EXPECT_EQ(m_pane->findChild<CCalendarCtrl*>(), nullptr);

    clickTab(1);
    m_calendar = m_pane->findChild<CCalendarCtrl*>();
    ASSERT_NE(m_calendar, nullptr);
    EXPECT_EQ(m_pane->Calendar(), m_calendar);
    EXPECT_TRUE(m_calendar->isVisible());
    EXPECT_EQ(m_pane->PathEdit()->text(), m_albumDir);
    // Below the folder line, inside the pane.
    const QRect line = m_pane->PathEdit()->geometry(), area = m_calendar->geometry();
    EXPECT_GT(area.top(), line.bottom());
    EXPECT_GT(area.width(), 0);
    EXPECT_GT(area.height(), 0);
    EXPECT_LE(area.right(), m_pane->width());
    EXPECT_EQ(m_calendar->selectedDate(), QDate::currentDate());

    m_calendar->setCurrentPage(2025, 3);
    QApplication::processEvents();
    EXPECT_TRUE(isBold(m_calendar->dateTextFormat(kFirstDay)));
    EXPECT_TRUE(isBold(m_calendar->dateTextFormat(kFullDay)));
    EXPECT_FALSE(isBold(m_calendar->dateTextFormat(QDate(2025, 3, 6))));
    EXPECT_EQ(m_calendar->ShadeCount(kFullDay), 30);
    EXPECT_EQ(m_calendar->ShadeCount(kFirstDay), 1);
    clickDay(kFullDay);
    EXPECT_EQ(g_ItemArray.GetSize(), 30);

    clickTab(0);
    EXPECT_TRUE(m_tree->isVisible());
    EXPECT_FALSE(m_calendar->isVisible());
    EXPECT_EQ(g_ItemArray.GetSize(), 32);
}

TEST_F(FolderTabTest, TheFolderTabBringsBackTheAlbumAndFolderShownBefore)
{
    const FolderData before = selection();
    ASSERT_EQ(before.Path, QStringLiteral("Trip"));
    clickTab(1);
    m_calendar->setCurrentPage(2025, 3);
    clickDay(kFullDay);
    clickDay(kFirstDay);
    ASSERT_EQ(currentKind(), 4114);

    clickTab(0);
    EXPECT_EQ(m_mainFrame->Settings().m_bCalendarView, 0);
    EXPECT_FALSE(m_pane->CalendarFlag());
    EXPECT_TRUE(m_tree->isVisible());
    EXPECT_FALSE(m_calendar->isVisible());
    int number = 0;
    bool search = true;
    EXPECT_EQ(currentKind(&number, &search), NK_LOCAL_ALBUM);
    EXPECT_EQ(number, m_albumNo);
    EXPECT_FALSE(search);
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    EXPECT_EQ(node.Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(node.Path, QStringLiteral("Trip"));
    EXPECT_EQ(node.FolderNo, before.FolderNo);
    EXPECT_EQ(filter.mode, ItemFilterData::None);
    EXPECT_EQ(g_ItemArray.GetSize(), 32);

    // The frame's request handling goes back to the tree the same way: it clears
    // the calendar flag and has the view show the tree.
    clickTab(1);
    clickDay(kFullDay);
    ASSERT_EQ(currentKind(), 4114);
    m_mainFrame->Settings().m_bCalendarView = 0;
    m_view->ShowFolderTree();
    EXPECT_EQ(m_pane->Tabs()->currentIndex(), 0);
    EXPECT_EQ(currentKind(), NK_LOCAL_ALBUM);
    EXPECT_EQ(selection().Path, QStringLiteral("Trip"));
    EXPECT_EQ(g_ItemArray.GetSize(), 32);
}

// A folder chosen in the tree by a click keeps the keyboard in the tree although
// its items are shown: Delete then deletes the folder the user sees selected,
// instead of asking the item views for a selection they do not have.
TEST_F(FolderTabTest, DeleteAfterClickingAFolderDeletesThatFolder)
{
    m_mainFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_mainFrame.get()));
    QTreeWidgetItem* trip = m_tree->currentItem();
    ASSERT_NE(trip, nullptr);
    ASSERT_EQ(trip->text(0), QStringLiteral("Trip"));
    // The items' files, so that the folder's check against the disk keeps them.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (const QList<qint32>& numbers : std::as_const(m_itemNos))
        for (const qint32 no : numbers) {
            ItemData item;
            item.ItemNo = no;
            ASSERT_TRUE(g_DesktopManager.m_db.GetItem(item));
            ASSERT_TRUE(
                picture.save(m_albumDir + QStringLiteral("/Trip/") + item.Title + QStringLiteral(".jpg")));
        }
    m_tree->setCurrentItem(trip->parent());
    m_tree->scrollToItem(trip);
    // Well after any earlier click, so that this one is a click of its own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    // Clicked, the folder shows its items and the tree keeps the keys.
    // On the part of the node's row that is in sight: the album node above
    // shows its whole path, so the column can be wider than the narrow tree and
    // the row's centre beyond its right edge.
    const QRect seen = m_tree->visualItemRect(trip).intersected(m_tree->viewport()->rect());
    ASSERT_FALSE(seen.isEmpty());
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, seen.center());
    QApplication::processEvents();
    ASSERT_EQ(m_tree->currentItem(), trip);
    ASSERT_EQ(selection().FolderNo, m_tripNo);
    EXPECT_EQ(g_ItemArray.GetSize(), 32) << "items shown: the views would take the keys";
    // On a loaded machine the window's focus change may come a few events later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_tree; }, 60000));
    ASSERT_EQ(QApplication::focusWidget(), m_tree);

    // Arrow keys walk the tree and the keys stay with it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(m_tree->currentItem(), trip->parent());
    EXPECT_EQ(QApplication::focusWidget(), m_tree);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(m_tree->currentItem(), trip);
    ASSERT_EQ(QApplication::focusWidget(), m_tree);

    m_messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QApplication::processEvents();
    for (const MessageRequest& m : m_messages.messages())
        EXPECT_NE(m.text, QStringLiteral("データが選択されていません。"));
    EXPECT_FALSE(QFileInfo::exists(m_albumDir + QStringLiteral("/Trip")));
    EXPECT_EQ(child(m_tree->currentItem(), QStringLiteral("Trip")), nullptr);
}

// Album names are folder paths: the pointer resting on an album or folder node
// shows the whole path, which the pane may be too narrow for.
TEST_F(FolderTabTest, TreeNodesTellTheirWholePath)
{
    QTreeWidgetItem* trip = m_tree->currentItem();
    ASSERT_NE(trip, nullptr);
    QTreeWidgetItem* album = trip->parent();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->data(0, Qt::ToolTipRole).toString(), m_albumDir);
    EXPECT_EQ(trip->data(0, Qt::ToolTipRole).toString(), m_albumDir + QStringLiteral("/Trip"));
    EXPECT_TRUE(album->parent()->data(0, Qt::ToolTipRole).toString().isEmpty()) << "a group has no path";
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (top(i)->text(0) == QStringLiteral("検索結果")) {
            EXPECT_TRUE(top(i)->data(0, Qt::ToolTipRole).toString().isEmpty()) << "nor have the results";
        }
}

TEST_F(FolderTabTest, NoCalendarWithoutAnAlbumFolderShown)
{
    for (QTreeWidgetItem* node : {top(0), top(2)}) {
        m_tree->setCurrentItem(node);
        ASSERT_EQ(m_view->AlbumSelected(), 0);
        m_messages.clear();
        clickTab(1);
        EXPECT_EQ(m_messages.lastText(),
            QStringLiteral("アルバムが選択されていない為、カレンダー表示にすることができません。"));
        EXPECT_EQ(m_pane->Tabs()->currentIndex(), 0);
        EXPECT_EQ(m_mainFrame->Settings().m_bCalendarView, 0);
        EXPECT_TRUE(m_tree->isVisible());
        EXPECT_FALSE(m_calendar->isVisible());
    }
}

// Every day shown carries the album's flags, not only the first: a read-only
// album must look read-only to the commands whichever day was clicked.
TEST_F(FolderTabTest, EveryDayCarriesTheAlbumsReadOnlyFlag)
{
    DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, m_albumNo);
    ASSERT_NE(entry, nullptr);
    entry->ReadOnly = 1;
    clickTab(1);
    m_calendar->setCurrentPage(2025, 3);
    for (const QDate& day : {kFullDay, kFirstDay, kBeforeMonth}) {
        clickDay(day);
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        EXPECT_EQ(node.Kind, 4114) << qPrintable(day.toString(Qt::ISODate));
        EXPECT_TRUE(node.Desktop) << qPrintable(day.toString(Qt::ISODate));
        EXPECT_TRUE(node.ReadOnly) << qPrintable(day.toString(Qt::ISODate));
    }
    entry->ReadOnly = 0;
}

// The main menu's new folder (Ctrl+N) makes the folder under the selected album
// node, as the tree's own command does; not in the calendar nor on a group.
TEST_F(FolderTabTest, TheMainMenusNewFolderActsOnTheSelectedNode)
{
    ASSERT_EQ(selection().Path, QStringLiteral("Trip"));
    EXPECT_TRUE(Commands().Evaluate(cmd::NewFolder).IsEnabled());
    ASSERT_TRUE(Commands().Trigger(cmd::NewFolder));
    EXPECT_TRUE(QFileInfo(m_albumDir + QStringLiteral("/Trip/新しいフォルダ")).isDir());
    m_tree->setFocus(); // the label edit goes without a text of its own
    QApplication::processEvents();

    clickTab(1);
    ASSERT_EQ(m_mainFrame->Settings().m_bCalendarView, 1);
    EXPECT_FALSE(Commands().Evaluate(cmd::NewFolder).IsEnabled()) << "calendar";
    clickTab(0);
    EXPECT_TRUE(Commands().Evaluate(cmd::NewFolder).IsEnabled());
    m_tree->setCurrentItem(top(0));
    EXPECT_FALSE(Commands().Evaluate(cmd::NewFolder).IsEnabled()) << "group node";
}

// A drop (or anything else that shows the current selection again) while a day
// is shown shows that day again, not the whole album without its filter.
TEST_F(FolderTabTest, ShowingTheSelectionAgainKeepsTheDay)
{
    clickTab(1);
    m_calendar->setCurrentPage(2025, 3);
    clickDay(kFullDay);
    ASSERT_EQ(g_ItemArray.GetSize(), 30);
    g_DesktopManager.RefreshDataPane();
    EXPECT_EQ(g_ItemArray.GetSize(), 30);
    ItemFilterData filter;
    g_DesktopManager.GetSelection(nullptr, &filter);
    EXPECT_EQ(filter.mode, ItemFilterData::DateRange);
    EXPECT_EQ(filter.from, COleDateTime(2025, 3, 20, 0, 0, 0));
    // The folder tab's own folder shows without a filter.
    clickTab(0);
    EXPECT_EQ(g_ItemArray.GetSize(), 32);
    g_DesktopManager.RefreshDataPane();
    EXPECT_EQ(g_ItemArray.GetSize(), 32);
}

// Closed while the calendar shows a day of the album, the program opens that
// album again at the next start.
TEST_F(FolderTabTest, TheAlbumOfTheCalendarIsTheOneOpenedAtTheNextStart)
{
    clickTab(1);
    m_calendar->setCurrentPage(2025, 3);
    clickDay(kFullDay);
    ASSERT_EQ(currentKind(), 4114);
    m_mainFrame->close();
    EXPECT_EQ(browserValue(QStringLiteral("CurrentDesktopType")), QStringLiteral("274"));
    const QString path = browserValue(QStringLiteral("CurrentDesktopPath"));
    EXPECT_TRUE(path == m_albumDir || path.startsWith(m_albumDir + u'/')) << qPrintable(path);
}
