// The thumbnail cell's menu as the user opens it with the right button on a
// generated album: its entries in order, their texts, shortcuts and command ids
// and whether each is enabled, for a picture, a movie, an encrypted picture, two
// items, a picture in a folder of the album, the same album registered
// read-only and a search result; the debug menu of a picture and a movie. An
// entry chosen from the menu does its work on the item the user clicked.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/featurefakes.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "store/items/debugcommands.h"

#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class CellMenuTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        m_fakes = std::make_unique<ScopedSeams>(
            SeamSet().set<ISimilarSearch>(&m_search).set<IMakerDialogs>(&m_makers));
    }
    void TearDown() override
    {
        SetDebugCommandsEnabled(false);
        FolderDisplayTest::TearDown();
    }

    QWidget* viewport() { return thumbs().viewport(); }
    QPoint CentreOf(int index)
    {
        return thumbs().Cell(index)->ContentRect().center() - thumbs().Layout().ScrollOffset();
    }
    // Opens the menu of the cell with a right click (with the debug keys, the
    // debug menu) and writes what it shows, a line per entry: text, shortcut,
    // command id, E enabled or G greyed; "--" for a separator.
    QString OpenMenu(int index, bool debug = false, const QString& choose = {})
    {
        QString seen;
        int menus = 0;
        thumbs().Menus().m_runMenu = [&](QMenu& menu, const QPoint&) {
            ++menus;
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                if (a->isSeparator()) {
                    seen += QStringLiteral("--\n");
                    continue;
                }
                seen += QStringLiteral("%1|%2|%3|%4\n")
                            .arg(a->text(), a->shortcut().toString())
                            .arg(a->data().toInt())
                            .arg(a->isEnabled() ? QStringLiteral("E") : QStringLiteral("G"));
                if (a->text() == choose)
                    chosen = a;
            }
            if (!choose.isEmpty()) {
                EXPECT_NE(chosen, nullptr) << qPrintable(choose);
                if (chosen)
                    chosen->trigger();
            }
        };
        const Qt::KeyboardModifiers keys = debug ? Qt::ShiftModifier | Qt::ControlModifier : Qt::NoModifier;
        QTest::mouseClick(viewport(), Qt::RightButton, keys, CentreOf(index));
        Settle();
        EXPECT_EQ(menus, 1) << "one menu opens";
        return seen;
    }
    void SelectOnly(const std::vector<int>& indices)
    {
        thumbs().Input().SelectNone();
        for (int i : indices)
            thumbs().Cell(i)->SetSelected(true);
        Settle();
    }
    // A row of an item in a folder, with its file.
    ItemData AddRow(const QString& title, int type, qint32 folderNo, const QString& dir, int extFlag = 0)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = type;
        item.ExtFlag = extFlag;
        item.FolderNo = folderNo;
        item.ItemDateTime = COleDateTime(2007, 1, 2, 10, 0, 0);
        EXPECT_TRUE(db().AddItem(item));
        EXPECT_TRUE(QFile::copy(
            Picture(title + QStringLiteral(".jpg")), dir + u'/' + title + QStringLiteral(".jpg")));
        return item;
    }

    FakeSimilarSearch m_search;
    FakeMakers m_makers;
    std::unique_ptr<ScopedSeams> m_fakes;
};

// The cell menu's entries as the program has always shown them: text, shortcut
// and command id; "--" a separator.
const std::vector<const char*> kCellMenu{"コピー(&C)||32776", "削除(&D)||32814", "タイトルの変更(&R)||32823",
    "タイトルの一括変更(&A)||33010", "--", "複製(&M)||32818", "左９０度(&L)||32826", "１８０度(&C)||32825",
    "右９０度(&R)||32827", "--", "エクスポート(&X)...||32819", "サムネイルの更新(&N)||32861", "--",
    "暗号化(&G)...||32886", "暗号化の解除(&K)...||32887", "--", "似たもの検索(&I)...||32890",
    "壁紙作成(&W)...||32954", "--", "選択アイテムを編集(&E)||32993", "選択アイテムを修整(&H)||33000", "--",
    "コメントを編集(&L)||33024", "プロパティ(&P)||32821"};
// A search result's items offer their folder at the sixth place.
std::vector<const char*> SearchMenu()
{
    std::vector<const char*> entries = kCellMenu;
    entries.insert(entries.begin() + 5, "フォルダに移動||32869");
    return entries;
}
const std::vector<const char*> kDebugMenu{
    "画像フォーマットの変換(&F)...||32813", "デバッグ用詳細の表示(&D)||32829"};

// The menu's lines for the entries with their states, a character each: E
// enabled, G greyed, '-' for a separator.
QString MenuOf(const std::vector<const char*>& entries, const char* states)
{
    QString lines;
    EXPECT_EQ(entries.size(), std::strlen(states));
    for (size_t i = 0; i < entries.size() && i < std::strlen(states); ++i)
        lines += states[i] == '-'
            ? QStringLiteral("--\n")
            : QStringLiteral("%1|%2\n").arg(QString::fromUtf8(entries[i])).arg(QChar::fromLatin1(states[i]));
    return lines;
}

TEST_F(CellMenuTest, EveryEntryKeepsItsTextOrderAndStateInEverySituation)
{
    const ItemData picture = Import(Picture(QStringLiteral("a.jpg"), 200, 100));
    const QString movieFile = m_sources + QStringLiteral("/m.mp4");
    ASSERT_TRUE(MakeVideo(movieFile)) << "ffmpeg makes the movie";
    const ItemData movie = Import(movieFile);
    ASSERT_EQ(movie.ItemType, IT_VIDEO);
    const ItemData locked
        = AddRow(QStringLiteral("locked"), IT_ENCRYPTED_PICTURE, m_root.FolderNo, m_albumDir, 1);

    FolderData sub;
    sub.Path = QStringLiteral("sub");
    ASSERT_TRUE(QDir(m_albumDir).mkdir(sub.Path));
    ASSERT_TRUE(db().AddFolder(sub));
    sub.Kind = NK_LOCAL_FOLDER;
    sub.DesktopNo = m_albumNo;
    (void)AddRow(QStringLiteral("inside"), IT_PICTURE, sub.FolderNo, m_albumDir + QStringLiteral("/sub"));

    struct Case {
        const char* name;
        QString want;
        QString got;
    };
    std::vector<Case> cases;
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 3);
    SelectOnly({});
    cases.push_back(
        {"picture", MenuOf(kCellMenu, "EEEE-EEEE-EE-EG-EE-EG-EE"), OpenMenu(IndexOf(picture.ItemNo))});
    SelectOnly({});
    cases.push_back(
        {"movie", MenuOf(kCellMenu, "EEEE-EEEE-EE-EG-GG-GG-EE"), OpenMenu(IndexOf(movie.ItemNo))});
    SelectOnly({});
    cases.push_back({"encrypted picture", MenuOf(kCellMenu, "EEEE-EGGG-EG-GE-GG-GG-EE"),
        OpenMenu(IndexOf(locked.ItemNo))});
    SelectOnly({IndexOf(picture.ItemNo), IndexOf(movie.ItemNo)});
    cases.push_back({"picture and movie", MenuOf(kCellMenu, "EEGE-EEEE-EE-EG-GG-EG-GG"),
        OpenMenu(IndexOf(picture.ItemNo))});

    SetDebugCommandsEnabled(true);
    SelectOnly({});
    cases.push_back({"debug, picture", MenuOf(kDebugMenu, "EE"), OpenMenu(IndexOf(picture.ItemNo), true)});
    SelectOnly({});
    cases.push_back({"debug, movie", MenuOf(kDebugMenu, "GE"), OpenMenu(IndexOf(movie.ItemNo), true)});
    SetDebugCommandsEnabled(false);

    // The search result: its items are those of their folders.
    FolderData search = m_root;
    search.Kind = NK_SEARCH_RESULT;
    search.DesktopNo = 0;
    g_DesktopManager.SetSelection(search, nullptr);
    SelectOnly({});
    cases.push_back({"search result", MenuOf(SearchMenu(), "EEEE-EGEEE-EE-EG-EE-EG-EE"),
        OpenMenu(IndexOf(picture.ItemNo))});
    g_DesktopManager.SetSelection(m_root, nullptr);

    // The same album on a medium registered read-only.
    DesktopEntry removable;
    removable.Path = m_dbPath;
    removable.ReadOnly = 1;
    const int readOnlyNo = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, removable) + 1;
    g_DesktopManager.SetCurrentDesktop(NK_REMOVABLE_ALBUM, readOnlyNo, false);
    FolderData card = m_root;
    card.Kind = NK_REMOVABLE_ALBUM;
    card.DesktopNo = readOnlyNo;
    g_DesktopManager.SetSelection(card, nullptr);
    SelectOnly({});
    cases.push_back({"read-only album", MenuOf(kCellMenu, "EGGG-GGGG-EE-GG-EE-GG-EE"),
        OpenMenu(IndexOf(picture.ItemNo))});
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
    g_DesktopManager.SetSelection(m_root, nullptr);

    // A folder of the album.
    g_DesktopManager.SetSelection(sub, nullptr);
    Show(sub);
    ASSERT_EQ(thumbs().CellCount(), 1);
    SelectOnly({});
    cases.push_back({"folder of the album", MenuOf(kCellMenu, "EEEE-EEEE-EE-EG-EE-EG-EE"), OpenMenu(0)});

    for (const Case& c : cases)
        EXPECT_EQ(c.got.toStdString(), c.want.toStdString()) << c.name;
}

TEST_F(CellMenuTest, AnEntryChosenActsOnTheClickedItem)
{
    // A blue picture with a white diagonal from its top left corner.
    const ItemData picture = Import(Picture(QStringLiteral("turn.jpg"), 200, 100));
    const ItemData other = Import(Picture(QStringLiteral("stay.jpg"), 200, 100));
    Show(m_root);
    SelectOnly({});
    (void)OpenMenu(IndexOf(picture.ItemNo), false, QStringLiteral("右９０度(&R)"));
    Settle();
    const QImage turned(m_albumDir + QStringLiteral("/turn.jpg"));
    ASSERT_EQ(turned.size(), QSize(100, 200)) << "turned a quarter to the right";
    // The top left corner is now the old bottom left one: blue, not the white
    // line's start.
    const QColor corner = turned.pixelColor(4, 4);
    EXPECT_LT(
        std::abs(corner.red() - 40) + std::abs(corner.green() - 120) + std::abs(corner.blue() - 200), 40)
        << corner.name().toStdString();
    EXPECT_EQ(QImage(m_albumDir + QStringLiteral("/stay.jpg")).size(), QSize(200, 100)) << "the other stays";

    // Deleting from the menu of the other cell asks, then the item goes.
    m_boxes.queueAnswer(IDYES);
    SelectOnly({});
    (void)OpenMenu(IndexOf(other.ItemNo), false, QStringLiteral("削除(&D)"));
    Settle();
    EXPECT_EQ(IndexOf(other.ItemNo), -1);
    EXPECT_FALSE(QFile::exists(m_albumDir + QStringLiteral("/stay.jpg")));
    EXPECT_GE(IndexOf(picture.ItemNo), 0);
    EXPECT_EQ(thumbs().CellCount(), 1);
}

// The cell menu's thumbnail refresh remakes the thumbnails of the selection,
// however it was made: a right click on a cell with nothing selected, a band,
// Ctrl+A; and the main menu's the same. None of these leaves an item with the
// focus, which the refresh does not need.
TEST_F(CellMenuTest, TheThumbnailRefreshRemakesTheSelectionHoweverItWasMade)
{
    const std::vector<ItemData> items = AddPictureRows(6);
    Show(m_root);
    // Every stored thumbnail grey, newer than its file: a remade one takes
    // its file's colour.
    QByteArray grey;
    {
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor(128, 128, 128));
        QBuffer buffer(&grey);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buffer, "PNG"));
    }
    auto resetThumbnails = [&] {
        for (const ItemData& item : items) {
            ThumbData t = ThumbRow(item.ItemNo);
            ASSERT_EQ(t.ItemNo, item.ItemNo);
            t.ThumbDateTime = COleDateTime(QDateTime::currentDateTime().addDays(1));
            t.ThumbData = grey;
            g_DesktopManager.StoreThumbnail(&db(), t);
            ASSERT_EQ(ThumbRow(item.ItemNo).ThumbData, grey);
        }
    };
    auto meanOf = [](const QImage& img) {
        double r = 0, g = 0, b = 0;
        const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QColor c = rgb.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
            }
        const double n = double(rgb.width()) * rgb.height();
        return std::array<double, 3>{r / n, g / n, b / n};
    };
    auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    // The titles whose stored thumbnail was remade from their file.
    auto remade = [&] {
        QStringList titles;
        for (const ItemData& item : items) {
            const QByteArray bytes = ThumbRow(item.ItemNo).ThumbData;
            if (bytes == grey)
                continue;
            QImage thumb;
            EXPECT_TRUE(thumb.loadFromData(bytes)) << qPrintable(item.Title);
            const QImage file(m_albumDir + u'/' + item.Title + QStringLiteral(".jpg"));
            EXPECT_LT(distance(meanOf(thumb), meanOf(file)), 24) << qPrintable(item.Title);
            titles << item.Title;
        }
        return titles;
    };
    auto selectedTitles = [&] {
        QStringList titles;
        for (const int i : pane().SelectedIndices())
            titles << g_ItemArray.GetAt(i)->Item.Title;
        titles.sort();
        return titles;
    };
    const QString refresh = QStringLiteral("サムネイルの更新(&N)");

    // A right click on a cell while nothing is selected.
    ASSERT_NO_FATAL_FAILURE(resetThumbnails());
    SelectOnly({});
    const QString seen = OpenMenu(3, false, refresh);
    EXPECT_TRUE(seen.contains(QStringLiteral("サムネイルの更新(&N)||32861|E"))) << qPrintable(seen);
    Settle();
    EXPECT_EQ(remade(), QStringList{items[3].Title});

    // A band from the background over some cells, then the menu of one of them.
    ASSERT_NO_FATAL_FAILURE(resetThumbnails());
    SelectOnly({});
    QPoint start;
    for (int y = 3; y < viewport()->height() && start.isNull(); y += 7)
        for (int x = viewport()->width() - 2; x > 0 && start.isNull(); x -= 3)
            if (thumbs().Layout().HitCell(QPoint(x, y)) < 0)
                start = QPoint(x, y);
    ASSERT_FALSE(start.isNull());
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(thumbs().Input().IsBandActive());
    const CThumbCell* second = thumbs().Cell(1);
    const QPoint end = second->TitleRect().translated(second->ContentRect().topLeft()).center()
        - thumbs().Layout().ScrollOffset();
    QTest::mouseMove(viewport(), end);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, end);
    Settle();
    const QStringList banded = selectedTitles();
    ASSERT_GE(banded.size(), 2) << "the band met cells";
    ASSERT_LT(banded.size(), int(items.size()));
    const int inBand = IndexOf(std::find_if(items.begin(), items.end(), [&](const ItemData& item) {
        return item.Title == banded.front();
    })->ItemNo);
    (void)OpenMenu(inBand, false, refresh);
    Settle();
    EXPECT_EQ(selectedTitles(), banded) << "the menu kept the band's selection";
    EXPECT_EQ(remade(), banded);

    // Ctrl+A, then the menu of a cell.
    ASSERT_NO_FATAL_FAILURE(resetThumbnails());
    SelectOnly({});
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    thumbs().setFocus();
    QTest::keyClick(m_frame.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane().SelectedIndices().size() == items.size(); }, 60000));
    (void)OpenMenu(1, false, refresh);
    Settle();
    QStringList all;
    for (const ItemData& item : items)
        all << item.Title;
    EXPECT_EQ(remade(), all);

    // The main menu's command over two cells chosen with no item focused.
    ASSERT_NO_FATAL_FAILURE(resetThumbnails());
    SelectOnly({0, 4});
    Commands().Refresh();
    ASSERT_TRUE(Commands().Evaluate(cmd::RefreshThumbnail).IsEnabled());
    ASSERT_TRUE(Commands().Trigger(cmd::RefreshThumbnail));
    Settle();
    EXPECT_EQ(remade(), (QStringList{items[0].Title, items[4].Title}));

    // Nothing selected: greyed.
    SelectOnly({});
    Commands().Refresh();
    EXPECT_FALSE(Commands().Evaluate(cmd::RefreshThumbnail).IsEnabled());
}

} // namespace
