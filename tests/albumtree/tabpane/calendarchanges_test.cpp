// What the calendar shows after items change while it is shown: deleting a day's
// items and re-dating them renew its bold days and bars; a
// favourites or similar-image search replaces the day with its result, the tree
// on the search-results node, and the folder the calendar replaced stays gone.
#include "albumtree/calendar/calendarctrl.h"
#include "albumtree/treeviewtest.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgshotdateall.h"
#include "browser/launch/featurefakes.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "shell/mainframe/commandids.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextCharFormat>

namespace {

// Both days lie in March 2025, so one calendar page shows them together and a change to one can be
// checked against the marks of the other.
const QDate kOneDay(2025, 3, 5); // one item, favourite 1
const QDate kTwoDay(2025, 3, 20); // two items, the first favourite 1

// An album with one folder, Trip, holding three items on two days. The tests start with that
// folder selected and listed, and go to the calendar through showDay.
class CalendarChangesTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("calchg")) + QStringLiteral("/Photos");
        QDir().mkpath(m_albumDir + QStringLiteral("/Trip"));
        m_albumNo = addLocalAlbum(m_albumDir);
        buildFromProfile();
        ASSERT_EQ(m_tree->SelectFolderByPath(m_albumDir + QStringLiteral("/Trip")), 0);
        // addItem reads m_trip.FolderNo, so the folder has to be selected and kept here before the
        // first item is added.
        m_trip = selection();
        ASSERT_GT(m_trip.FolderNo, 0);
        m_one = addItem(QStringLiteral("one"), kOneDay, 0x10);
        m_twoA = addItem(QStringLiteral("twoA"), kTwoDay, 0x10);
        m_twoB = addItem(QStringLiteral("twoB"), kTwoDay, 0);
        // The items went straight into the database after the folder was selected, so the folder
        // is listed again to include them.
        m_view->RedisplayItems(m_trip);
        // Asking the pane for its calendar also makes it, so the pointer is valid before the
        // calendar tab is first clicked.
        m_calendar = m_pane->Calendar();
    }
    // Saves a small picture under the item's title, then adds its row at 10:00 on the day, and
    // returns the number AddItem left in the item. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    qint32 addItem(const QString& title, const QDate& day, quint32 extFlag)
    {
        QImage img(32, 24, QImage::Format_RGB32);
        img.fill(QColor(200, 80, 40));
        EXPECT_TRUE(img.save(m_albumDir + QStringLiteral("/Trip/") + title + QStringLiteral(".jpg"), "JPEG"));
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_trip.FolderNo;
        item.ExtFlag = extFlag;
        item.ItemDateTime = COleDateTime(day.year(), day.month(), day.day(), 10, 0, 0);
        EXPECT_TRUE(g_DesktopManager.m_db.AddItem(item)) << qPrintable(g_DesktopManager.m_db.m_strError);
        return item.ItemNo;
    }
    // The calendar shown on March 2025 with the day's items listed.
    void showDay(const QDate& day)
    {
        QTabBar* tabs = m_pane->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QApplication::processEvents();
        ASSERT_EQ(m_mainFrame->Settings().m_bCalendarView, 1);
        // The page is turned and painted before the cell's rectangle is asked for, so that the
        // click lands on the page now in sight. A failed ASSERT leaves only this helper; the
        // calling test goes on.
        m_calendar->setCurrentPage(day.year(), day.month());
        QApplication::processEvents();
        paint();
        const QRect r = m_calendar->CellRect(day);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(m_calendar->CellArea(), Qt::LeftButton, {}, r.center());
        settle();
    }
    // The cells painted, which makes the bars of the days that have none kept.
    void paint() { m_calendar->CellArea()->repaint(); }
    // Five rounds, about 25 ms in all, so that work queued by one round of events is handled in a
    // later one. It waits for no particular condition.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // Read from the calendar's date format, not from the painted cells.
    bool bold(const QDate& day) const { return m_calendar->dateTextFormat(day).fontWeight() >= QFont::Bold; }
    CDataShowPane& pane() { return *m_view->DataPane(); }
    // Position in the list now shown, or -1 when the item is not in it. Positions shift as items
    // go, so it is looked up anew for each command.
    int indexOf(qint32 itemNo) const
    {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.ItemNo == itemNo)
                return int(i);
        return -1;
    }
    int treeKind() const
    {
        // The kind is the low 16 bits of the node's data: 0x20112 would give 0x112. Without a
        // current node the result is 0.
        QTreeWidgetItem* current = m_tree->currentItem();
        return current ? int(m_tree->GetNodeData(current) & 0xFFFF) : 0;
    }
    std::vector<qint32> shown() const
    {
        std::vector<qint32> numbers;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            numbers.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
        // Sorted, so that comparisons do not depend on the display order; expected lists must
        // therefore be in rising order too.
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    QString m_albumDir;
    int m_albumNo = 0;
    FolderData m_trip;
    qint32 m_one = 0, m_twoA = 0, m_twoB = 0;
    // A child of the pane, which owns it.
    CCalendarCtrl* m_calendar = nullptr;
};

TEST_F(CalendarChangesTest, DeletingADaysItemsRenewsItsBarAndItsBoldMark)
{
    showDay(kTwoDay);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    paint();
    ASSERT_TRUE(bold(kTwoDay));
    ASSERT_EQ(m_calendar->ShadeCount(kTwoDay), 2);

    // One of the two goes: the bars are counted again.
    itemcmd::DeleteItems(pane(), {indexOf(m_twoA)});
    settle();
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    // Painted before the count is read, because painting is what makes a missing bar: two items
    // less one gives 1.
    paint();
    EXPECT_TRUE(bold(kTwoDay));
    EXPECT_EQ(m_calendar->ShadeCount(kTwoDay), 1);

    // The last one goes: the day is plain and its bar gone.
    itemcmd::DeleteItems(pane(), {indexOf(m_twoB)});
    settle();
    ASSERT_EQ(g_ItemArray.GetSize(), 0);
    paint();
    EXPECT_FALSE(bold(kTwoDay));
    EXPECT_EQ(m_calendar->ShadeCount(kTwoDay), 0);
    EXPECT_TRUE(bold(kOneDay)) << "the other days keep their marks";
}

TEST_F(CalendarChangesTest, ANewShootingDateMovesTheBoldDay)
{
    showDay(kOneDay);
    ASSERT_EQ(shown(), std::vector<qint32>{m_one});
    pane().ThumbWnd()->Input().SelectAll();
    const QDate moved(2025, 3, 11);
    // The target day must be plain beforehand, or its bold mark at the end would prove nothing.
    ASSERT_FALSE(bold(moved));
    // Set up before the command, which does not return until its modal dialog is closed; the
    // callback fills in the fields and presses OK.
    testsupport::WhenModal("CDlgShotDateAll", [](QWidget* w) {
        auto* dlg = static_cast<CDlgShotDateAll*>(w);
        const std::pair<int, const char*> fields[]{{CDlgShotDateAll::IDC_YEAR, "2025"},
            {CDlgShotDateAll::IDC_MONTH, "3"}, {CDlgShotDateAll::IDC_DAY, "11"},
            {CDlgShotDateAll::IDC_HOUR, "8"}};
        for (const auto& [id, text] : fields)
            dlg->GetDlgItem<QLineEdit>(id)->setText(QString::fromUtf8(text));
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    itemcmd::SetShootingDates(pane(), -1);
    settle();
    EXPECT_FALSE(bold(kOneDay));
    EXPECT_TRUE(bold(moved));
    // The list is still that of 5 March, and its only item is now dated the 11th.
    EXPECT_TRUE(shown().empty()) << "the day shown lost its item";
}

TEST_F(CalendarChangesTest, ConfirmedPreferencesShowTheDayAgainWithItsMarks)
{
    showDay(kOneDay);
    const QDate added(2025, 3, 25);
    (void)addItem(QStringLiteral("added"), added, 0);
    // The row was added without telling the calendar, so the day stays plain until the preferences
    // are applied.
    ASSERT_FALSE(bold(added)) << "the calendar keeps the days it read";
    PreferenceChanges changes;
    changes.fontSizeChanged = true;
    changes.fontSize = 120;
    changes.redisplay = true;
    m_view->ApplyPreferences(changes);
    settle();
    EXPECT_TRUE(bold(added));
    EXPECT_EQ(pane().CaptionFontSize(), 120);
    EXPECT_EQ(shown(), std::vector<qint32>{m_one}) << "still the calendar's day";
}

TEST_F(CalendarChangesTest, AFavouriteSearchReplacesTheDayWithItsResult)
{
    showDay(kTwoDay);
    const FolderData day = selection();
    // The flag SetUp gave to m_one and m_twoA but not to m_twoB, so the result crosses both days
    // although only the 20th was listed.
    m_mainFrame->Settings().SelectSearchTag = 0x10;
    m_mainFrame->Settings().TagSearch = 0;
    m_mainFrame->OnCommand(cmd::ShowFavorites);
    settle();
    EXPECT_EQ(shown(), (std::vector<qint32>{m_one, m_twoA}));
    EXPECT_EQ(selection().Kind, NK_SEARCH_RESULT);
    EXPECT_EQ(treeKind(), NK_SEARCH_RESULT) << "the tree shows the search-results node";
    EXPECT_EQ(m_mainFrame->Settings().m_bCalendarView, 0);
    EXPECT_FALSE(m_pane->CalendarFlag());
    EXPECT_EQ(m_pane->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(m_tree->isVisible());
    EXPECT_FALSE(m_calendar->isVisible());
    // Showing the tree again (as a request does) brings back nothing.
    m_view->ShowFolderTree();
    EXPECT_EQ(selection().Kind, NK_SEARCH_RESULT);
    // Trip would list three items; two show that the folder was not brought back.
    EXPECT_EQ(shown(), (std::vector<qint32>{m_one, m_twoA}));
}

TEST_F(CalendarChangesTest, ASimilarSearchFromTheCalendarKeepsItsResult)
{
    // Declared before the seams that point to it, so it outlives them when the test ends.
    FakeSimilarSearch search;
    ScopedSeams seams(SeamSet().set<ISimilarSearch>(&search));
    search.sheet.albumKind = NK_LOCAL_ALBUM;
    search.sheet.albumNo = m_albumNo;
    search.sheet.subfolders = true;
    showDay(kTwoDay);
    // The search is the stand-in's: it finds the day's second item.
    (void)g_DesktopManager.m_db.ClearSearchHits();
    // Takes a position in the shown list, not an item number.
    pane().SearchSimilarItems(indexOf(m_twoA));
    ASSERT_EQ(search.targets.size(), 1u);
    settle();
    EXPECT_EQ(selection().Kind, NK_SEARCH_RESULT);
    // Starts as false, so the check below passes only if currentKind sets it.
    bool searchTarget = false;
    currentKind(nullptr, &searchTarget);
    EXPECT_TRUE(searchTarget);
    EXPECT_EQ(treeKind(), NK_SEARCH_RESULT);
    EXPECT_EQ(m_mainFrame->Settings().m_bCalendarView, 0);
    EXPECT_FALSE(m_pane->CalendarFlag());
    EXPECT_TRUE(m_tree->isVisible());
}

} // namespace
