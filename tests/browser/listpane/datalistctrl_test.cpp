/*
 * Exercises the list pane control through its commands, header signals, keys and mouse, and checks
 * what reaches its owner, the settings and the profile. The fixture fills the global g_ItemArray
 * first; Make then builds the list with one row per entry and sorts it by the stored LastSort.
 * Rows refer to entries by index, so sorting moves rows while the array stays as it is. The owner
 * is a recorder that also supplies the answers to renames. The item array, profile, clipboard and
 * desktop entries outlive a test and have to be cleared around it.
 */
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/listpane/datalistowner.h"
#include "browser/listpane/listsort.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/settings/profile.h"
#include "platform/text/cp932.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Keeps the calls in the order they arrive, so a test can compare whole lists of them. Only
// RenameItem influences the list, through the code it returns.
struct FakeOwner : IDataListOwner {
    QList<QPair<int, int>> commands;
    QList<int> viewCommands;
    QList<int> opened;
    struct Rename {
        int index;
        QString newText, oldText;
    };
    QList<Rename> renames;
    std::deque<int> renameAnswers; // 0 once they run out
    QList<int> accelerators;
    int drags = 0;
    void RunItemCommand(int id, int index) override { commands << qMakePair(id, index); }
    void PostViewCommand(int id) override { viewCommands << id; }
    void OpenItemWithPassword(int index) override { opened << index; }
    // Takes one queued code per call. In the title test 0 lets the new name stand, and 6 brings
    // the message about a duplicate title and a new edit.
    int RenameItem(int index, const QString& newText, const QString& oldText) override
    {
        renames.append({index, newText, oldText});
        if (renameAnswers.empty())
            return 0;
        const int code = renameAnswers.front();
        renameAnswers.pop_front();
        return code;
    }
    void StartItemDrag(const QPixmap& image, const QPoint&) override
    {
        ++drags;
        dragImageSize = image.size();
    }
    QSize dragImageSize;
    // The list reports 1 when a title edit begins and 0 when it ends, so the last entry tells
    // whether an edit is still open.
    void LoadModeAccelerators(int state) override { accelerators << state; }
};

// Holds the list with its surroundings. Entries have to be added before Make, because rows are
// created there and a later entry would have none.
class DataListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        // Column widths are kept in the profile, so those of an earlier test would otherwise show
        // up in this one.
        Profile().clear();
        g_DesktopManager.ClearItemArray();
        // Sort 7 is by date ascending. The rows therefore start with the oldest item, whatever the
        // order of the Add calls.
        frame.settings.LastSort = 7;
        frame.settings.KankyoShowExtMode = 0;
        seams.emplace(SeamSet().set<IMainFrame>(&frame));
    }
    void TearDown() override
    {
        // The list goes before the entries its rows refer to, and while the fake main frame is
        // still installed.
        list.reset();
        g_DesktopManager.ClearItemArray();
    }
    // Appends an entry to the global array. Item numbers start at 1 while indices start at 0, so
    // the first entry has index 0 and ItemNo 1. The dates differ only in their year, which alone
    // decides the order by date.
    void Add(const QString& title, const QString& ext, int year, int type = 5)
    {
        auto e = std::make_unique<ItemEntry>();
        e->Item.ItemNo = int(g_ItemArray.GetSize()) + 1;
        e->Item.Title = title;
        e->Item.Ext = ext;
        e->Item.ItemType = type;
        e->Item.ItemDateTime = COleDateTime(year, 5, 3, 10, 0, 0);
        ASSERT_TRUE(g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(e)));
    }
    void Make()
    {
        list = std::make_unique<CDataListCtrl>(owner);
        // Watches the model from the first row on and aborts the test program when a change breaks
        // the rules of Qt's item models.
        tester = std::make_unique<QAbstractItemModelTester>(
            &list->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        list->resize(500, 300);
        for (int i = 0; i < g_ItemArray.GetSize(); ++i)
            list->AddRow(i);
        // Column -1 applies the stored sort without toggling it: LastSort is still 7 afterwards.
        list->SortByColumn(-1);
        list->show();
    }
    // The edit's end is posted by the delegate.
    static void Settle()
    {
        // More than one pass, because an event handled in one pass can post another.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Reads the first column in the order of display, not of the array. When KankyoShowExtMode is
    // 1 the texts include the extension.
    QStringList Titles() const
    {
        QStringList t;
        for (int r = 0; r < list->Model().rowCount(); ++r)
            t << list->Model().Text(r, 0);
        return t;
    }

    testsupport::FakeMainFrame frame;
    // Declared after the frame it points to, so the seam is taken away before the frame is
    // destroyed.
    std::optional<ScopedSeams> seams;
    FakeOwner owner;
    std::unique_ptr<CDataListCtrl> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    testsupport::MessageRecorder boxes;
};

TEST(ListSortTest, KeysAndTheCellFit)
{
    // Half-width, code page 932 bytes, letters upper-cased outside double-byte
    // characters (the trail byte of "ア" in full width is 0x41... never touched).
    EXPECT_EQ(ListSortText(QStringLiteral("ＡＢＣ１２")), QByteArray("ABC12"));
    // The byte 0x61 would be the letter "a" on its own, but after the lead byte 0x83 it is the
    // second half of a character and stays as it is. The letters around it are changed.
    EXPECT_EQ(UpperAsciiBytes(QByteArray("ab\x83\x61z")), QByteArray("AB\x83\x61Z"));
    // Eight digits before the point, padded with zeros, and nine after it. Texts of equal length
    // make a comparison byte by byte agree with the order of the numbers.
    EXPECT_EQ(ListSortDate(38475.5), QByteArray("00038475.500000000"));

    // Column c sorts ascending as 2c + 1 and descending as 2c + 2, so column 0 has 1 and 2, column
    // 3 has 7 and 8. The same column switches direction; a change from another column or from 0
    // starts ascending.
    struct Toggle {
        int from, column, to;
    };
    for (const Toggle& t :
        {Toggle{7, 3, 8}, {8, 3, 7}, {7, 0, 1}, {1, 0, 2}, {0, 0, 1}, {9, 0, 1}, {0, 3, 7}})
        EXPECT_EQ(ToggledLastSort(t.from, t.column), t.to) << t.from << " " << t.column;

    // Letter case decides only between texts that are otherwise equal.
    auto keys = [](const char* p, const char* s = "") { return ListSortKeys{QByteArray(p), QByteArray(s)}; };
    // Compared as plain bytes "apple" would come after "BANANA", as 0x61 is greater than 0x42. The
    // order here shows that case is set aside first.
    EXPECT_LT(CompareListRows(keys("apple"), keys("BANANA"), true), 0);
    EXPECT_GT(CompareListRows(keys("apple"), keys("BANANA"), false), 0);
    EXPECT_LT(CompareListRows(keys("ABC"), keys("abc"), true), 0);
    // Ties go by the secondary key ascending, whatever the direction.
    EXPECT_LT(CompareListRows(keys("", "a"), keys("", "b"), false), 0);

    // "..." never cuts a double-byte character: measured in bytes of code page 932.
    const auto bytes = [](const QString& t) { return int(cp932::byteLength(t)); };
    struct Fit {
        QString text;
        int width;
        QString fitted;
    };
    // Three bytes are kept for the dots. Width 8 leaves 5, enough for two double-byte characters,
    // and width 9 leaves 6, enough for three. A text exactly as wide as the cell is cut too, as
    // "abcdefgh" shows at 8. At least one character is kept, so width 2 still gives "あ...", which
    // is wider than the cell.
    const Fit fits[]{
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("abcdefgh"), 8, QStringLiteral("abcde...")},
        {QStringLiteral("あいうえお"), 8, QStringLiteral("あい...")},
        {QStringLiteral("あいうえお"), 9, QStringLiteral("あいう...")},
        {QStringLiteral("aあいう"), 7, QStringLiteral("aあ...")},
        {QStringLiteral("あいう"), 2, QStringLiteral("あ...")},
    };
    for (const Fit& f : fits) {
        const QString got = FitCellText(f.text, f.width, bytes);
        EXPECT_EQ(got, f.fitted) << qPrintable(f.text) << " " << f.width;
        // Half of a double-byte character would not survive the way through code page 932 and
        // back.
        EXPECT_EQ(cp932::decode(cp932::encode(got)), got) << "whole characters only";
    }
}

TEST_F(DataListTest, SortsByEachColumnAndTheMenuKeepsItsDirection)
{
    Add(QStringLiteral("banana"), QStringLiteral("jpg"), 2003);
    Add(QStringLiteral("Apple"), QStringLiteral("jpg"), 2005);
    Add(QStringLiteral("cherry"), QStringLiteral("jpg"), 2001);
    Make();
    EXPECT_EQ(Titles(), (QStringList{"cherry", "banana", "Apple"})) << "LastSort 7: oldest first";

    // The steps build on each other: each starts from the sort its predecessor left, so they
    // cannot be reordered or run alone.
    struct Step {
        const char* name;
        std::function<void()> act;
        int lastSort;
        QStringList titles;
    };
    // Headings switch the direction on each click, while the menu commands name a direction and
    // give the same result when repeated. The page counts are all equal, so the title decides and
    // stays ascending even when the column runs descending.
    const Step steps[]{
        {"date heading", [&] { list->header()->sectionClicked(3); }, 8, {"Apple", "banana", "cherry"}},
        {"date heading again", [&] { list->header()->sectionClicked(3); }, 7, {"cherry", "banana", "Apple"}},
        {"title heading", [&] { list->header()->sectionClicked(0); }, 1, {"Apple", "banana", "cherry"}},
        {"title heading again", [&] { list->header()->sectionClicked(0); }, 2, {"cherry", "banana", "Apple"}},
        {"page count", [&] { list->SortByColumn(2); }, 5, {"Apple", "banana", "cherry"}},
        {"page count again: still by title", [&] { list->SortByColumn(2); }, 6,
            {"Apple", "banana", "cherry"}},
        {"title ascending from the menu", [&] { list->OnCommand(32795); }, 1, {"Apple", "banana", "cherry"}},
        {"and again: still ascending", [&] { list->OnCommand(32795); }, 1, {"Apple", "banana", "cherry"}},
        {"title descending", [&] { list->OnCommand(32910); }, 2, {"cherry", "banana", "Apple"}},
        {"newest first", [&] { list->OnCommand(32911); }, 8, {"Apple", "banana", "cherry"}},
        {"newest first again", [&] { list->OnCommand(32911); }, 8, {"Apple", "banana", "cherry"}},
        {"oldest first", [&] { list->OnCommand(32796); }, 7, {"cherry", "banana", "Apple"}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(frame.settings.LastSort, s.lastSort) << s.name;
        EXPECT_EQ(Titles(), s.titles) << s.name;
    }
    // The rows keep their entries: found by index, not position.
    EXPECT_EQ(list->FindRow(2), 0);
    // After the last step the order is cherry, banana, Apple. Apple was added second, so the row
    // at position 2 leads back to index 1.
    EXPECT_EQ(list->Model().ItemIndexOfRow(2), 1);
}

TEST_F(DataListTest, RowsSelectionAndRemoval)
{
    Add(QStringLiteral("a"), QStringLiteral("jpg"), 2001);
    Add(QStringLiteral("b"), QStringLiteral("doc"), 2002, 4);
    Add(QStringLiteral("c"), QStringLiteral("XLS"), 2003, 0);
    Add(QStringLiteral("d"), QStringLiteral("txt"), 2004, 2);
    Make();
    EXPECT_EQ(list->Model().Text(0, 3), QStringLiteral("2001/05/03"));
    EXPECT_TRUE(list->Model().Text(0, 1).isEmpty());
    // The expected icon numbers in the order the entries were added; FindRow turns each index into
    // its row. The upper-case "XLS" has an icon of its own even though its item type is 0.
    const int images[]{4, 9, 10, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->Model().data(list->Model().index(list->FindRow(i), 0), CDataListModel::ImageRole),
            images[i]);

    list->SelectOnly(2);
    // Selecting a second entry replaces the first instead of adding to it.
    list->SelectOnly(1);
    EXPECT_EQ(list->SelectedIndices(), std::vector<int>{1});
    list->SelectAll();
    // Too small a buffer gives -1 rather than a shortened list. With room for six, the four
    // indices are followed by -1 as an end mark.
    int out[3];
    EXPECT_EQ(list->GetSelectedIndices(out, 3), -1) << "four do not fit in three";
    int all[6];
    EXPECT_EQ(list->GetSelectedIndices(all, 6), 4);
    EXPECT_EQ(all[4], -1);

    // Entries and rows go together. Of the indices 0 to 3, b moves from 1 to 0 and d from 3 to 1,
    // so the remaining rows have to be renumbered.
    list->RemoveItems({0, 2});
    EXPECT_EQ(g_ItemArray.GetSize(), 2);
    EXPECT_EQ(Titles(), (QStringList{"b", "d"}));
    EXPECT_EQ(list->Model().ItemIndexOfRow(1), 1) << "the greater index moved down";
    EXPECT_EQ(g_ItemArray.GetAt(1)->Item.Title, QStringLiteral("d"));
}

TEST_F(DataListTest, KeysMouseAndCommandsReachTheOwner)
{
    Add(QStringLiteral("a"), QStringLiteral("jpg"), 2001);
    Add(QStringLiteral("b"), QStringLiteral("jpg"), 2002);
    Make();
    list->SelectOnly(1);
    list->setFocus();
    // Press and release are sent apart, to show at which of the two the command goes out. The
    // index -1 stands for the selection as a whole rather than one entry.
    QTest::keyPress(list.get(), Qt::Key_Delete);
    EXPECT_TRUE(owner.commands.isEmpty()) << "Delete acts on release";
    QTest::keyRelease(list.get(), Qt::Key_Delete);
    EXPECT_EQ(owner.commands, (QList<QPair<int, int>>{qMakePair(int(cmd::ListDelete), -1)}));
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(owner.opened, QList<int>{1});

    // A double click on the empty area opens nothing.
    owner.opened.clear();
    // Five pixels above the lower edge lies well below the two rows, so the click hits no item.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
    EXPECT_TRUE(owner.opened.isEmpty());
    const QRect first = list->visualRect(list->Model().index(list->FindRow(0), 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(owner.opened, QList<int>{0});

    owner.commands.clear();
    list->SelectOnly(1);
    // The first three commands act on one entry and carry its index; the last two carry -1. The
    // call returns true for a command the list knows.
    for (int id : {32790, 32791, 32869, 32776, 32892})
        EXPECT_TRUE(list->OnCommand(id));
    EXPECT_EQ(owner.commands,
        (QList<QPair<int, int>>{qMakePair(32790, 1), qMakePair(32791, 1), qMakePair(32869, 1),
            qMakePair(32776, -1), qMakePair(32892, -1)}));
    // This one goes to the view instead of the owner's item commands, and the unknown id after it
    // is turned down with false, so that a caller can try elsewhere.
    EXPECT_TRUE(list->OnCommand(32842));
    EXPECT_EQ(owner.viewCommands, QList<int>{32842});
    EXPECT_FALSE(list->OnCommand(33011));
}

TEST_F(DataListTest, TitleEditWithTheExtensionShown)
{
    // Set before the rows are made, so that their labels include the extension, as in "T.JPG".
    frame.settings.KankyoShowExtMode = 1;
    Add(QStringLiteral("T"), QStringLiteral("JPG"), 2001);
    Add(QStringLiteral("noext"), QString(), 2002);
    Make();
    // A row without a dot is not edited.
    list->Model().SetText(list->FindRow(1), 0, QStringLiteral("noext"));
    EXPECT_FALSE(list->EditLabel(1));

    ASSERT_TRUE(list->EditLabel(0));
    auto* edit = list->findChild<QLineEdit*>(QStringLiteral("DataListEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("T")) << "only the title is edited";
    EXPECT_EQ(owner.accelerators, QList<int>{1});
    // Refused once: the message, and the edit opens again on the same row.
    owner.renameAnswers = {6};
    // The blanks around the text are removed and the extension is put back, which turns " U " into
    // "U.JPG".
    edit->setText(QStringLiteral(" U "));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    ASSERT_EQ(owner.renames.size(), 1);
    EXPECT_EQ(owner.renames[0].newText, QStringLiteral("U.JPG"));
    EXPECT_EQ(owner.renames[0].oldText, QStringLiteral("T.JPG"));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("タイトルの変更"));
    EXPECT_EQ(boxes.lastText(),
        QStringLiteral(
            "フォルダ内に同名のタイトル「 U.JPG 」が存在します。\n別のタイトルを指定してください。"));
    EXPECT_EQ(list->Model().Text(0, 0), QStringLiteral("T.JPG")) << "the label stays";
    // The edit opens again some time after the message, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->IsEditing(); }, 60000)) << "reopened";
    // Looked up again because the reopened edit may be a different widget; the old pointer must
    // not be used after an edit has ended.
    edit = list->findChild<QLineEdit*>(QStringLiteral("DataListEdit"));
    ASSERT_NE(edit, nullptr);
    // Accepted: the label takes the new name.
    edit->setText(QStringLiteral("V"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(owner.renames.size(), 2);
    EXPECT_EQ(list->Model().Text(0, 0), QStringLiteral("V.JPG"));
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(owner.accelerators.back(), 0);

    // A cancelled edit renames nothing.
    ASSERT_TRUE(list->EditLabel(0));
    edit = list->findChild<QLineEdit*>(QStringLiteral("DataListEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("W"));
    QTest::keyClick(edit, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(owner.renames.size(), 2);
    EXPECT_EQ(list->Model().Text(0, 0), QStringLiteral("V.JPG"));
    // The same text again renames nothing either.
    ASSERT_TRUE(list->EditLabel(0));
    edit = list->findChild<QLineEdit*>(QStringLiteral("DataListEdit"));
    ASSERT_NE(edit, nullptr);
    // Enter without a change is treated like a cancel: the owner is not asked, and the count stays
    // at 2.
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(owner.renames.size(), 2);
}

TEST_F(DataListTest, ColumnWidthsAreKeptInTheProfile)
{
    Make();
    EXPECT_EQ(list->columnWidth(0), 150);
    EXPECT_EQ(list->columnWidth(3), 70);
    list->setColumnWidth(0, 222);
    // The widths are written when the list is destroyed. The second list can only have 222 from
    // the profile.
    list.reset();
    Make();
    EXPECT_EQ(list->columnWidth(0), 222);
}

// A list that is never shown (a start in a thumbnail mode) keeps at its end
// the widths a shown list takes from the defaults and its headings.
TEST_F(DataListTest, AListNeverShownKeepsTheWidthsOfItsHeadings)
{
    const QString browser = QStringLiteral("Browser");
    // Removes the stored widths of all columns, so that the next list has to work them out from
    // the defaults and its headings.
    auto forget = [&] {
        for (int c = 0; c < CDataListModel::kColumns; ++c)
            (void)DeleteProfileEntry(browser, QStringLiteral("ListPaneWidth%1").arg(c));
    };
    forget();
    Make();
    const int defaults[CDataListModel::kColumns]{150, 50, 50, 70};
    const QFontMetrics metrics(list->header()->font());
    std::vector<int> shown;
    for (int c = 0; c < CDataListModel::kColumns; ++c) {
        shown.push_back(list->columnWidth(c));
        const QString heading = list->Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        ASSERT_FALSE(heading.isEmpty());
        // A default is a lower limit: a column whose heading needs more room becomes wider than
        // its default.
        EXPECT_GE(shown.back(), defaults[c]) << c;
        EXPECT_GT(shown.back(), metrics.horizontalAdvance(heading)) << "the whole heading of " << c;
    }
    // The order matters: destroying the list stores its widths, so they are deleted after that.
    // Otherwise the second list would simply read the first one's widths and prove nothing.
    list.reset();
    forget();
    {
        // Built and destroyed at once without being shown; its destructor does the writing that is
        // checked below. A missing entry would read as -1 and fail.
        CDataListCtrl unshown(owner);
    }
    for (int c = 0; c < CDataListModel::kColumns; ++c)
        EXPECT_EQ(GetProfileInt(browser, QStringLiteral("ListPaneWidth%1").arg(c), -1), shown[size_t(c)])
            << c;
}

} // namespace

namespace {

// The two menus: what a read-only album, the node, the clipboard and the
// calendar grey.
TEST_F(DataListTest, ContextMenusGreyWhatCannotAct)
{
    Add(QStringLiteral("a"), QStringLiteral("JPG"), 2001);
    Add(QStringLiteral("b"), QStringLiteral("JPG"), 2002);
    Make();
    DesktopEntry album;
    album.Path = QStringLiteral("/nowhere/QF_desktop.mdb");
    album.LocalDBName = QStringLiteral("Local001.mdb");
    // The returned position counts from 0 while desktop numbers count from 1, hence the added one.
    const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, album) + 1;
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, number, false);
    FolderData node;
    node.Kind = NK_LOCAL_FOLDER;
    g_DesktopManager.SetSelection(node, nullptr);
    // The paste command is the main view's; here a stand-in registers it.
    auto pasteFeature = std::make_unique<QObject>();
    Commands().Register(pasteFeature.get(), {{.id = cmd::Paste, .run = [] {}}});
    // So are the delete, the duplicate and the title change, whose rows the
    // list's ids name; the list's menu gives them its own enabling.
    QObject itemFeature;
    Commands().Register(&itemFeature,
        {{.id = cmd::Delete, .run = [] {}, .aliases = {cmd::ListDelete}},
            {.id = cmd::Duplicate, .run = [] {}, .aliases = {cmd::ListDuplicate}},
            {.id = cmd::Rename, .run = [] {}, .aliases = {cmd::ListRename}}});
    // Puts data of the program's private type on the clipboard. The clipboard takes ownership of
    // the object, so it is not deleted here.
    auto offerItems = [] {
        auto* data = new QMimeData;
        data->setData(PrivateClipboardMimeType(), QByteArray(16, '\0'));
        QGuiApplication::clipboard()->setMimeData(data);
    };
    // Finds an entry by its command id. A missing entry is reported as a failure, since a bare
    // false would look like a greyed one.
    auto enabled = [](QMenu& menu, int id) {
        for (QAction* a : menu.actions())
            if (a->data().toInt() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no entry " << id;
        return false;
    };
    // Four conditions, then the expected state of paste and delete. Paste needs all of them to be
    // right, whereas delete depends on the album being writable and on nothing else.
    struct Case {
        const char* name;
        bool readOnly, clipboard, calendar, pasteHandled;
        bool paste, remove;
    };
    // The case without a paste command has to stay last, because the removed feature is not
    // registered again.
    const Case cases[]{
        {"writable, items offered", false, true, false, true, true, true},
        {"read-only album", true, true, false, true, false, false},
        {"nothing offered", false, false, false, true, false, true},
        {"calendar shown", false, true, true, true, false, true},
        {"no paste in the program", false, true, false, false, false, true},
    };
    // The row's menu opens on a selected row, as the right click leaves it.
    list->selectionModel()->select(
        list->Model().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (const Case& c : cases) {
        // Changes the current album's entry in place, so the next menu built sees the new state.
        g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, number)->ReadOnly = c.readOnly;
        if (c.clipboard)
            offerItems();
        else
            QGuiApplication::clipboard()->clear();
        frame.settings.m_bCalendarView = c.calendar;
        // Without the paste command the program has no paste.
        if (!c.pasteHandled)
            pasteFeature.reset();
        // Index -1 asks for the menu of the empty area, which holds paste; a row index asks for
        // the menu of an item. Both are built anew for each case because the enabling is decided
        // at that time.
        std::unique_ptr<QMenu> background = list->BuildContextMenu(-1);
        EXPECT_EQ(enabled(*background, 32777), c.paste) << c.name;
        std::unique_ptr<QMenu> row = list->BuildContextMenu(0);
        EXPECT_EQ(enabled(*row, 32785), c.remove) << c.name;
        EXPECT_EQ(enabled(*row, 32792), !c.readOnly) << c.name;
        EXPECT_EQ(enabled(*row, 32787), !c.readOnly) << c.name;
    }
    // Clipboard and desktop entries belong to the whole process and would otherwise reach the next
    // test.
    frame.settings.m_bCalendarView = 0;
    QGuiApplication::clipboard()->clear();
    g_DesktopManager.FreeDesktopEntries();
}

} // namespace

namespace {

// The drag image: one row's icon and title, several rows' outlines, nothing
// painted between them.
TEST_F(DataListTest, DragImageShowsOneRowOrTheOutlinesOfSeveral)
{
    // Wide letters make sure that there is something painted in the areas examined below.
    Add(QStringLiteral("WWWWWWWW"), QStringLiteral("JPG"), 2001);
    Add(QStringLiteral("WWWWWWWWWWWW"), QStringLiteral("JPG"), 2002);
    Make();
    QPoint topLeft;
    EXPECT_TRUE(list->MakeDragImage(&topLeft).isNull()) << "nothing selected";

    // Adds the row to the selection without clearing it, so the second call leaves both rows
    // selected.
    auto select = [&](int row) {
        list->selectionModel()->select(
            list->Model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Tells whether anything at all is painted in the rectangle; a single pixel that is not fully
    // transparent is enough.
    auto opaque = [](const QImage& img, const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qAlpha(img.pixel(x, y)) != 0)
                    return true;
        return false;
    };
    select(0);
    const QRect first = list->visualRect(list->Model().index(0, 0));
    const QImage one = list->MakeDragImage(&topLeft).toImage();
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(topLeft, first.topLeft());
    EXPECT_EQ(one.height(), first.height());
    // The icon takes the columns 0 to 15, the gap 16 to 18, and the title begins at 19. Both
    // checks depend on these offsets.
    EXPECT_TRUE(opaque(one, QRect(19, 0, one.width() - 19, one.height()))) << "the title is drawn";
    EXPECT_FALSE(opaque(one, QRect(16, 0, 3, one.height()))) << "the gap before the title stays clear";

    select(1);
    const QRect second = list->visualRect(list->Model().index(1, 0));
    const QImage two = list->MakeDragImage(&topLeft).toImage();
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(topLeft, first.topLeft());
    // QRect::bottom() is the last row of pixels inside the rectangle, so the height needs one
    // more. Rows covering 0 to 19 and 20 to 39 would give 39 - 0 + 1 = 40.
    EXPECT_EQ(two.height(), second.bottom() - first.top() + 1) << "both rows";
    EXPECT_TRUE(opaque(two, QRect(19, 0, 1, first.height()))) << "an outline's left edge";
    // The area starts three pixels inside the outline on the left, top and bottom, so the frame
    // itself is not counted. The one-row image has its title at this place.
    EXPECT_FALSE(opaque(two, QRect(22, 3, 20, first.height() - 6))) << "outlines only, no title";
}

} // namespace
