// The delete command in the real main window, from its menu and from the Delete
// key: exactly the selected items leave the shown list, the thumbnails, the
// album's rows and its folder; the selection and the preview follow. The rows
// are read back with SQL of our own from a copy of the album file, the files
// from the folder.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/thumbcell.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"

#include <QDir>
#include <QMenuBar>
#include <set>
#include <sqlite3.h>

namespace {

class DeleteCommandTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        const QColor colours[]{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
        for (int i = 0; i < 5; ++i)
            m_items.push_back(Import(Picture(QStringLiteral("d%1.jpg").arg(i), 120, 90, colours[i])));
        Show(m_root);
        ASSERT_EQ(g_ItemArray.GetSize(), 5);
    }

    // The item numbers in the album file, read with SQL of our own from a copy
    // (the program holds the file and its log open).
    std::set<qint32> RowsInAlbum(const char* table)
    {
        const QString copy = testsupport::MakeTempDir(QStringLiteral("copy")) + QStringLiteral("/album.db");
        EXPECT_TRUE(QFile::copy(m_dbPath, copy));
        // Rows committed to the write-ahead log are the album's too.
        if (QFile::exists(m_dbPath + QStringLiteral("-wal"))) {
            EXPECT_TRUE(QFile::copy(m_dbPath + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        }
        sqlite3* raw = nullptr;
        std::set<qint32> numbers;
        if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            ADD_FAILURE() << "the copy does not open";
            sqlite3_close(raw);
            return numbers;
        }
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("SELECT ItemNo FROM ") + table;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr), SQLITE_OK) << table;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            numbers.insert(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return numbers;
    }
    // The picture files left in the album's folder.
    QStringList Files() const
    {
        return QDir(m_albumDir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    // The item numbers of the shown list and of the thumbnail cells, in order.
    static std::vector<qint32> Shown()
    {
        std::vector<qint32> numbers;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            numbers.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
        return numbers;
    }
    std::vector<qint32> Cells()
    {
        std::vector<qint32> numbers;
        for (int i = 0; i < thumbs().CellCount(); ++i)
            numbers.push_back(thumbs().Cell(i)->Entry()->Item.ItemNo);
        return numbers;
    }
    void SelectItems(const std::vector<int>& which)
    {
        thumbs().Input().SelectNone();
        for (const int k : which)
            thumbs().Cell(IndexOf(m_items[size_t(k)].ItemNo))->SetSelected(true);
        Settle();
    }
    // The main menu's item of the command.
    QAction* MenuItem(int id) const
    {
        for (QAction* a : Commands().Items(id))
            for (QObject* p = a->parent(); p; p = p->parent())
                if (qobject_cast<QMenuBar*>(p) || p == m_frame->menuBar())
                    return a;
        return nullptr;
    }
    // What the album and the views should hold once the items of `gone` went.
    void ExpectOnly(const std::vector<int>& kept)
    {
        std::vector<qint32> numbers;
        std::set<qint32> rows;
        QStringList files;
        for (const int k : kept) {
            numbers.push_back(m_items[size_t(k)].ItemNo);
            rows.insert(m_items[size_t(k)].ItemNo);
            files << QStringLiteral("d%1.jpg").arg(k);
        }
        EXPECT_EQ(Shown(), numbers) << "the shown list";
        EXPECT_EQ(Cells(), numbers) << "the thumbnail cells";
        EXPECT_EQ(RowsInAlbum("ItemMST"), rows) << "the item rows";
        EXPECT_EQ(RowsInAlbum("ThumbMST"), rows) << "the thumbnail rows";
        EXPECT_EQ(Files(), files) << "the files";
        EXPECT_TRUE(pane().Context().SelectedIndices().empty()) << "the deleted items were the selection";
    }

    std::vector<ItemData> m_items;
};

TEST_F(DeleteCommandTest, TheMenuAndTheKeyDeleteExactlyTheSelection)
{
    // The preview shows the second item, which is among those deleted.
    SelectItems({1, 3});
    pane().Context().SetCurrentItem(IndexOf(m_items[1].ItemNo));
    Settle();
    ASSERT_EQ(pane().Preview()->GetCurrentItemIndex(), IndexOf(m_items[1].ItemNo));

    QAction* menuDelete = MenuItem(cmd::Delete);
    ASSERT_NE(menuDelete, nullptr);
    Commands().Refresh();
    ASSERT_TRUE(menuDelete->isEnabled());
    menuDelete->trigger();
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u) << "the question only";
    ExpectOnly({0, 2, 4});
    // The preview's item went: the first takes its place.
    EXPECT_EQ(pane().Preview()->GetCurrentItemIndex(), 0);
    EXPECT_EQ(pane().Context().CurrentItemNo(), m_items[0].ItemNo);

    // The key, on an item that is not the one previewed: the preview keeps its item.
    SelectItems({4});
    thumbs().setFocus();
    QTest::keyPress(&thumbs(), Qt::Key_Delete);
    QTest::keyRelease(&thumbs(), Qt::Key_Delete);
    Settle();
    ASSERT_EQ(m_boxes.count(), 2u);
    ExpectOnly({0, 2});
    EXPECT_EQ(pane().Context().CurrentItemNo(), m_items[0].ItemNo);
    EXPECT_EQ(pane().Preview()->GetCurrentItemIndex(), IndexOf(m_items[0].ItemNo));
}

TEST_F(DeleteCommandTest, WithNothingSelectedNothingIsDeleted)
{
    thumbs().Input().SelectNone();
    Settle();
    Commands().Refresh();
    EXPECT_FALSE(Commands().Evaluate(cmd::Delete).IsEnabled()) << "greyed";
    EXPECT_FALSE(Commands().Trigger(cmd::Delete));
    m_frame->OnCommand(cmd::Delete);
    thumbs().setFocus();
    QTest::keyPress(&thumbs(), Qt::Key_Delete);
    QTest::keyRelease(&thumbs(), Qt::Key_Delete);
    Settle();
    ExpectOnly({0, 1, 2, 3, 4});
    // The key says why nothing happened; no question was asked.
    for (const MessageRequest& m : m_boxes.messages())
        EXPECT_EQ(m.text, QStringLiteral("データが選択されていません。"));
}

} // namespace
